#include "support/test_registry.h"

#include "catalog/epg_timeline.h"
#include "catalog/settings.h"
#include "livetv/channel_preview_panel_state.h"
#include "player/media_player.h"
#include "player/mpv_player.h"
#include "support/await_task.h"
#include "support/fake_catalog_store.h"
#include "support/fake_clock.h"
#include "support/fixture_server.h"
#include "support/player_seams.h"

#include "views/network_images.h"

#include <QAbstractItemModelTester>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QSignalSpy>
#include <QTest>

using namespace tarnovelle;

namespace {

EpgProgramme programmeAt(int hour, const QString &title)
{
    EpgProgramme p;
    p.id = QStringLiteral("news.epg");
    p.title = title;
    p.description = title + QStringLiteral(" of the day");
    p.start = QDateTime(QDate(2026, 12, 16), QTime(hour, 0));
    p.stop = p.start.addSecs(3600);
    return p;
}

EpgProgrammeList day()
{
    return {programmeAt(19, QStringLiteral("Quiz")), programmeAt(20, QStringLiteral("Film")),
            programmeAt(21, QStringLiteral("News")), programmeAt(22, QStringLiteral("Late"))};
}

ChannelPtr channel()
{
    auto c = std::make_shared<Channel>();
    c->stream_id = 7;
    c->name = QStringLiteral("News One");
    return c;
}

} // namespace

class ChannelPreviewPanelTest : public QObject {
    Q_OBJECT

    testsupport::UnopenedStore m_store;   // the preview's tests read nothing of the catalogue
    PageKeys m_keys;
    std::unique_ptr<testsupport::FakeClock> m_clock;
    std::unique_ptr<LiveSession> m_session;
    ChannelPtr m_channel;
    std::unique_ptr<ChannelPreviewPanelState> m_panel;
    QList<bool> m_window;
    QList<bool> m_screenFullScreen;
    QStringList m_chosen;
    int m_playersMade = 0;

    // The session selects the channel with this day, the programme at `shown` on air (none
    // before the day), and the focus in the column; then an EPG batch comes, at which the
    // panel looks at the programme on air again.
    void show(LiveColumn focusColumn = LiveColumn::Preview, int shown = 2, EpgProgrammeList programmes = day())
    {
        m_clock->setNow(shown >= 0 ? programmes[size_t(shown)].start.addSecs(1800)
                                   : QDateTime(QDate(2026, 12, 16), QTime(3, 0)));
        EpgTimeline timeline;
        timeline.programmes = std::move(programmes);
        m_session->setSelectedChannel(m_channel, std::move(timeline));
        m_session->setFocusColumn(focusColumn);
        m_session->setCategoryTimeline(std::make_shared<EpgTimeline>());
    }
    bool press(KeySlot slot, int step = 1) { return QCoro::waitFor(m_keys.send(slot, step)); }

private Q_SLOTS:
    void init()
    {
        // The program's own players, counted.
        testsupport::resetGlobalState();
        m_playersMade = 0;
        mediaPlayerFactory() = [this, make = mediaPlayerFactory()] {
            ++m_playersMade;
            return make();
        };
        m_window.clear();
        m_screenFullScreen.clear();
        m_chosen.clear();
        m_clock = std::make_unique<testsupport::FakeClock>(QDateTime(QDate(2026, 12, 16), QTime(3, 0)),
                                                           QTimeZone::systemTimeZone());
        m_session = std::make_unique<LiveSession>();
        m_channel = channel();
        m_panel = std::make_unique<ChannelPreviewPanelState>(m_store, *m_session);
        m_keys.setReceiver(m_panel.get());
        m_panel->setWindowFullScreenOperation([this](bool full) { m_window << full; });
        QObject::connect(m_panel.get(), &ChannelPreviewPanelState::fullScreenWanted,
                         [this](bool on) { m_screenFullScreen << on; });
        QObject::connect(m_panel.get(), &ChannelPreviewPanelState::programmeChosen,
                         [this](const EpgProgramme &p) { m_chosen << p.title; });
    }
    void cleanup()
    {
        m_panel.reset();
        m_session.reset();
        m_clock.reset();
    }

