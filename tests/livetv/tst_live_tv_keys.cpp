#include "support/test_registry.h"

#include "catalog/loaded_playlists.h"
#include "catalog/settings.h"
#include "livetv/live_tv_scene.h"
#include "livetv/channel_preview_panel_state.h"
#include "livetv/live_tv_screen_state.h"
#include "shell/key_classifier.h"
#include "shell/key_navigation_host_state.h"
#include "shell/navigator.h"
#include "support/await_task.h"
#include "support/fake_clock.h"

#include <QSignalSpy>
#include <QTest>
#include <QTimeZone>

using namespace tarnovelle;
using namespace testsupport;

namespace {

constexpr LiveColumn menu = LiveColumn::SideMenu;
constexpr LiveColumn list = LiveColumn::ChannelList;
constexpr LiveColumn preview = LiveColumn::Preview;

const QDateTime noon(QDate(2026, 12, 16), QTime(12, 0), QTimeZone("Europe/Berlin"));

EpgProgramme programmeFrom(const char *id, int fromMinutes, int minutes, const char *title)
{
    EpgProgramme p;
    p.id = QString::fromLatin1(id);
    p.title = QString::fromLatin1(title);
    p.start = noon.addSecs(fromMinutes * 60);
    p.stop = p.start.addSecs(minutes * 60);
    return p;
}

// Two channels of the News category (10) whose archive holds `archiveDays`.
std::vector<ChannelPtr> newsChannels(qint64 archiveDays)
{
    std::vector<ChannelPtr> channels;
    for (int i = 0; i < 2; ++i)
        channels.push_back(std::make_shared<Channel>("L", i + 1, QStringLiteral("Channel %1").arg(i + 1),
                                                     QStringLiteral("http://127.0.0.1:1/live/u/p/%1.ts").arg(i + 1),
                                                     std::nullopt, 10, std::nullopt, 100 + i,
                                                     QStringLiteral("e%1").arg(i + 1), 0, archiveDays));
    return channels;
}

// The News screen: its channels and a programme on air on the first channel.
struct NewsScreen : livetvtest::LiveTvScreenUnderTest {
    NewsScreen(const std::vector<ChannelPtr> &channels, std::vector<PlaylistPtr> loaded)
        : LiveTvScreenUnderTest({livetvtest::channelCategory(10, QStringLiteral("News"), 2)}, channels,
                                std::move(loaded), EpgProgrammeList{programmeFrom("e1", -30, 60, "News")})
    {
    }
};

// A playlist whose menu bar lists live TV and the guide, with the credentials its replay
// addresses carry.
PlaylistPtr newsPlaylist()
{
    PlaylistPtr playlist = livetvtest::activePlaylist(QStringLiteral("L"));
    playlist->account.username = QStringLiteral("u");
    playlist->account.password = QStringLiteral("p");
    playlist->channelCount = 2;
    return playlist;
}

// The live TV scene's screen loaded with the two News channels.
struct KeysScreen {
    explicit KeysScreen(qint64 archiveDays)
        : channels(newsChannels(archiveDays)), loaded(channels, {newsPlaylist()})
    {
    }
    bool press(KeySlot slot) { return QCoro::waitFor(loaded.keys.send(slot)); }
    BackAnswer back() { return QCoro::waitFor(loaded.keys.back()); }

    std::vector<ChannelPtr> channels;
    NewsScreen loaded;
    LiveTvScreenState *const state = &loaded.state;
};

// The keyboard under the page host as X delivers it: a press, after the keyboard's delay a
// repeat every 40 ms (flagged as such, or as a release and a press of one instant), the release.
struct Keyboard {
    Keyboard(PageKeys &keys, FakeClock &clock) : clock(clock)
    {
        KeyClassifier::instance().reset();
        host.setPageKeys(&keys);
        host.setKeyRepeatInterval(80);   // live TV's pace
    }
    void press(int key)
    {
        host.keyEvent(key, true, false);
        clock.advanceMs(150);
        host.keyEvent(key, false, false);
        clock.advanceMs(150);
    }
    void hold(int key, int ms, bool flaggedRepeats)
    {
        host.keyEvent(key, true, false);
        clock.advanceMs(500);
        for (int held = 500; held < ms; held += 40) {
            if (flaggedRepeats) {
                host.keyEvent(key, true, true);
            } else {
                host.keyEvent(key, false, false);
                host.keyEvent(key, true, false);
            }
            clock.advanceMs(40);
        }
        host.keyEvent(key, false, false);
        clock.advanceMs(150);
    }

