#include "support/test_registry.h"

#include "subtitle_service_fixture.h"

#include "player/subtitle_panel_state.h"
#include "support/await_task.h"
#include "support/hook_recorder.h"

#include <QSignalSpy>
#include <QTest>

using namespace tarnovelle;
using playertest::makeZip;
using playertest::nextDataPage;
using playertest::SubtitleServiceFixture;
using testsupport::awaitTask;
using json = nlohmann::ordered_json;

namespace {

const TrackOptions twoTracks{TrackOption{QStringLiteral("no"), {}, {}},
                             TrackOption{QStringLiteral("3"), QStringLiteral("Director"), QStringLiteral("en")}};

} // namespace

// The subtitle panel: its rows, key focus and scrolling, and the searches it runs.
class SubtitlePanelTest : public QObject {
    Q_OBJECT

    PageKeys m_keys;
    QStringList m_handed;
    QStringList m_tracks;

    std::unique_ptr<SubtitlePanelState> makePanel(TrackOptions tracks, std::optional<QString> remembered = {})
    {
        SubtitlePanelInput input;
        input.search.title = QStringLiteral("A Film");
        input.search.releaseDate = QStringLiteral("2019");
        input.rememberedLanguage = std::move(remembered);
        input.tracks = std::move(tracks);
        input.onSubtitleText = [this](QString text, QString language) -> QCoro::Task<> {
            m_handed << language + QLatin1Char(':') + text;
            co_return;
        };
        input.onTrackChosen = [this](QString id) -> QCoro::Task<> {
            m_tracks << id;
            co_return;
        };
        auto panel = std::make_unique<SubtitlePanelState>(std::move(input));
        m_keys.setReceiver(panel.get());
        return panel;
    }
    bool press(KeySlot slot, int step = 1) { return awaitTask(m_keys.send(slot, step)); }

private Q_SLOTS:
    void init()
    {
        m_keys.setReceiver(nullptr);
        m_handed.clear();
        m_tracks.clear();
    }

    void rowsAreTracksThenLanguages()
    {
        auto panel = makePanel(twoTracks);
        QTRY_COMPARE(panel->rowCount(), 61);
        QCOMPARE(panel->rows()->rowCount(), 61);
        QCOMPARE(panel->rowText(0), QStringLiteral("Track disabled"));
        QCOMPARE(panel->rowText(1), QStringLiteral("Embedded track Director - Language: en"));
        QCOMPARE(panel->rowText(2), QStringLiteral("Albanian"));
        QCOMPARE(panel->rowText(60), QStringLiteral("Vietnamese"));
        for (int i = 0; i < 70; ++i)
            QVERIFY(press(KeySlot::Down));
        QCOMPARE(panel->focusedRow(), 60);
        QVERIFY(press(KeySlot::Left));
        QVERIFY(press(KeySlot::Right));
        QVERIFY(!press(KeySlot::Back));
        for (int i = 0; i < 70; ++i)
            press(KeySlot::Up);
        QCOMPARE(panel->focusedRow(), 0);
        QCOMPARE(panel->rows()->data(panel->rows()->index(0), SubtitleRowsModel::FocusedRole).toBool(), true);

        auto bare = makePanel({});
        QTRY_COMPARE(bare->rowCount(), 59);
        QCOMPARE(bare->rowText(0), QStringLiteral("Albanian"));
        // Tracks announced later come first.
        bare->setSubtitleTracks(twoTracks);
        QCOMPARE(bare->rowCount(), 61);
        QCOMPARE(bare->rowText(2), QStringLiteral("Albanian"));
    }