    // Key, step, where the list stood -> where it stands, what was chosen.
    void programmeListKeys_data()
    {
        QTest::addColumn<int>("slot");
        QTest::addColumn<int>("step");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("expected");
        QTest::addColumn<QString>("chosen");
        QTest::newRow("down") << int(KeySlot::Down) << 1 << 2 << 3 << QString();
        QTest::newRow("down on the last wraps") << int(KeySlot::Down) << 1 << 3 << 0 << QString();
        QTest::newRow("held down stops at the last") << int(KeySlot::Down) << 3 << 3 << 3 << QString();
        QTest::newRow("up on the first wraps") << int(KeySlot::Up) << 1 << 0 << 3 << QString();
        QTest::newRow("held up stops at the first") << int(KeySlot::Up) << 2 << 0 << 0 << QString();
        QTest::newRow("select chooses the current") << int(KeySlot::Select) << 1 << 1 << 1 << QStringLiteral("Film");
        QTest::newRow("left does nothing") << int(KeySlot::Left) << 1 << 2 << 2 << QString();
        QTest::newRow("back does nothing") << int(KeySlot::Back) << 1 << 2 << 2 << QString();
    }
    void programmeListKeys()
    {
        QFETCH(int, slot);
        QFETCH(int, step);
        QFETCH(int, from);
        QFETCH(int, expected);
        QFETCH(QString, chosen);
        QAbstractItemModelTester tester(m_panel->programmes(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        show(LiveColumn::Preview, from);
        QCOMPARE(m_panel->currentIndex(), from);
        QVERIFY(press(KeySlot(slot), step));
        QCOMPARE(m_panel->currentIndex(), expected);
        QCOMPARE(m_chosen, chosen.isEmpty() ? QStringList() : QStringList{chosen});
        const QModelIndex row = m_panel->programmes()->index(expected);
        QVERIFY(row.data(PreviewProgrammeModel::SelectedRole).toBool());
    }

    // The preview panel drawn in a window of its own, 1280 x 720.
    static bool loadPanel(QQuickView &window, ChannelPreviewPanelState *panel)
    {
        window.engine()->addImportPath(QStringLiteral("qrc:/"));
        installViewSupport(*window.engine());
        window.setInitialProperties({{QStringLiteral("panel"), QVariant::fromValue(panel)}});
        window.setResizeMode(QQuickView::SizeRootObjectToView);
        window.setSource(QUrl(QStringLiteral("qrc:/Tarnovelle/LiveTv/ChannelPreviewPanel.qml")));
        if (window.status() != QQuickView::Ready) {
            qWarning() << window.errors();
            return false;
        }
        window.resize(1280, 720);
        window.show();
        return QTest::qWaitForWindowExposed(&window);
    }
    // Whether the drawn programme list shows its row `index` whole.
    static bool rowInView(QQuickView &window, int index)
    {
        auto *list = window.rootObject()->findChild<QQuickItem *>(QStringLiteral("previewProgrammes"));
        if (!list || !list->isVisible())
            return false;
        QQuickItem *item = nullptr;
        QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, item), Q_ARG(int, index));
        const double top = list->property("contentY").toDouble();
        return item && item->y() >= top - 1 && item->y() + item->height() <= top + list->height() + 1;
    }

    // A whole day of hourly programmes, the one at 18:00 on air: the drawn list opens with it
    // in view, not at midnight.
    void theListOpensWithTheProgrammeOnAirInView()
    {
        EpgProgrammeList hours;
        for (int hour = 0; hour < 24; ++hour)
            hours.push_back(programmeAt(hour, QStringLiteral("Hour %1").arg(hour)));
        show(LiveColumn::ChannelList, 18, hours);
        QCOMPARE(m_panel->currentIndex(), 18);

        QQuickView window;
        QVERIFY(loadPanel(window, m_panel.get()));
        QTRY_VERIFY_WITH_TIMEOUT(rowInView(window, 18), 5000);
    }

