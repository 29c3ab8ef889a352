/*
 * Redirects the program's playlist service address to m_service while a fixture lives and scripts
 * the sign-in answer there. signInAnswer joins userInfo and serverInfo, and the same data feeds
 * both the HTTP answer and signedInAccount, so a test can sign in by request or start with an
 * account already filled in.
 */
#include "support/panel_fixture.h"

#include "catalog/sign_in.h"
#include "core/app_config.h"
#include "core/clock.h"

namespace testsupport {

using json = nlohmann::ordered_json;
using tarnovelle::Clock;

PanelFixture::PanelFixture()
{
    m_previousServiceAddress = tarnovelle::AppConfig::instance().playlistServiceAddress;
    tarnovelle::AppConfig::instance().playlistServiceAddress = m_service.baseUrl();
}

PanelFixture::~PanelFixture()
{
    tarnovelle::AppConfig::instance().playlistServiceAddress = m_previousServiceAddress;
}

QString PanelFixture::serviceTime(const QDateTime &time)
{
    return time.toTimeZone(Clock::instance().timeZone()).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

json PanelFixture::serverInfo() const
{
    return json{{"url", "127.0.0.1"},
                {"port", QString::number(m_panel.port()).toStdString()},
                {"protocol", "http"},
                {"timezone", "UTC"},
                {"time_now", serviceTime(Clock::instance().now()).toStdString()}};
}

// The expiry is 30 days after the clock's current time, worked out on each call and written as a
// string of seconds.
json PanelFixture::userInfo() const
{
    const qint64 expiry = Clock::instance().now().addDays(30).toSecsSinceEpoch();
    return json{{"username", username.toStdString()},
                {"password", password.toStdString()},
                {"auth", 1},
                {"status", "Active"},
                {"exp_date", std::to_string(expiry)},
                {"max_connections", "2"},
                {"playlist_name", "Fixture playlist"}};
}

json PanelFixture::signInAnswer() const
{
    return json{{"user_info", userInfo()}, {"server_info", serverInfo()}, {"tarnovelle", false}};
}

// A null answer is filled in here, so its times are those of this call. The user name and password
// are compared at request time, so later changes to them count.
void PanelFixture::acceptSignIn(json answer)
{
    if (answer.is_null())
        answer = signInAnswer();
    m_service.onAction(QString(), [this, answer](const RecordedRequest &request) {
        const bool matches = request.json.is_object()
            && request.json.value("username", std::string()) == username.toStdString()
            && request.json.value("password", std::string()) == password.toStdString();
        return matches ? jsonResponse(answer) : textResponse("not found", 404);
    });
}

// Registers under the same action as acceptSignIn, but replies without looking at the credentials.
void PanelFixture::answerSignIn(int status, const QByteArray &body, const QByteArray &contentType)
{
    m_service.onAction(QString(), textResponse(body, status, contentType));
}

tarnovelle::Account PanelFixture::signedInAccount(const QString &listId) const
{
    tarnovelle::Account account = tarnovelle::initAccount(listId);
    tarnovelle::applyLoginResponse(account, signInAnswer());
    return account;
}

} // namespace testsupport