    void heldKeysJumpFarDownTheList()
    {
        auto panel = makePanel({});
        QTRY_COMPARE(panel->rowCount(), 59);
        QCOMPARE(panel->scrollAlignment(), 0.4);
        QSignalSpy scrolls(panel.get(), &SubtitlePanelState::scrollRequested);
        for (int i = 0; i < 10; ++i)
            press(KeySlot::Down);
        QCOMPARE(panel->focusedRow(), 10);
        QCOMPARE(scrolls.last().at(1).toInt(), 350);
        QCOMPARE(scrolls.last().at(2).toReal(), 0.4);
        press(KeySlot::Down, 2);
        QCOMPARE(scrolls.last().at(1).toInt(), 175);
        press(KeySlot::Down, 6);
        QCOMPARE(scrolls.last().at(0).toInt(), 12);
        QCOMPARE(scrolls.last().at(1).toInt(), 0);   // a jump
        // Near the end the list animates again.
        for (int i = 0; i < 40; ++i)
            press(KeySlot::Down, 8);
        QVERIFY(scrolls.last().at(1).toInt() > 0);
        // The further slot scrolls to the focus 100 ms later.
        scrolls.clear();
        QVERIFY(press(KeySlot::Refocus));
        QVERIFY(scrolls.isEmpty());
        QTRY_COMPARE(scrolls.size(), 1);
    }

    void choosingATrackHandsItsId()
    {
        auto panel = makePanel(twoTracks);
        QTRY_COMPARE(panel->rowCount(), 61);
        QVERIFY(press(KeySlot::Select));
        QCOMPARE(m_tracks, QStringList{QStringLiteral("no")});
        panel->tapRow(1);
        QTRY_COMPARE(m_tracks, QStringList({QStringLiteral("no"), QStringLiteral("3")}));
        QCOMPARE(panel->focusedRow(), 1);
    }

    void theRememberedLanguageIsSearchedOnceSilently()
    {
        SubtitleServiceFixture service;
        service.searchResults(json::array());
        testsupport::HookRecorder hooks;
        auto panel = makePanel({}, QStringLiteral("German"));
        QTRY_COMPARE(service.sitePaths().size(), 1);
        QTest::qWait(200);   // does not happen: no second search follows
        QCOMPARE(service.sitePaths().size(), 1);
        QVERIFY(hooks.loading.isEmpty());
        QVERIFY(hooks.messages.isEmpty());
        QVERIFY(m_handed.isEmpty());
        // Without one, nothing is searched.
        service.site.clearRequests();
        auto plain = makePanel({});
        QTest::qWait(200);   // does not happen: a while on, still no search
        QVERIFY(service.sitePaths().isEmpty());
    }

    void theNewestChoiceWins()
    {
        SubtitleServiceFixture service;
        // The silent search for the remembered language (German) answers late; the viewer's
        // French, chosen meanwhile, answers at once.
        service.site.on("GET", QStringLiteral("/search"), [](const testsupport::RecordedRequest &) {
            return testsupport::textResponse(
                nextDataPage({{"searchList", {{"results", json::array({SubtitleServiceFixture::result("movie", 2019, 2, "s", "f")})}}}}),
                200, "text/html");
        });
        service.titlePage(QStringLiteral("/subtitle/s/f"),
                          {{"german", {{"bluray", {{"subs", {{{"link", "de.zip"}}}}}}}},
                           {"french", {{"bluray", {{"subs", {{{"link", "fr.zip"}}}}}}}}});
        testsupport::ScriptedResponse slow = testsupport::textResponse(makeZip({{"de.srt", "Deutsch"}}), 200, "application/zip");
        slow.delayMs = 1500;
        service.download.on("GET", QStringLiteral("/subtitle/de.zip"), slow);
        service.archive(QStringLiteral("/subtitle/fr.zip"), makeZip({{"fr.srt", "Francais"}}));

        testsupport::HookRecorder hooks;
        auto panel = makePanel({}, QStringLiteral("German"));
        QTRY_VERIFY(service.downloadPaths().contains(QStringLiteral("/subtitle/de.zip")));
        QTRY_COMPARE(panel->rowCount(), 59);
        panel->tapRow(int(panel->languages().indexOf(QStringLiteral("French"))));
        QTRY_COMPARE(m_handed, QStringList{QStringLiteral("French:Francais")});
        // The late German answer arrives and hands over nothing.
        QTRY_COMPARE_WITH_TIMEOUT(service.download.requests().size(), 2, 5000);
        QTest::qWait(1800);   // does not happen: past the late answer's delay, nothing more is handed over
        QCOMPARE(m_handed, QStringList{QStringLiteral("French:Francais")});
        QVERIFY(!hooks.overlayVisible());
    }