    // An evening, the first channel chosen since the start: the preview's list comes with the
    // channel, first the day's placeholders (no programmes yet), then, as the EPG comes, its
    // programmes every half hour; the drawn list opens at the programme on air, whenever the
    // programmes come, and stays there.
    void theFirstListOfTheEveningOpensAtTheProgrammeOnAir_data()
    {
        QTest::addColumn<QString>("programmesCome");
        QTest::newRow("programmes at once") << "at once";
        QTest::newRow("programmes while the list scrolls") << "while the list scrolls";
        QTest::newRow("programmes later") << "once the list stands";
    }
    void theFirstListOfTheEveningOpensAtTheProgrammeOnAir()
    {
        QFETCH(QString, programmesCome);
        const QDateTime evening(QDate(2026, 12, 16), QTime(21, 40));
        m_clock->setNow(evening);
        QQuickView window;
        QVERIFY(loadPanel(window, m_panel.get()));
        QSignalSpy frames(&window, &QQuickWindow::frameSwapped);
        window.update();
        QVERIFY(frames.wait(5000));   // the empty panel drawn first

        EpgTimeline placeholders = buildChannelTimeline(initEpgTimeline({}), true, QStringLiteral("news.epg"), 0, {});
        QCOMPARE(placeholders.programmes.size(), size_t(24));
        auto *list = window.rootObject()->findChild<QQuickItem *>(QStringLiteral("previewProgrammes"));
        QVERIFY(list);
        const double openedAt = list->property("contentY").toDouble();
        m_session->setSelectedChannel(m_channel, std::move(placeholders));
        m_session->setStreamAddress(QStringLiteral("http://127.0.0.1:1/live/u/p/7.ts"));
        QCOMPARE(m_panel->currentIndex(), 21);
        if (programmesCome == QLatin1String("while the list scrolls"))
            QTRY_VERIFY_WITH_TIMEOUT(list->property("contentY").toDouble() != openedAt, 5000);
        else if (programmesCome == QLatin1String("once the list stands"))
            QTRY_VERIFY_WITH_TIMEOUT(rowInView(window, 21), 5000);

        EpgTimeline halfHours;
        for (int i = 0; i < 48; ++i) {
            EpgProgramme p = programmeAt(0, QStringLiteral("Slot %1").arg(i));
            p.start = p.start.addSecs(i * 1800);
            p.stop = p.start.addSecs(1800);
            halfHours.programmes.push_back(p);
        }
        m_session->setSelectedChannel(m_channel, std::move(halfHours));
        m_session->setCategoryTimeline(std::make_shared<EpgTimeline>());
        QCOMPARE(m_panel->currentIndex(), 43);
        QTRY_VERIFY_WITH_TIMEOUT(rowInView(window, 43), 5000);
        // Stays there: a later layout (the caption and the description come after the list)
        // does not move it away again.
        QTest::qWait(600);
        QVERIFY(rowInView(window, 43));
    }

    void emptyDaySelectsNothing()
    {
        show(LiveColumn::Preview, -1, {});
        QVERIFY(press(KeySlot::Select));
        QVERIFY(press(KeySlot::Down));
        QVERIFY(m_chosen.isEmpty());
        QVERIFY(!m_panel->showsProgramme());
    }

    void focusLeavingReturnsToTheProgrammeOnAir()
    {
        show(LiveColumn::Preview, 2);
        QVERIFY(press(KeySlot::Down));
        QVERIFY(press(KeySlot::Down));
        QCOMPARE(m_panel->currentIndex(), 0);
        show(LiveColumn::Preview, 2);   // a rebuild with the focus still here keeps the place
        QCOMPARE(m_panel->currentIndex(), 0);
        show(LiveColumn::ChannelList, 2);
        QCOMPARE(m_panel->currentIndex(), 2);
        QVERIFY(!m_panel->programmes()->index(2).data(PreviewProgrammeModel::SelectedRole).toBool());
    }

