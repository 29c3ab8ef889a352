/*
 * Checks sign-in from the server's answer to the finished Account, along with the overlay, the
 * messages and the request queue around it. Most tests start from one valid answer and alter it
 * with a JSON merge patch; the result goes straight to applyLoginResponse or is served by a local
 * fixture to loginAccount and refreshAccountInfo. A fake clock fixes the present, which expiry,
 * time shift and last check are measured against. Recorded hooks show what the user would have
 * seen. Later tests run several panel requests at once to check who waits, who gives way and what
 * happens when the waiting page is gone.
 */
#include "support/test_registry.h"

#include "catalog/api_client.h"
#include "catalog/epg_fetch.h"
#include "catalog/epg_timeline.h"
#include "catalog/sign_in.h"
#include "core/app_config.h"
#include "support/await_task.h"
#include "support/console_capture.h"
#include "support/fake_clock.h"
#include "support/hook_recorder.h"
#include "support/panel_fixture.h"
#include "support/temp_store.h"

#include <QElapsedTimer>
#include <QTest>

using namespace tarnovelle;
using testsupport::awaitTask;
using json = nlohmann::ordered_json;

namespace {

// The fake clock stands at 2026-03-10 12:00:00 UTC (1773144000).
constexpr qint64 nowSecs = 1773144000;

// This answer is accepted as it stands: auth is 1, the status is Active and the expiry 1800000000
// lies after the clock's 1773144000. Its time_now equals the fake clock, which makes the time
// shift 0. Expiry, connection limit and port are texts here, so the rows that patch in numbers
// cover the other form.
json baseAnswer()
{
    return json::parse(
        "{\"user_info\":{\"username\":\"viewer\",\"password\":\"s3cret-pass\",\"auth\":1,\"status\":\"Active\","
        "\"exp_date\":\"1800000000\",\"max_connections\":\"2\"},"
        "\"server_info\":{\"url\":\"panel.tv\",\"port\":\"8080\",\"protocol\":\"http\","
        "\"time_now\":\"2026-03-10 12:00:00\"},"
        "\"tarnovelle\":false}");
}

// The base answer with a JSON merge patch applied (null removes a member).
json patchedAnswer(const QByteArray &patch)
{
    // The patch merges objects member by member, so {"user_info":{"auth":0}} changes auth and
    // keeps the username. Anything that is not an object replaces the old value whole. As null
    // removes a member, the rows with null test an absent member and not one that is present and
    // null.
    json answer = baseAnswer();
    if (!patch.isEmpty())
        answer.merge_patch(json::parse(patch.toStdString()));
    return answer;
}

// The tables write "no title" or "no message" as an empty text. A hook that received an empty text
// instead of none therefore fails the comparison.
std::optional<QString> orNone(const QString &text)
{
    return text.isEmpty() ? std::nullopt : std::optional(text);
}

} // namespace