    // A search belongs to its panel and so to its page: the page leaving (the panel goes with
    // it) or the panel closing ends its requests, its overlay and its message.
    void aSearchEndsWithItsPanel_data()
    {
        QTest::addColumn<bool>("pageLeft");
        QTest::newRow("page left") << true;
        QTest::newRow("panel closed") << false;
    }
    void aSearchEndsWithItsPanel()
    {
        QFETCH(bool, pageLeft);
        SubtitleServiceFixture service;
        testsupport::ScriptedResponse stalled;
        stalled.stall = true;
        service.site.on("GET", QStringLiteral("/search"), stalled);
        testsupport::HookRecorder hooks;
        auto panel = makePanel({});
        panel->tapRow(int(panel->languages().indexOf(QStringLiteral("French"))));
        QTRY_COMPARE_WITH_TIMEOUT(service.site.requests().size(), 1, 5000);
        QVERIFY(hooks.overlayVisible());
        QCOMPARE(hooks.loading.last().text, std::optional<QString>(QStringLiteral("Downloading subtitle...")));
        QVERIFY(abandonableWaitRunning());
        QVERIFY(panel->searchRunning());
        if (pageLeft)
            panel.reset();
        else
            panel->abandonSearch();
        QTRY_VERIFY_WITH_TIMEOUT(!hooks.overlayVisible(), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(service.site.openConnections(), 0, 5000);
        QVERIFY(!abandonableWaitRunning());
        QTest::qWait(200);   // does not happen: no message and no further request follow the end
        QVERIFY(hooks.messages.isEmpty());
        QVERIFY(m_handed.isEmpty());
        QCOMPARE(service.site.requests().size(), 1);
    }

    // A track chosen (the stream's own or "Track disabled") while the silent search for the
    // remembered language is still downloading ends that search, as closing the panel does:
    // its request is aborted, and no text is laid over the choice nor handed on to be remembered.
    void aTrackChosenEndsTheSearchBefore_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("id");
        QTest::newRow("track disabled") << 0 << QStringLiteral("no");
        QTest::newRow("embedded track") << 1 << QStringLiteral("3");
    }
    void aTrackChosenEndsTheSearchBefore()
    {
        QFETCH(int, row);
        QFETCH(QString, id);
        SubtitleServiceFixture service;
        service.searchResults(json::array({SubtitleServiceFixture::result("movie", 2019, 1, "s", "f")}));
        service.titlePage(QStringLiteral("/subtitle/s/f"), {{"german", {{"bluray", {{"subs", {{{"link", "de.zip"}}}}}}}}});
        testsupport::ScriptedResponse held = testsupport::textResponse(makeZip({{"de.srt", "Deutsch"}}), 200, "application/zip");
        held.holdUntil = QStringLiteral("german");
        service.download.on("GET", QStringLiteral("/subtitle/de.zip"), held);

        auto panel = makePanel(twoTracks, QStringLiteral("German"));
        QTRY_COMPARE_WITH_TIMEOUT(service.download.heldCount(QStringLiteral("german")), 1, 5000);
        QVERIFY(panel->searchRunning());
        panel->tapRow(row);
        QTRY_COMPARE(m_tracks, QStringList{id});
        QVERIFY(!panel->searchRunning());
        QTRY_COMPARE_WITH_TIMEOUT(service.download.openConnections(), 0, 5000);
        // An answer released now finds no one waiting for it.
        service.download.release(QStringLiteral("german"));
        QTest::qWait(300);   // does not happen: nothing is handed over after the choice
        QVERIFY(m_handed.isEmpty());
    }
};

TARNOVELLE_TEST(SubtitlePanelTest)

#include "tst_subtitle_panel.moc"