    void titleLineLiveAndReplayed()
    {
        show(LiveColumn::ChannelList, 2);
        QCOMPARE(m_panel->titleLine(), QStringLiteral("21:00 - 22:00 News"));
        QCOMPARE(m_panel->description(), QStringLiteral("News of the day"));
        m_session->setPlayingProgramme(day()[2]);
        QCOMPARE(m_panel->titleLine(), QStringLiteral("News"));
    }

    // Zapping gives the one player a new address; it is neither made again nor stopped.
    void onePlayerAcrossChannelSwitches()
    {
        show(LiveColumn::ChannelList);
        m_session->setStreamAddress(QStringLiteral("http://127.0.0.1:1/live/u/p/7.ts"));
        QVERIFY(m_panel->playerHost()->view());
        VideoViewState *view = m_panel->playerHost()->view();
        m_session->setStreamAddress(QStringLiteral("http://127.0.0.1:1/live/u/p/8.ts"));
        QCOMPARE(m_panel->playerHost()->view(), view);
        QCOMPARE(m_playersMade, 1);
        m_session->setStreamAddress(std::nullopt);
        QVERIFY(!m_panel->playerHost()->view());
    }

    void fullScreenWithTheWindow()
    {
        show(LiveColumn::Preview);
        m_panel->switchPreviewFullScreen(true, true);
        QCOMPARE(m_window, (QList<bool>{true}));
        QCOMPARE(m_screenFullScreen, (QList<bool>{true}));
        QVERIFY(m_panel->windowFullScreen());
        m_session->setFullScreen(true);

        // A window taken out of full screen by other means goes back at the next report.
        PlayerStateReport report;
        report.fullScreen = false;
        report.volume = 1.0;
        m_panel->handlePreviewReport(report);
        QCOMPARE(m_window, (QList<bool>{true, true}));
        report.fullScreen = true;
        m_panel->handlePreviewReport(report);
        QCOMPARE(m_window.size(), 2);

        // The screen left full screen by its back key: the window follows.
        m_session->setFullScreen(false);
        QCOMPARE(m_window, (QList<bool>{true, true, false}));
        QVERIFY(!m_panel->windowFullScreen());
        show(LiveColumn::Preview);
        QCOMPARE(m_window.size(), 3);
    }

    void fullScreenInsideTheWindowLeavesTheWindowAlone()
    {
        show(LiveColumn::Preview);
        m_panel->switchPreviewFullScreen(true, false);
        QCOMPARE(m_window, (QList<bool>{false}));
        QCOMPARE(m_screenFullScreen, (QList<bool>{true}));
        m_session->setFullScreen(true);
        PlayerStateReport report;
        m_panel->handlePreviewReport(report);
        QCOMPARE(m_window.size(), 1);
    }

    void reportedVolumeIsKept()
    {
        QCOMPARE(m_panel->volume(), 1.0);
        PlayerStateReport report;
        report.volume = 35;
        m_panel->handlePreviewReport(report);
        QCOMPARE(m_panel->volume(), 35.0);
    }

    void eachShownValueAnnouncesOnlyItsOwnChange()
    {
        QSignalSpy fullScreen(m_panel.get(), &ChannelPreviewPanelState::fullScreenChanged);
        QSignalSpy focus(m_panel.get(), &ChannelPreviewPanelState::focusColumnChanged);
        QSignalSpy shows(m_panel.get(), &ChannelPreviewPanelState::showsProgrammeChanged);
        QSignalSpy title(m_panel.get(), &ChannelPreviewPanelState::titleLineChanged);
        QSignalSpy description(m_panel.get(), &ChannelPreviewPanelState::descriptionChanged);
        show(LiveColumn::ChannelList, 2);
        QCOMPARE(shows.size(), 1);
        QCOMPARE(title.size(), 1);
        QCOMPARE(description.size(), 1);
        QCOMPARE(focus.size(), 0);
        // The focus moves to the preview: only the column changes.
        show(LiveColumn::Preview, 2);
        QCOMPARE(focus.size(), 1);
        QCOMPARE(title.size(), 1);
        QCOMPARE(description.size(), 1);
        // Another programme shown: its title and description, nothing else.
        show(LiveColumn::Preview, 1);
        QCOMPARE(title.size(), 2);
        QCOMPARE(description.size(), 2);
        QCOMPARE(m_panel->description(), QStringLiteral("Film of the day"));
        QCOMPARE(shows.size(), 1);
        QCOMPARE(focus.size(), 1);
        QCOMPARE(fullScreen.size(), 0);
        m_session->setFullScreen(true);
        QCOMPARE(fullScreen.size(), 1);
        QCOMPARE(title.size(), 2);
    }