// There is no init() here. Each test builds its clock, fixture and recorders as local objects, so
// they end with the test or data row that made them.
class SignInTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The expected column names just the members a row is about; others in the account are not
    // compared.
    void appliesAnswer_data()
    {
        QTest::addColumn<QByteArray>("patch");
        QTest::addColumn<QByteArray>("expected");   // members of the account's map form
        // The three members an accepted answer sets together. lastChecked is the fake clock's
        // time, so it proves that the check was recorded on this call.
        const QByteArray okFields = "\"status\":0,\"lastChecked\":1773144000,\"expiry\":1800000000";
        // The address is put together from protocol, url and port. The false service flag appears
        // as 0, because the map form holds flags as integers.
        QTest::newRow("typical") << QByteArray()
                                 << "{\"dns\":\"http://panel.tv:8080\"," + okFields
                                        + ",\"maxConnections\":2,\"timeShift\":0,\"tarnovelle\":0,"
                                          "\"allowCustomization\":0,\"username\":\"viewer\"}";
        QTest::newRow("port number") << QByteArray("{\"server_info\":{\"port\":8080}}")
                                     << QByteArray("{\"dns\":\"http://panel.tv:8080\"}");
        QTest::newRow("port text with spaces") << QByteArray("{\"server_info\":{\"port\":\" 8080 \"}}")
                                               << QByteArray("{\"dns\":\"http://panel.tv:8080\"}");
        // A port that cannot be read is not an error: the address falls back to port 80, the same
        // as when the port is absent.
        QTest::newRow("port unparsable") << QByteArray("{\"server_info\":{\"port\":\"eighty\"}}")
                                         << QByteArray("{\"dns\":\"http://panel.tv:80\"}");
        QTest::newRow("port absent") << QByteArray("{\"server_info\":{\"port\":null}}")
                                     << QByteArray("{\"dns\":\"http://panel.tv:80\"}");
        QTest::newRow("protocol") << QByteArray("{\"server_info\":{\"protocol\":\"https\",\"port\":443}}")
                                  << QByteArray("{\"dns\":\"https://panel.tv:443\"}");
        QTest::newRow("protocol absent") << QByteArray("{\"server_info\":{\"protocol\":null}}")
                                         << QByteArray("{\"dns\":\"http://panel.tv:8080\"}");
        // Without a url the address becomes null, and the old one is not kept. The next row
        // differs: when server_info as a whole is missing, both the old address and the old time
        // shift of 5 stay, while the user_info part is still applied.
        QTest::newRow("url absent") << QByteArray("{\"server_info\":{\"url\":null}}") << QByteArray("{\"dns\":null}");
        QTest::newRow("no server_info") << QByteArray("{\"server_info\":null}")
                                        << "{\"dns\":\"http://old:1\",\"timeShift\":5," + okFields + "}";

        const QByteArray custom = "\"logo\":\"http://l/x.png\",\"color\":\"#112233\"";
        const QByteArray customMessage = "\"message\":\"Hello\"";
        // Logo, color and message are taken over only if tn_auth is the JSON value true. The text
        // "true" and the number 1 leave all three null, as the next two rows show, so a loose
        // conversion to a boolean would break them.
        QTest::newRow("tn_auth true") << "{\"server_info\":{\"tn_auth\":true," + custom + "},\"user_info\":{"
                                             + customMessage + "}}"
                                      << "{\"allowCustomization\":1," + custom + "," + customMessage + "}";
        QTest::newRow("tn_auth text true") << "{\"server_info\":{\"tn_auth\":\"true\"," + custom + "},\"user_info\":{"
                                                  + customMessage + "}}"
                                           << QByteArray("{\"allowCustomization\":0,\"logo\":null,\"color\":null,"
                                                         "\"message\":null}");
        QTest::newRow("tn_auth 1") << "{\"server_info\":{\"tn_auth\":1," + custom + "},\"user_info\":{"
                                          + customMessage + "}}"
                                   << QByteArray("{\"allowCustomization\":0,\"logo\":null,\"color\":null,"
                                                 "\"message\":null}");
        // An empty logo counts as no logo, even with customization allowed.
        QTest::newRow("empty logo") << QByteArray("{\"server_info\":{\"tn_auth\":true,\"logo\":\"\"}}")
                                    << QByteArray("{\"allowCustomization\":1,\"logo\":null}");
        QTest::newRow("texts") << QByteArray("{\"server_info\":{\"dummy_epg\":\"No info\",\"language\":\"fr\"},"
                                             "\"user_info\":{\"playlist_name\":\"Salon\"}}")
                               << QByteArray("{\"dummyEpg\":\"No info\",\"language\":\"fr\",\"playlistName\":\"Salon\"}");

        QTest::newRow("exp_date number") << QByteArray("{\"user_info\":{\"exp_date\":1800000000}}")
                                         << "{" + okFields + "}";
        // Text without a number reads as 0, which is a date in 1970 and so in the past. The
        // account gets status 2 like one with a real past date, and lastChecked stays null because
        // the answer was not accepted.
        QTest::newRow("exp_date unparsable text") << QByteArray("{\"user_info\":{\"exp_date\":\"soon\"}}")
                                                  << QByteArray("{\"expiry\":0,\"status\":2,\"lastChecked\":null}");
        QTest::newRow("exp_date past") << QByteArray("{\"user_info\":{\"exp_date\":\"1700000000\"}}")
                                       << QByteArray("{\"expiry\":1700000000,\"status\":2}");
        // No expiry date is not taken as unlimited. The account keeps status 1, the one
        // initAccount gave it, and is not marked as checked.
        QTest::newRow("exp_date null keeps status") << QByteArray("{\"user_info\":{\"exp_date\":null}}")
                                                    << QByteArray("{\"expiry\":null,\"status\":1,\"lastChecked\":null}");
        // An expiry equal to the clock is neither past nor still to come, so it gives neither
        // status 2 nor status 0. Changing either comparison to include equality would break this
        // row.
        QTest::newRow("exp_date now keeps status") << QByteArray("{\"user_info\":{\"exp_date\":1773144000}}")
                                                   << QByteArray("{\"status\":1}");
        QTest::newRow("auth text 1") << QByteArray("{\"user_info\":{\"auth\":\"1\"}}") << QByteArray("{\"status\":0}");
        QTest::newRow("auth 0 keeps status") << QByteArray("{\"user_info\":{\"auth\":0}}")
                                             << QByteArray("{\"status\":1,\"lastChecked\":null}");
        // An unreadable auth has the same effect as 0 and raises no error.
        QTest::newRow("auth unparsable") << QByteArray("{\"user_info\":{\"auth\":\"yes\"}}")
                                         << QByteArray("{\"status\":1}");
        QTest::newRow("banned") << QByteArray("{\"user_info\":{\"status\":\"Banned\"}}") << QByteArray("{\"status\":3}");
        // A missing status disables the account just as a banned one does; only the exact text
        // "Active" passes, as the lower-case row shows.
        QTest::newRow("status absent") << QByteArray("{\"user_info\":{\"status\":null}}") << QByteArray("{\"status\":3}");
        QTest::newRow("status lower case") << QByteArray("{\"user_info\":{\"status\":\"active\"}}")
                                           << QByteArray("{\"status\":3}");
        QTest::newRow("max_connections unparsable") << QByteArray("{\"user_info\":{\"max_connections\":\"many\"}}")
                                                    << QByteArray("{\"maxConnections\":1}");
        // Whole numbers beyond the 64-bit range are as unreadable as a text that holds no number.
        QTest::newRow("exp_date beyond range") << QByteArray("{\"user_info\":{\"exp_date\":1e300}}")
                                               << QByteArray("{\"expiry\":0,\"status\":2}");
        QTest::newRow("exp_date below range") << QByteArray("{\"user_info\":{\"exp_date\":-9.3e19}}")
                                              << QByteArray("{\"expiry\":0,\"status\":2}");
        // This is the largest unsigned 64-bit number. The parser holds it as unsigned, and reading
        // it straight into a signed 64-bit integer would give -1, not the 0 expected for an
        // unreadable value.
        QTest::newRow("exp_date unsigned beyond range")
            << QByteArray("{\"user_info\":{\"exp_date\":18446744073709551615}}")
            << QByteArray("{\"expiry\":0,\"status\":2}");
        QTest::newRow("max_connections beyond range") << QByteArray("{\"user_info\":{\"max_connections\":1e300}}")
                                                      << QByteArray("{\"maxConnections\":1}");
        // 9999999999 fits in 64 bits but not in a 32-bit int. Cutting it down would give
        // 1410065407 connections; the fallback of 1 is expected.
        QTest::newRow("max_connections beyond int") << QByteArray("{\"user_info\":{\"max_connections\":\"9999999999\"}}")
                                                    << QByteArray("{\"maxConnections\":1}");
        QTest::newRow("port beyond range") << QByteArray("{\"server_info\":{\"port\":1e300}}")
                                           << QByteArray("{\"dns\":\"http://panel.tv:80\"}");
        QTest::newRow("port below range") << QByteArray("{\"server_info\":{\"port\":-9.3e19}}")
                                          << QByteArray("{\"dns\":\"http://panel.tv:80\"}");
        // 70000 is a readable number above the highest port, 65535. Kept to 16 bits it would turn
        // into 4464, so the range has to be checked before any narrowing.
        QTest::newRow("port not a port") << QByteArray("{\"server_info\":{\"port\":70000}}")
                                         << QByteArray("{\"dns\":\"http://panel.tv:80\"}");
        // The host comes out in lower case, so two spellings of one server lead to the same
        // address.
        QTest::newRow("host upper case") << QByteArray("{\"server_info\":{\"url\":\"Panel.TV\"}}")
                                         << QByteArray("{\"dns\":\"http://panel.tv:8080\"}");
        QTest::newRow("host address") << QByteArray("{\"server_info\":{\"url\":\"127.0.0.1\"}}")
                                      << QByteArray("{\"dns\":\"http://127.0.0.1:8080\"}");
        // As with tn_auth, only the JSON value true sets the flag; the text "true" in the next row
        // does not.
        QTest::newRow("service flag") << QByteArray("{\"tarnovelle\":true}") << QByteArray("{\"tarnovelle\":1}");
        QTest::newRow("service flag text") << QByteArray("{\"tarnovelle\":\"true\"}") << QByteArray("{\"tarnovelle\":0}");

        auto shift = [](const char *timeNow, int hours) {
            return std::make_pair(QByteArray("{\"server_info\":{\"time_now\":\"") + timeNow + "\"}}",
                                  "{\"timeShift\":" + QByteArray::number(hours) + "}");
        };
        // The shift is the server's time minus the clock's 12:00, rounded to whole hours with
        // halves going away from zero. 14:29 is 2 h 29 min and gives 2, 14:30 is 2.5 h and gives
        // 3, and 09:30 is -2.5 h and gives -3. A time without a zone counts as UTC; one with an
        // offset is converted first, so 12:00+02:00 is 10:00 UTC and gives -2. The fraction .999
        // must be readable and does not tip the result.
        const std::pair<const char *, int> shifts[] = {
            {"2026-03-10 14:29:00", 2}, {"2026-03-10 14:31:00", 3}, {"2026-03-10 14:30:00", 3},
            {"2026-03-10 11:00:00", -1}, {"2026-03-10 09:30:00", -3}, {"2026-03-10T14:00:00Z", 2},
            {"2026-03-10T12:00:00+02:00", -2}, {"2026-03-10 12:00:00.999", 0}};
        for (const auto &[timeNow, hours] : shifts) {
            const auto [patch, expected] = shift(timeNow, hours);
            // The time is part of the row name, which keeps the names distinct and shows the input
            // when a row fails.
            QTest::newRow(qPrintable(QStringLiteral("time shift %1").arg(QLatin1String(timeNow)))) << patch << expected;
        }
    }
    void appliesAnswer()
    {
        QFETCH(QByteArray, patch);
        QFETCH(QByteArray, expected);
        testsupport::FakeClock clock;
        Account account = initAccount(QStringLiteral("L1"));
        // Address and time shift start with values no answer here produces, so a row can tell
        // "kept" from "set again".
        account.dns = QStringLiteral("http://old:1");
        account.timeShift = 5;
        applyLoginResponse(account, patchedAnswer(patch));
        const json map = accountToJson(account);
        const json want = json::parse(expected.toStdString());
        // Walks the expected members only. An expected null still needs the key to be there, since
        // at() throws for a missing one.
        for (const auto &[key, value] : want.items()) {
            if (map.at(key) != value)
                QFAIL(qPrintable(QStringLiteral("%1: got %2, want %3")
                                     .arg(QString::fromStdString(key), QString::fromStdString(map.at(key).dump()),
                                          QString::fromStdString(value.dump()))));
        }
    }

    // These answers must throw, in contrast to the unreadable numbers in appliesAnswer_data, which
    // fall back to a default.
    void rejectsMalformedAnswers_data()
    {
        QTest::addColumn<QByteArray>("patch");
        QTest::newRow("no username") << QByteArray("{\"user_info\":{\"username\":null}}");
        QTest::newRow("password not text") << QByteArray("{\"user_info\":{\"password\":1234}}");
        // time_now is required once server_info is there; an answer with no server_info at all is
        // accepted.
        QTest::newRow("no time_now") << QByteArray("{\"server_info\":{\"time_now\":null}}");
        QTest::newRow("time_now unreadable") << QByteArray("{\"server_info\":{\"time_now\":\"yesterday\"}}");
        QTest::newRow("user_info not an object") << QByteArray("{\"user_info\":[1]}");
        // 9e15 fits in a 64-bit integer, so unlike 1e300 it is not read as 0. As a date in seconds
        // it lies hundreds of millions of years ahead, and the answer is refused.
        QTest::newRow("exp_date out of range") << QByteArray("{\"user_info\":{\"exp_date\":9e15}}");
        // The host is set on its own: a placeholder, a path, credentials or a second port in it
        // cannot change the address.
        QTest::newRow("host with placeholder") << QByteArray("{\"server_info\":{\"url\":\"panel%1.tv\"}}");
        QTest::newRow("host with path") << QByteArray("{\"server_info\":{\"url\":\"panel.tv/x\"}}");
        QTest::newRow("host with port") << QByteArray("{\"server_info\":{\"url\":\"panel.tv:81\"}}");
        QTest::newRow("host with credentials") << QByteArray("{\"server_info\":{\"url\":\"me@panel.tv\"}}");
        QTest::newRow("host with space") << QByteArray("{\"server_info\":{\"url\":\"panel tv\"}}");
        // An empty host is an error, whereas an absent one only leaves the address null.
        QTest::newRow("host empty") << QByteArray("{\"server_info\":{\"url\":\"\"}}");
        QTest::newRow("not a web scheme") << QByteArray("{\"server_info\":{\"protocol\":\"file\"}}");
    }
    void rejectsMalformedAnswers()
    {
        QFETCH(QByteArray, patch);
        testsupport::FakeClock clock;
        Account account = initAccount(QStringLiteral("L1"));
        // The exception type matters: any other type fails the row.
        QVERIFY_THROWS_EXCEPTION(RecordFormatError, applyLoginResponse(account, patchedAnswer(patch)));
    }

    // In the failing rows exactly one message is expected, and its title and text are compared in
    // full, so the final full stop, or the lack of one, counts.
    void loginOutcomes_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");   // "patch:" prefix: the base answer with that patch
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("message");
        QTest::newRow("accepted") << 200 << QByteArray("patch:") << true << QString() << QString();
        QTest::newRow("disabled") << 200 << QByteArray("patch:{\"user_info\":{\"status\":\"Banned\"}}") << false
                                  << QString() << "Account disabled or expired.";
        // 1700000000 is 2023-11-14 22:13:20 in UTC. This row has both a title and a text; the
        // other refusals made from a readable 200 answer have only a text.
        QTest::newRow("expired") << 200 << QByteArray("patch:{\"user_info\":{\"exp_date\":\"1700000000\"}}") << false
                                 << "Account expired." << "Expired on: 2023-11-14 22:13:20.000";
        QTest::newRow("auth 0") << 200 << QByteArray("patch:{\"user_info\":{\"auth\":0}}") << false << QString()
                                << "Username and/or password not valid. Try again.";
        // Without an expiry date the status stays as it was, so the user gets the same text as for
        // a wrong password.
        QTest::newRow("no expiry") << 200 << QByteArray("patch:{\"user_info\":{\"exp_date\":null}}") << false
                                   << QString() << "Username and/or password not valid. Try again.";
        // For 401 and 403 the server's plain text is shown as it came, and a fixed text steps in
        // when the body is empty.
        QTest::newRow("401 text") << 401 << QByteArray("Bad credentials") << false << QString() << "Bad credentials";
        QTest::newRow("403 empty") << 403 << QByteArray() << false << QString() << "Access denied or unauthorized.";
        // A JSON body with a usable title replaces the sign-in's own message entirely, so there is
        // a title and no text.
        QTest::newRow("403 server message") << 403 << QByteArray("{\"title\":\"Blocked\"}") << false << "Blocked"
                                            << QString();
        // A title that is not text shows nothing from the server, so the sign-in's own text must.
        QTest::newRow("403 unusable server message") << 403 << QByteArray("{\"title\":5}") << false << QString()
                                                     << "{\"title\":5}";
        QTest::newRow("500 unusable server message") << 500 << QByteArray("{\"title\":[]}") << false << QString()
                                                     << "Unknown error. Try later.";
        QTest::newRow("404") << 404 << QByteArray("x") << false << QString()
                             << "Username and/or password not valid. Try again";
        // Unlike with 401 and 403, the body of a 500 answer is not shown when it is plain text.
        QTest::newRow("500") << 500 << QByteArray("oops") << false << QString() << "Unknown error. Try later.";
        QTest::newRow("502") << 502 << QByteArray() << false << QString() << "Unknown error. Try later.";
        QTest::newRow("200 without body") << 200 << QByteArray() << false << QString() << "Unknown error. Try later.";
        // The ending #2 tells a 200 answer whose body could not be used from the server errors and
        // the empty body above, which give the same text without it.
        QTest::newRow("200 not json") << 200 << QByteArray("<html>") << false << QString()
                                      << "Unknown error. Try later. #2";
        QTest::newRow("200 array") << 200 << QByteArray("[]") << false << QString() << "Unknown error. Try later. #2";
        QTest::newRow("200 lacks password") << 200 << QByteArray("patch:{\"user_info\":{\"password\":null}}") << false
                                            << QString() << "Unknown error. Try later. #2";
        // Nesting this deep overflowed the parser's stack; it counts as an unreadable answer.
        const QByteArray deep = QByteArray(100000, '[') + QByteArray(100000, ']');
        QTest::newRow("200 nested too deep") << 200 << deep << false << QString() << "Unknown error. Try later. #2";
        QTest::newRow("500 nested too deep") << 500 << "{\"title\":" + deep + "}" << false << QString()
                                             << "Unknown error. Try later.";
        // Status 0 is not an HTTP status. It tells the test to aim the sign-in at a closed port,
        // so no server answers.
        QTest::newRow("no answer") << 0 << QByteArray() << false << QString() << "No server response. Try later.";
        // An answer is read up to 8 MiB; one beyond that did come, so "no response" would be false.
        QTest::newRow("200 beyond the size cap") << 200 << QByteArray(8 * 1024 * 1024 + 1, ' ') << false << QString()
                                                 << "The server's answer was too large. Try later.";
    }
    void loginOutcomes()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, signedIn);
        QFETCH(QString, title);
        QFETCH(QString, message);
        testsupport::FakeClock clock;
        testsupport::PanelFixture fixture;
        // Removes the six characters of "patch:" and builds the full answer from the rest. Bodies
        // without the prefix are served byte for byte, which lets rows hold broken JSON.
        if (body.startsWith("patch:"))
            body = QByteArray::fromStdString(patchedAnswer(body.mid(6)).dump());
        fixture.answerSignIn(status, body);
        // Points the service address at a port nobody listens on, so the connection fails at once
        // and no timeout has to run out.
        if (status == 0)
            AppConfig::instance().playlistServiceAddress =
                QStringLiteral("http://127.0.0.1:%1").arg(testsupport::closedPort());
        testsupport::HookRecorder hooks;
        testsupport::ConsoleCapture console;

        // The password is passed with a space on both sides; the request body checked at the end
        // must hold it trimmed.
        const std::optional<Account> account = awaitTask(
            loginAccount(initAccount(QStringLiteral("L1")), {QStringLiteral("viewer"), QStringLiteral(" s3cret-pass ")}));
        QCOMPARE(account.has_value(), signedIn);
        if (signedIn) {
            QCOMPARE(account->status, AccountStatus::OK);
            QCOMPARE(account->dns, std::optional<QString>(QStringLiteral("http://panel.tv:8080")));
            // An accepted sign-in records the clock's time as the last check.
            QCOMPARE(account->lastChecked, std::optional(clock.now()));
            QVERIFY(hooks.messages.isEmpty());
        } else {
            QCOMPARE(hooks.messages.size(), 1);
            QCOMPARE(hooks.messages.first().title, orNone(title));
            QCOMPARE(hooks.messages.first().message, orNone(message));
        }
        // The overlay has to appear first and be gone at the end, whatever the outcome. A path
        // that returned early without hiding it, or left the request marked as running, would fail
        // here.
        QVERIFY(!hooks.loading.isEmpty());
        QVERIFY(hooks.loading.first().visible);
        QVERIFY(!hooks.overlayVisible());
        QVERIFY(!apiRequestInFlight());
        // The password must not turn up in the console output, including in rows where the answer
        // holding it fails to decode.
        QVERIFY(!console.contains(QStringLiteral("s3cret-pass")));
        // With a closed port no request reached the fixture, so there is nothing to look at.
        // Otherwise the body must match exactly, with username before password.
        if (status != 0) {
            const auto request = fixture.service().lastRequest(QString());
            QCOMPARE(request.body, QByteArray("{\"username\":\"viewer\",\"password\":\"s3cret-pass\"}"));
        }
    }

    void tooShortInputSendsNothing_data()
    {
        QTest::addColumn<QString>("username");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("sent");
        // The length is judged after trimming: "  ab  " has two characters left and is sent, while
        // " x " in the next row has one and is not. Two characters are enough for both fields.
        QTest::newRow("two letters in spaces") << "  ab  " << "pw" << true;
        QTest::newRow("one-character password") << "viewer" << " x " << false;
        QTest::newRow("empty username") << "   " << "secret" << false;
    }
    void tooShortInputSendsNothing()
    {
        QFETCH(QString, username);
        QFETCH(QString, password);
        QFETCH(bool, sent);
        testsupport::FakeClock clock;
        testsupport::PanelFixture fixture;
        fixture.acceptSignIn();
        testsupport::HookRecorder hooks;
        const auto account = awaitTask(loginAccount(initAccount(QStringLiteral("L1")), {username, password}));
        // No row ends with an account, not even the one that is sent; what separates the rows is
        // whether a request was made.
        QVERIFY(!account);
        QCOMPARE(fixture.service().requestCount(QString()), sent ? 1 : 0);
        // Refused input gives its message without the loading overlay ever being shown, since the
        // check comes before any request.
        if (!sent) {
            QCOMPARE(hooks.messages.size(), 1);
            QCOMPARE(hooks.messages.first().message,
                     std::optional<QString>(QStringLiteral("Username and/or password not valid. Try again")));
            QVERIFY(hooks.loading.isEmpty());
        } else {
            QCOMPARE(fixture.service().lastRequest(QString()).json.value("username", ""), std::string("ab"));
        }
    }

    // A sign-in made while another panel request runs waits for it, then signs in: it is not
    // refused for the panel being busy.
    void loginWhileAnotherRequestRunsWaitsItsTurn()
    {
        testsupport::FakeClock clock;
        testsupport::PanelFixture fixture;
        fixture.acceptSignIn();
        testsupport::ScriptedResponse slow = testsupport::jsonResponse(json::array());
        // The delay keeps the first request running while the sign-in is started; with an instant
        // answer there might be nothing to wait for.
        slow.delayMs = 200;
        fixture.service().onAction(QStringLiteral("get_live_streams"), slow);
        testsupport::HookRecorder hooks;
        // The request starts here and is awaited only further down, so it overlaps with the
        // sign-in.
        QCoro::Task<ApiResponse> running = callPlayerApi(json{{"action", "get_live_streams"}}, std::nullopt, false, 5);
        const auto account = awaitTask(
            loginAccount(initAccount(QStringLiteral("L1")), {fixture.username, fixture.password}));
        QVERIFY(account);
        QVERIFY(hooks.messages.isEmpty());
        QVERIFY(running.isReady());   // the sign-in went once the request before it had its answer
        // The earlier request still gets its normal answer: the sign-in waited for it and did not
        // cut it off.
        QCOMPARE(awaitTask(std::move(running)).statusCode, 200);
        // One sign-in request in all, so waiting did not lead to a second attempt.
        QCOMPARE(fixture.service().requestCount(QString()), 1);
        QVERIFY(!apiRequestInFlight());
    }

    // A sign-in goes ahead of the background work before it: a live TV batch hanging on the
    // panel gives way to it (to be asked again, with no message), a refresh list not yet begun
    // waits behind it. Left while it waits behind a list that is downloading (its page gone),
    // it is never sent and says nothing.
    void loginGoesAheadOfBackgroundWork()
    {
        testsupport::FakeClock clock;
        testsupport::PanelFixture fixture;
        fixture.acceptSignIn();
        testsupport::TempStore store;
        testsupport::ScriptedResponse stalled;
        // The panel takes the request and never answers, so the batch can end in time only by
        // giving way.
        stalled.stall = true;
        fixture.panel().onAction(QStringLiteral("get_epg_tn"), stalled);
        fixture.panel().onAction(QStringLiteral("get_vod_streams"), testsupport::jsonResponse(json::array()));
        // Holds how many list requests the panel had received when the sign-in reached the
        // service. The start value -1 means that no sign-in arrived, which keeps that case apart
        // from the expected 0.
        int listsBeforeSignIn = -1;
        QObject::connect(&fixture.service(), &testsupport::FixtureServer::requestReceived, &fixture.service(), [&] {
            listsBeforeSignIn = fixture.panel().requestCount(QStringLiteral("get_vod_streams"));
        });
        testsupport::HookRecorder hooks;
        const Account account = fixture.signedInAccount();
        QObject liveTv;
        QCoro::Task<EpgBatchResult> batch = fetchEpgBatch(store.store(), std::make_shared<EpgTimeline>(), account,
                                                          {QStringLiteral("e1")}, std::nullopt, RequestOwner(&liveTv));
        // Waits until the panel really has the batch request. Without this the sign-in might find
        // the batch still queued, and giving way in mid-request would go untested.
        QTRY_COMPARE_WITH_TIMEOUT(fixture.panel().requestCount(QStringLiteral("get_epg_tn")), 1, 5000);
        // Queued before the sign-in but behind the stalled batch, so it has not been sent when the
        // sign-in arrives and can be overtaken.
        QCoro::Task<ApiResponse> list = callPlayerApi(json{{"action", "get_vod_streams"}}, account, false, 20);
        QElapsedTimer waited;
        waited.start();
        const auto signedIn = awaitTask(loginAccount(initAccount(QStringLiteral("L1")), {fixture.username, fixture.password}));
        QVERIFY(signedIn);
        // Bounds the wait. Had the sign-in waited for the stalled batch to end by itself, it would
        // take far longer than a few milliseconds.
        QVERIFY2(waited.elapsed() < 5000, QByteArray::number(waited.elapsed()));
        QCOMPARE(listsBeforeSignIn, 0);
        // The batch must report that it gave way and that it has no answer, so its caller can ask
        // again and does not take the result for an empty guide.
        const EpgBatchResult ended = awaitTask(std::move(batch));
        QVERIFY(ended.gaveWay);
        QVERIFY(!ended.answered);
        // The overtaken list is only delayed; it still goes out and succeeds.
        QCOMPARE(awaitTask(std::move(list)).statusCode, 200);
        // Giving way must also close the stalled connection. The panel notices this a little
        // later, hence the polling.
        QTRY_COMPARE_WITH_TIMEOUT(fixture.panel().openConnections(), 0, 5000);
        QVERIFY(hooks.messages.isEmpty());

        testsupport::ScriptedResponse held = testsupport::jsonResponse(json::array());
        // The panel keeps this answer back until release() is called with the same name, which
        // lets the test decide exactly how long the list is downloading.
        held.holdUntil = QStringLiteral("list");
        fixture.panel().onAction(QStringLiteral("get_live_streams"), held);
        list = callPlayerApi(json{{"action", "get_live_streams"}}, account, false, 20);
        // The list must have reached the panel before the second sign-in starts. From then on it
        // counts as running, and the sign-in has to queue behind it.
        QTRY_COMPARE_WITH_TIMEOUT(fixture.panel().heldCount(QStringLiteral("list")), 1, 5000);
        // Stands for the page that started the sign-in. It is held by a pointer so that it can be
        // destroyed while the sign-in is still waiting.
        auto page = std::make_unique<QObject>();
        QCoro::Task<std::optional<Account>> leaving = loginAccount(
            initAccount(QStringLiteral("L2")), {fixture.username, fixture.password}, RequestOwner(page.get()));
        QVERIFY(hooks.overlayVisible());
        QVERIFY(abandonableWaitRunning());
        // Destroying the owner ends the wait. The list is still held at this point, so the sign-in
        // must return without an account before the request ahead of it finishes, and the overlay
        // must go with it.
        page.reset();
        QVERIFY(!awaitTask(std::move(leaving)));
        QVERIFY(!hooks.overlayVisible());
        QVERIFY(!abandonableWaitRunning());
        // Released only after the checks above, since an earlier release would give the sign-in
        // its turn.
        fixture.panel().release(QStringLiteral("list"));
        QCOMPARE(awaitTask(std::move(list)).statusCode, 200);
        // The one request counted is the first sign-in's; the abandoned one was never sent.
        QCOMPARE(fixture.service().requestCount(QString()), 1);
        QVERIFY(hooks.messages.isEmpty());
        QVERIFY(!apiRequestInFlight());
    }

    void loginAgainstFixtureAccount()
    {
        // The fixture's own answer leads to a usable account on its panel server.
        testsupport::FakeClock clock;
        testsupport::PanelFixture fixture;
        fixture.acceptSignIn();
        const auto account = awaitTask(
            loginAccount(initAccount(QStringLiteral("L1")), {fixture.username, fixture.password}));
        QVERIFY(account);
        QCOMPARE(*account->dns, fixture.panel().baseUrl());
        QCOMPARE(account->maxConnections, 2);
        QCOMPARE(account->playlistName, std::optional<QString>(QStringLiteral("Fixture playlist")));
        // The fixture's ready-made account must have the address a real sign-in gives, because
        // other tests start from it.
        QCOMPARE(fixture.signedInAccount().dns, account->dns);

        fixture.panel().onAction(QStringLiteral("get_live_categories"), testsupport::jsonResponse(json::array()));
        // Uses the account just signed in: the request has to reach the panel at the account's
        // address and carry the account's password.
        const ApiResponse categories = awaitTask(callPlayerApi(json{{"action", "get_live_categories"}}, *account, false));
        QCOMPARE(categories.statusCode, 200);
        QCOMPARE(fixture.panel().lastRequest(QStringLiteral("get_live_categories")).json.value("password", ""),
                 fixture.password.toStdString());
    }

    // Refreshing changes the account only on a readable 200 answer or a 404. In the other rows it
    // keeps the EXPIRED state it started with.
    void refreshAccountInfo_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("result");
        QTest::addColumn<int>("accountStatus");
        QTest::newRow("active") << 200 << QByteArray("patch:") << true << int(AccountStatus::OK);
        QTest::newRow("banned") << 200 << QByteArray("patch:{\"user_info\":{\"status\":\"Banned\"}}") << false
                                << int(AccountStatus::DISABLED);
        // A 404 is a statement about the account and is stored as NOT_FOUND, whereas a 500 or no
        // answer says nothing about it.
        QTest::newRow("404") << 404 << QByteArray() << false << int(AccountStatus::NOT_FOUND);
        QTest::newRow("500 keeps state") << 500 << QByteArray("x") << false << int(AccountStatus::EXPIRED);
        QTest::newRow("no answer keeps state") << 0 << QByteArray() << false << int(AccountStatus::EXPIRED);
        // The status is 200 but the username is missing, so the answer cannot be applied and the
        // old state has to survive.
        QTest::newRow("200 unreadable keeps state") << 200 << QByteArray("{\"user_info\":{}}") << false
                                                    << int(AccountStatus::EXPIRED);
        QTest::newRow("200 without body") << 200 << QByteArray() << false << int(AccountStatus::EXPIRED);
    }
    void refreshAccountInfo()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, result);
        QFETCH(int, accountStatus);
        testsupport::FakeClock clock;
        testsupport::PanelFixture fixture;
        if (body.startsWith("patch:"))
            body = QByteArray::fromStdString(patchedAnswer(body.mid(6)).dump());
        fixture.answerSignIn(status, body);
        if (status == 0)
            AppConfig::instance().playlistServiceAddress =
                QStringLiteral("http://127.0.0.1:%1").arg(testsupport::closedPort());
        testsupport::HookRecorder hooks;

        Account account = initAccount(QStringLiteral("L1"));
        account.username = QStringLiteral("viewer");
        account.password = QStringLiteral("s3cret-pass");
        // None of the answers in the table leads to EXPIRED, so finding it afterwards shows that
        // the state was kept.
        account.status = AccountStatus::EXPIRED;
        account.dns = QStringLiteral("http://kept:1");
        // The qualified name is needed because this test function has the same name and would hide
        // the function under test.
        QCOMPARE(awaitTask(tarnovelle::refreshAccountInfo(account)), result);
        QCOMPARE(int(account.status), accountStatus);
        // A never-checked account counts as checked now.
        QCOMPARE(account.lastChecked, std::optional(clock.now()));
        // Where the state was kept, the address must be the old one too, so a failed refresh may
        // not leave half of an answer behind.
        if (accountStatus == int(AccountStatus::EXPIRED))
            QCOMPARE(account.dns, std::optional<QString>(QStringLiteral("http://kept:1")));
        // Unlike loginAccount, a refresh shows neither overlay nor message, even when it fails;
        // the caller learns the outcome from the result and the account.
        QVERIFY(hooks.loading.isEmpty());
        QVERIFY(hooks.messages.isEmpty());
        // The credentials come from the account itself and are sent in the same form as at
        // sign-in.
        if (status != 0)
            QCOMPARE(fixture.service().lastRequest(QString()).body,
                     QByteArray("{\"username\":\"viewer\",\"password\":\"s3cret-pass\"}"));
    }
};

// The class has Q_OBJECT and is defined in a source file, so its moc file is included below, after
// the full class definition.
TARNOVELLE_TEST(SignInTest)
#include "tst_sign_in.moc"