    FakeClock &clock;
    KeyNavigationHostState host;
};

} // namespace

Q_DECLARE_METATYPE(KeySlot)

class LiveTvKeysTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { globalSettings() = Settings{}; }

    // Where the screen stands (focus column, full screen, details open, category picker) and
    // the key -> where it stands after, and the handler's answer.
    void keyTable_data()
    {
        QTest::addColumn<LiveColumn>("focus");
        QTest::addColumn<bool>("fullScreen");
        QTest::addColumn<bool>("details");
        QTest::addColumn<bool>("picker");
        QTest::addColumn<KeySlot>("key");
        QTest::addColumn<LiveColumn>("expectedFocus");
        QTest::addColumn<bool>("expectedFullScreen");
        QTest::addColumn<bool>("expectedDetails");
        QTest::addColumn<bool>("expectedPicker");
        QTest::addColumn<bool>("answer");
        QTest::newRow("right on a selected channel: the preview") << list << false << false << false << KeySlot::Right << preview << false << false << false << true;
        QTest::newRow("left from the preview: the list") << preview << false << false << false << KeySlot::Left << list << false << false << false << true;
        QTest::newRow("left on the list: the side menu") << list << false << false << false << KeySlot::Left << menu << false << false << false << true;
        QTest::newRow("right in the side menu: stays in the bar") << menu << false << false << false << KeySlot::Right << menu << false << false << false << true;
        QTest::newRow("left in the side menu: stays in the bar") << menu << false << false << false << KeySlot::Left << menu << false << false << false << true;
        QTest::newRow("up in the side menu: stays in the bar") << menu << false << false << false << KeySlot::Up << menu << false << false << false << true;
        QTest::newRow("down in the side menu: the list") << menu << false << false << false << KeySlot::Down << list << false << false << false << true;
        QTest::newRow("back in the side menu: the list") << menu << false << false << false << KeySlot::Back << list << false << false << false << true;
        QTest::newRow("back on the list: the side menu") << list << false << false << false << KeySlot::Back << menu << false << false << false << true;
        QTest::newRow("back in the preview: the list") << preview << false << false << false << KeySlot::Back << list << false << false << false << true;
        QTest::newRow("back in full screen: the banner hides") << list << true << false << false << KeySlot::Back << list << true << false << false << true;
        QTest::newRow("back with details: closes them") << preview << false << true << false << KeySlot::Back << preview << false << false << false << true;
        QTest::newRow("back with the picker: hides it") << list << false << false << true << KeySlot::Back << list << false << false << false << true;
        QTest::newRow("picker shown: left does nothing") << list << false << false << true << KeySlot::Left << list << false << false << true << true;
        QTest::newRow("details open: right stays") << preview << false << true << false << KeySlot::Right << preview << false << true << false << true;
        QTest::newRow("select on details closes them") << preview << false << true << false << KeySlot::Select << preview << false << false << false << false;
    }
    void keyTable()
    {
        QFETCH(LiveColumn, focus);
        QFETCH(bool, fullScreen);
        QFETCH(bool, details);
        QFETCH(bool, picker);
        QFETCH(KeySlot, key);
        QFETCH(LiveColumn, expectedFocus);
        QFETCH(bool, expectedFullScreen);
        QFETCH(bool, expectedDetails);
        QFETCH(bool, expectedPicker);
        QFETCH(bool, answer);

        FakeClock clock(noon, QTimeZone("Europe/Berlin"));
        const std::vector<ChannelPtr> channels = newsChannels(0);
        {
            NewsScreen screen(channels, {livetvtest::activePlaylist(QStringLiteral("L"))});
            LiveTvScreenState &state = screen.state;
            PageKeys &keys = screen.keys;
            state.tapChannel(channels[0]);
            QTRY_VERIFY(!state.previewTimeline().programmes.empty());
            state.setFocusColumn(focus);
            state.setFullScreen(fullScreen);
            if (details)
                state.showProgrammeDetails(programmeFrom("e1", -30, 60, "News"));
            if (picker)
                state.toggleCategoryPicker();

            QCOMPARE(QCoro::waitFor(keys.send(key)), answer);
            QCOMPARE(state.focusColumn(), expectedFocus);
            QCOMPARE(state.fullScreen(), expectedFullScreen);
            QCOMPARE(state.detailsProgramme().has_value(), expectedDetails);
            QCOMPARE(state.categoryPickerOpen(), expectedPicker);
            QCOMPARE(state.sideMenu()->cursor() >= 0, expectedFocus == menu);
        }
    }

    // The details panel's two buttons: left reaches "Play"/"Replay" only for a programme that
    // runs now or lies in the archive; select on it replays a past programme only on a channel
    // with an archive, and always closes the panel.
    void detailsButtons_data()
    {
        QTest::addColumn<int>("archiveDays");
        QTest::addColumn<int>("startMinutes");   // from now
        QTest::addColumn<int>("buttonAfterLeft");
        QTest::addColumn<bool>("replays");
        QTest::newRow("past programme, 3-day archive: Replay plays it") << 3 << -24 * 60 << 0 << true;
        QTest::newRow("running programme, no archive: Play only closes") << 0 << -30 << 0 << false;
        QTest::newRow("past programme, no archive: Close stays") << 0 << -24 * 60 << 1 << false;
        QTest::newRow("past programme beyond the archive: Close stays") << 3 << -4 * 24 * 60 << 1 << false;
    }
    void detailsButtons()
    {
        QFETCH(int, archiveDays);
        QFETCH(int, startMinutes);
        QFETCH(int, buttonAfterLeft);
        QFETCH(bool, replays);
        FakeClock clock(noon, QTimeZone("Europe/Berlin"));
        KeysScreen screen(archiveDays);
        screen.state->tapChannel(screen.channels[0]);
        const QString live = *screen.state->streamAddress();
        const EpgProgramme programme = programmeFrom("e1", startMinutes, 60, "Show");
        screen.state->showProgrammeDetails(programme);
        QCOMPARE(screen.state->detailsButton(), ProgrammeDetailsState::Button::Close);   // "Close" first
        QVERIFY(screen.press(KeySlot::Left));
        QCOMPARE(int(screen.state->detailsButton()), buttonAfterLeft);
        if (buttonAfterLeft == 0) {
            QVERIFY(screen.press(KeySlot::Right));
            QCOMPARE(screen.state->detailsButton(), ProgrammeDetailsState::Button::Close);
            QVERIFY(screen.press(KeySlot::Left));
        }
        QVERIFY(!screen.press(KeySlot::Select));
        QVERIFY(!screen.state->detailsProgramme());
        QCOMPARE(screen.state->playingProgramme().has_value(), replays);
        QCOMPARE(screen.state->streamAddress()->contains(QStringLiteral("/timeshift/")), replays);
        if (!replays)
            QCOMPARE(*screen.state->streamAddress(), live);
    }

    // A tap on the playing channel goes full screen without opening its address again.
    void tapOnThePlayingChannel()
    {
        FakeClock clock(noon, QTimeZone("Europe/Berlin"));
        KeysScreen screen(0);
        screen.state->tapChannel(screen.channels[1]);
        screen.state->setFocusColumn(preview);
        QSignalSpy playback(screen.state, &LiveTvScreenState::playbackChanged);
        screen.state->tapChannel(screen.channels[1]);
        QVERIFY(screen.state->fullScreen());
        QCOMPARE(screen.state->focusColumn(), list);
        QCOMPARE(playback.count(), 0);
    }

    // Down and Up held in the channel list and in the preview's programmes of the day go to the
    // list's end and stop there for as long as they are held, in the hold's first two seconds
    // too (whose repeat step is 1, as a press's is); a single press at the end goes round to
    // the other end.
    void aHeldKeyStopsAtTheEndOfTheList_data()
    {
        QTest::addColumn<LiveColumn>("column");
        QTest::addColumn<bool>("flaggedRepeats");
        QTest::newRow("channel list") << list << true;
        QTest::newRow("channel list, release and press pairs") << list << false;
        QTest::newRow("programmes of the day") << preview << true;
        QTest::newRow("programmes of the day, release and press pairs") << preview << false;
    }
    void aHeldKeyStopsAtTheEndOfTheList()
    {
        QFETCH(LiveColumn, column);
        QFETCH(bool, flaggedRepeats);
        FakeClock clock(noon, QTimeZone("Europe/Berlin"));
        KeysScreen screen(0);
        LiveTvScreenState &state = *screen.state;
        state.tapChannel(screen.channels[0]);
        QTRY_VERIFY(!state.previewTimeline().programmes.empty());
        state.setFocusColumn(column);
        const auto current = [&] {
            return column == list ? state.channelList()->currentIndex() : state.preview()->currentIndex();
        };
        const int last = column == list ? int(state.channels().size()) - 1 : state.preview()->programmes()->rowCount() - 1;
        QVERIFY(last >= 1);
        if (column == preview)
            QVERIFY2(current() > 0 && last - current() < 20, qPrintable(QString::number(current())));   // the programme on air

        Keyboard keyboard(screen.loaded.keys, clock);
        keyboard.hold(Qt::Key_Down, 1900, flaggedRepeats);
        QCOMPARE(state.focusColumn(), column);
        QCOMPARE(current(), last);
        keyboard.press(Qt::Key_Down);
        QCOMPARE(current(), 0);
        keyboard.press(Qt::Key_Down);
        QCOMPARE(current(), 1);
        keyboard.hold(Qt::Key_Up, 1900, flaggedRepeats);
        QCOMPARE(current(), 0);
        keyboard.press(Qt::Key_Up);
        QCOMPARE(current(), last);
        QVERIFY(!state.fullScreen());
    }

    // The pointer at the top of the screen brings the menu bar down, so a mouse reaches the
    // other sections; the keys stay on the list, and the bar goes when the pointer does.
    void thePointerBringsTheMenuBarDown()
    {
        KeysScreen screen(0);
        QVERIFY(!screen.state->menuBarShown());
        screen.state->setPointerAtMenuBar(true);
        QVERIFY(screen.state->menuBarShown());
        QCOMPARE(screen.state->focusColumn(), list);
        screen.state->setPointerAtMenuBar(false);
        QVERIFY(!screen.state->menuBarShown());
        screen.state->setFocusColumn(menu);
        QVERIFY(screen.state->menuBarShown());
    }

    // The menu bar is walked left and right as on every screen: it opens on live TV's own entry,
    // down or back return to the channel where the list stood, and Enter opens the entry under
    // the cursor (here the search, left of live TV).
    void theMenuBarIsWalkedLeftAndRight()
    {
        FakeClock clock(noon, QTimeZone("Europe/Berlin"));
        KeysScreen screen(0);
        const QStringList items = screen.state->sideMenu()->itemKeys();
        const int live = int(items.indexOf(QStringLiteral("/channel")));
        QVERIFY(live > 0 && live + 1 < items.size());
        QVERIFY(screen.press(KeySlot::Down));
        QCOMPARE(screen.state->channelList()->currentIndex(), 1);

        for (const KeySlot leave : {KeySlot::Down, KeySlot::Back}) {
            screen.press(KeySlot::Left);
            QCOMPARE(screen.state->focusColumn(), menu);
            QCOMPARE(screen.state->sideMenu()->cursor(), live);
            QVERIFY(screen.press(KeySlot::Right));
            QCOMPARE(screen.state->sideMenu()->cursor(), live + 1);
            QVERIFY(screen.press(KeySlot::Up));
            QCOMPARE(screen.state->sideMenu()->cursor(), live + 1);
            QVERIFY(screen.press(KeySlot::Left));
            QCOMPARE(screen.state->sideMenu()->cursor(), live);
            QCOMPARE(screen.state->focusColumn(), menu);
            screen.press(leave);
            QCOMPARE(screen.state->focusColumn(), list);
            QCOMPARE(screen.state->sideMenu()->cursor(), -1);
            QCOMPARE(screen.state->channelList()->currentIndex(), 1);
        }

        // Back on the list reaches the bar too; Enter on the search entry opens the search.
        QCOMPARE(screen.back(), BackAnswer::Stay);
        QCOMPARE(screen.state->focusColumn(), menu);
        QVERIFY(screen.press(KeySlot::Left));
        QCOMPARE(items[screen.state->sideMenu()->cursor()], QStringLiteral("search"));
        QVERIFY(!screen.state->searchOpen());
        screen.press(KeySlot::Select);
        QVERIFY(screen.state->searchOpen());
    }
};

TARNOVELLE_TEST(LiveTvKeysTest)
#include "tst_live_tv_keys.moc"