    // At 21:30, on a channel with a three-day archive, the programmes begun before now carry the
    // clock (a placeholder too); the later one does not, and nothing does on a channel without one.
    void replayClockFollowsTheChannelsArchive_data()
    {
        QTest::addColumn<int>("archiveDays");
        QTest::addColumn<QList<bool>>("clocks");
        QTest::newRow("three-day archive") << 3 << QList<bool>{true, true, true, false};
        QTest::newRow("no archive") << 0 << QList<bool>{false, false, false, false};
    }
    void replayClockFollowsTheChannelsArchive()
    {
        QFETCH(int, archiveDays);
        QFETCH(QList<bool>, clocks);
        m_channel->tv_archive_duration = archiveDays;
        EpgProgrammeList programmes = day();
        programmes[0].dummy = true;
        show(LiveColumn::ChannelList, 2, programmes);   // at 21:30
        QList<bool> shown;
        for (int row = 0; row < m_panel->programmes()->rowCount(); ++row)
            shown << m_panel->programmes()->index(row).data(PreviewProgrammeModel::CatchupRole).toBool();
        QCOMPARE(shown, clocks);
    }

    void trackAnnouncementsAreKept()
    {
        TrackOption option;
        option.id = QStringLiteral("2");
        m_panel->playerHost()->audioTracks()->setOptions({option});
        QCOMPARE(m_panel->playerHost()->audioTracks()->count(), 1);
        QCOMPARE(m_panel->playerHost()->audioTracks()->options().front().id, QStringLiteral("2"));
        QCOMPARE(m_panel->playerHost()->subtitleTracks()->count(), 0);
        QCOMPARE(m_panel->playerHost()->videoTracks()->count(), 0);
    }

    // libmpv on loopback: a stream answered 404 at once, or no address at all, gives the
    // failure view with its retry, not an endless spinner; the retry opens the stream again.
    void aFailedStreamShowsTheRetry_data()
    {
        QTest::addColumn<bool>("answered404");
        QTest::newRow("answered 404") << true;
        QTest::newRow("no address") << false;
    }
    void aFailedStreamShowsTheRetry()
    {
        QFETCH(bool, answered404);
        testsupport::FixtureServer server;   // no routes: every address is answered 404
        mediaPlayerFactory() = testsupport::mpvPlayers(QStringLiteral("null"));
        show(LiveColumn::ChannelList);
        m_session->setStreamAddress(answered404 ? server.baseUrl() + QStringLiteral("/live/jo/pw/7.ts") : QString());
        // No first frame is ever drawn here: the error must come all the same.
        QTRY_VERIFY_WITH_TIMEOUT(m_panel->errorShown(), 10000);
        QVERIFY(!m_panel->playerHost()->view()->bufferingShown());
        QTest::qWait(300);   // does not happen: a while on, the failure view stays
        QVERIFY(m_panel->errorShown());
        if (answered404) {
            const qsizetype asked = server.requests().size();
            QVERIFY(asked > 0);
            m_panel->retry();
            QTRY_VERIFY_WITH_TIMEOUT(server.requests().size() > asked, 10000);
            QTRY_VERIFY_WITH_TIMEOUT(m_panel->errorShown(), 10000);
        }
        // Another channel clears the failure view.
        m_session->setStreamAddress(server.baseUrl() + QStringLiteral("/live/jo/pw/8.ts"));
        QVERIFY(!m_panel->errorShown());
    }
};

TARNOVELLE_TEST(ChannelPreviewPanelTest)
#include "tst_channel_preview_panel.moc"
