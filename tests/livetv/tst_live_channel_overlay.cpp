/*
 * Drives the live TV channel overlay and its banner with keys, pointer events and session changes,
 * and checks what they show and what they ask of the screen. Before each test init() builds six
 * channels, each with the same four-programme day, under a fake clock set to noon, and records
 * three of the overlay's signals in lists. The overlay tests push state in through show(), which
 * writes the LiveSession the overlay was built on, then send keys and read the overlay back. The
 * banner tests start a ChannelBannerState of their own with showBanner(), and the last test runs
 * the whole screen state with its own key routing.
 */
#include "support/test_registry.h"

#include "catalog/epg_timeline.h"
#include "catalog/settings.h"
#include "catalog/loaded_playlists.h"
#include "livetv/live_channel_overlay_state.h"
#include "livetv/live_tv_scene.h"
#include "livetv/live_tv_screen_state.h"
#include "shell/navigator.h"
#include "support/await_task.h"
#include "support/fake_catalog_store.h"
#include "support/fake_clock.h"
#include "support/temp_store.h"
#include "views/option_menu_controller.h"

#include <QElapsedTimer>
#include <QTest>
#include <QTimeZone>

using namespace tarnovelle;
using namespace testsupport;

namespace {

// One zone serves both the programme times and the fake clock, so noon falls inside the 11:00 to
// 13:00 programme whatever zone the machine runs in.
QTimeZone berlin() { return QTimeZone("Europe/Berlin"); }
// A winter day without a daylight-saving change in this zone, so the hours 0 to 24 really are 24
// hours.
const QDate today(2026, 12, 16);
// Uses `today`, which must stay declared above it: constants of one source file are initialised in
// the order they are written.
const QDateTime noon(today, QTime(12, 0), berlin());

// Builds a programme from whole hours of `today`. The id is the guide id by which a channel finds
// its programmes, "e1" for the first channel. The description is left unset; makeTimeline() fills
// it in.
EpgProgramme programme(const QString &id, int fromHour, int toHour, const QString &title)
{
    EpgProgramme p;
    p.id = id;
    p.title = title;
    p.start = QDateTime(today, QTime(fromHour, 0), berlin());
    // QTime(24, 0) is not a valid time, so an end hour of 24 becomes midnight of the next day: 13
    // to 24 runs from 13:00 on the 16th to 00:00 on the 17th.
    p.stop = toHour == 24 ? QDateTime(today.addDays(1), QTime(0, 0), berlin()) : QDateTime(today, QTime(toHour, 0), berlin());
    return p;
}

// Six channels; the fourth has no archive, the others two days.
std::vector<ChannelPtr> makeChannels()
{
    std::vector<ChannelPtr> channels;
    for (int i = 0; i < 6; ++i) {
        // Positions count from 0 but names, addresses and guide ids from 1: position 1 is "Channel
        // 2", with an address ending in /2.ts and programmes under "e2". The tests rely on this
        // shift when they compare positions with names.
        auto channel = std::make_shared<Channel>("L", i + 1, QStringLiteral("Channel %1").arg(i + 1),
                                                 QStringLiteral("http://127.0.0.1:1/live/u/p/%1.ts").arg(i + 1),
                                                 std::nullopt, 10, std::nullopt, i + 1, QStringLiteral("e%1").arg(i + 1),
                                                 0, i == 3 ? 0 : 2);
        channels.push_back(channel);
    }
    return channels;
}

// Every channel's day in four programmes; at noon "Midday" (index 2) runs.
std::shared_ptr<EpgTimeline> makeTimeline()
{
    auto timeline = std::make_shared<EpgTimeline>(initEpgTimeline({}));
    for (int i = 1; i <= 6; ++i) {
        const QString id = QStringLiteral("e%1").arg(i);
        // The loop variable is a copy because the elements of a braced list are const and the
        // description still has to be set. The programmes are appended in time order, which gives
        // Night, Morning, Midday and Evening the indexes 0 to 3.
        for (EpgProgramme p : {programme(id, 0, 9, QStringLiteral("Night %1").arg(i)),
                               programme(id, 9, 11, QStringLiteral("Morning %1").arg(i)),
                               programme(id, 11, 13, QStringLiteral("Midday %1").arg(i)),
                               programme(id, 13, 24, QStringLiteral("Evening %1").arg(i))}) {
            p.description = p.title + QStringLiteral(" in detail");
            timeline->programmes.push_back(p);
        }
    }
    return timeline;
}

// Runs the receiver's coroutine to its end, with events processed meanwhile, so the state can be
// checked on the next line. The result is the receiver's own answer to the key.
bool press(KeyReceiver *receiver, KeySlot slot) { return QCoro::waitFor(sendKey(receiver, slot)); }
BackAnswer back(KeyReceiver *receiver) { return QCoro::waitFor(sendBack(receiver)); }

} // namespace

// Lets a table column and QFETCH carry a KeySlot. The macro specialises a Qt template, so it has
// to stand outside the anonymous namespace.
Q_DECLARE_METATYPE(KeySlot)

class LiveChannelOverlayTest : public QObject {
    Q_OBJECT

    std::unique_ptr<FakeClock> m_clock;
    // The overlay is built on the store, the session and the player, so it is created after them
    // in init() and goes before them in cleanup().
    std::unique_ptr<TempStore> m_store;
    std::unique_ptr<LiveSession> m_session;
    std::unique_ptr<PlayerHost> m_player;
    std::unique_ptr<LiveChannelOverlayState> m_overlay;
    std::vector<ChannelPtr> m_channels;
    std::shared_ptr<EpgTimeline> m_timeline;
    PlaylistPtr m_playlist;
    QList<int> m_switches;          // channel indexes the screen was asked to play
    // The two arguments of each fullScreenRequested, in order of arrival. (false, false) is what
    // Back and "Exit fullscreen" are expected to send.
    QList<QPair<bool, bool>> m_fullScreenCalls;
    // Titles of the programmes the overlay asked to replay.
    QStringList m_played;
    // The list holds shared pointers, so the copies given out by the store below still point to
    // these categories. That is how a test sees a counter the overlay changed.
    CategoryList m_wholeCategories;
    // Shows whether the overlay reads the categories again or uses those already kept in the
    // playlist.
    int m_categoryReads = 0;

    // The store's channel categories are the whole list above, each read counted.
    struct WholeCategories : testsupport::FakeCatalogStore {
        WholeCategories(CatalogStore &real, LiveChannelOverlayTest &test) : FakeCatalogStore(real), test(test) {}
        // The arguments are ignored: whatever account or type is asked for, the answer is the same
        // list.
        QCoro::Task<CategoryList> queryCategoryRows(QString, QString, ContentType) override
        {
            ++test.m_categoryReads;
            CategoryList copy = test.m_wholeCategories;   // QCoro moves from what it returns
            co_return copy;
        }
        LiveChannelOverlayTest &test;
    };
    // The overlay is built on this store instead of the real one, which it wraps, so that its
    // category reads are counted.
    std::unique_ptr<WholeCategories> m_categoryStore;

    // The session shows the channels with their programmes, the channel at `position` (or
    // `selected`, a channel of another list) selected, the programme replayed and full screen.
    void show(int position, bool fullScreen, std::optional<EpgProgramme> replayed = std::nullopt,
              ChannelPtr selected = nullptr)
    {
        m_session->setPlaylist(m_playlist);
        m_session->setChannels(m_channels);
        m_session->setCategoryTimeline(m_timeline);
        // A given `selected` wins over the position. A position outside the list without one
        // leaves the selection null.
        if (!selected && position >= 0 && position < int(m_channels.size()))
            selected = m_channels[size_t(position)];
        m_session->setSelectedChannel(selected, {});
        // Set on each call, so a show() without a programme also ends an earlier replay: show(0,
        // true) after a replay means the live stream again.
        m_session->setPlayingProgramme(std::move(replayed));
        // Full screen changes last, when the session already holds the channel, its programmes and
        // the replay.
        m_session->setFullScreen(fullScreen);
    }
    // The preview shows the channel at `position`, then goes full screen (the banner shows).
    void openFullScreen(int position)
    {
        // Two steps are needed because it is the change from preview to full screen that brings up
        // the banner.
        show(position, false);
        show(position, true);
    }
    // The overlay's programme index moved to `index` with the controls shown.
    void walkTo(int index)
    {
        // At most one of the two loops does anything: from index 2, walkTo(0) presses Left twice.
        // The target must lie within the day, 0 to 3 here, because at either end the key is
        // answered with true but moves nothing, and a target beyond it would loop forever. A
        // failed check returns only from this helper, not from the calling test.
        while (m_overlay->programmeIndex() < index)
            QVERIFY(press(m_overlay.get(), KeySlot::Right));
        while (m_overlay->programmeIndex() > index)
            QVERIFY(press(m_overlay.get(), KeySlot::Left));
        QCOMPARE(m_overlay->programmeIndex(), index);
    }

private Q_SLOTS:
    void init()
    {
        // The overlay is not given a clock as an argument, yet the index it starts on depends on
        // the time. So the clock is in place before anything else is built and is the last to go
        // in cleanup().
        m_clock = std::make_unique<FakeClock>(noon, berlin());
        // The settings are global to the process; starting from the defaults keeps one test's
        // changes out of the next.
        globalSettings() = Settings{};
        m_switches.clear();
        m_fullScreenCalls.clear();
        m_played.clear();
        m_categoryReads = 0;
        m_channels = makeChannels();
        m_timeline = makeTimeline();
        // The same account name as the first argument of the channels in makeChannels().
        Account account = initAccount(QStringLiteral("L"));
        account.status = AccountStatus::OK;
        m_playlist = initPlaylist(account);
        auto favourites = std::make_shared<Category>();
        favourites->category_id = kFavouritesCategoryId;
        favourites->category_name = QStringLiteral("Favorites");
        auto all = std::make_shared<Category>();
        all->category_id = kAllCategoryId;
        all->category_name = QStringLiteral("All");
        // Favorites has to stay first: favouriteWithFavoritesHidden() reaches it with front() and
        // removes it with begin().
        m_wholeCategories = {favourites, all};

        m_store = std::make_unique<TempStore>();
        m_categoryStore = std::make_unique<WholeCategories>(m_store->store(), *this);
        m_session = std::make_unique<LiveSession>();
        m_player = std::make_unique<PlayerHost>();
        m_overlay = std::make_unique<LiveChannelOverlayState>(*m_categoryStore, *m_session, m_player.get());
        // The lambdas write to this object's lists and have no context object of their own, so
        // these connections last until the overlay is destroyed in cleanup().
        QObject::connect(m_overlay.get(), &LiveChannelOverlayState::channelIndexChosen,
                         [this](int index) { m_switches << index; });
        QObject::connect(m_overlay.get(), &LiveChannelOverlayState::fullScreenRequested,
                         [this](bool wanted, bool window) { m_fullScreenCalls << qMakePair(wanted, window); });
        QObject::connect(m_overlay.get(), &LiveChannelOverlayState::playProgrammeRequested,
                         [this](const EpgProgramme &p) { m_played << p.title; });
    }
    void cleanup()
    {
        // The menu is one instance shared by all tests. Left open by a "long select" row, it would
        // still be open in the next row, which expects it closed.
        OptionMenuController::instance().close();
        // The reverse of the order in init(): the overlay goes while the session and player it was
        // built on still exist.
        m_overlay.reset();
        m_player.reset();
        m_session.reset();
        m_store.reset();
        m_clock.reset();
    }

    // The preview alone already picks the day and the index but shows no controls; full screen
    // adds the banner, the controls and a running hide timer.
    void enteringFullScreenShowsTheBannerOnTheProgrammeOnNow()
    {
        show(1, false);
        QVERIFY(m_overlay->stripShown());
        QVERIFY(!m_overlay->bannerShown());
        QCOMPARE(m_overlay->channelTimeline().programmes.size(), size_t(4));
        // Noon lies in the third programme, 11:00 to 13:00, so the index is 2, counted from 0.
        QCOMPARE(m_overlay->programmeIndex(), 2);
        QVERIFY(!m_overlay->controlsShown());
        show(1, true);
        QVERIFY(m_overlay->bannerShown());
        QVERIFY(m_overlay->controlsShown());
        QVERIFY(m_overlay->controlsForKeys());
        QVERIFY(m_overlay->hideTimerActive());
        ChannelBannerState &banner = *m_overlay->banner();
        QVERIFY(banner.started());
        QCOMPARE(banner.channelName(), QStringLiteral("Channel 2"));
        QCOMPARE(banner.programmeIndex(), 2);
        QVERIFY(banner.programmeLineShown());
        QCOMPARE(banner.programmeLine(), QStringLiteral("11:00 - 13:00  Midday 2"));
        QCOMPARE(banner.description(), QStringLiteral("Midday 2 in detail"));
        // One hour of two has passed: (12 - 11) / (13 - 11) = 0.5.
        QCOMPARE(banner.progress(), 0.5);
        // The texts are there at once, but the panel slides in by animation, so its place is
        // waited for.
        QTRY_COMPARE(banner.slide(), 1.0);
    }

    // Where the overlay stands (channel, programme, controls, details and their focused
    // button) and the key -> where it stands after, what was played, whether full screen was
    // left, whether a channel switch waits, and the handler's answer.
    void keyTable_data()
    {
        // The first five columns are the state that keyTable() sets up, then comes the key, and
        // the rest is what must hold after it.
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("controls");
        QTest::addColumn<bool>("details");
        QTest::addColumn<bool>("playFocused");
        QTest::addColumn<KeySlot>("key");
        QTest::addColumn<int>("expectedPosition");
        QTest::addColumn<int>("expectedIndex");
        QTest::addColumn<bool>("expectedControls");
        QTest::addColumn<bool>("expectedDetails");
        QTest::addColumn<QString>("expectedPlayed");
        QTest::addColumn<bool>("leftFullScreen");
        QTest::addColumn<bool>("switchWaits");
        QTest::addColumn<bool>("answer");
        const QString none;
        // Read as: position 2, index 2, controls shown; after Up the overlay stands on position 1,
        // still on the programme on air, and the switch is only waiting, not yet made.
        QTest::newRow("up: the channel before") << 2 << 2 << true << false << false << KeySlot::Up << 1 << 2 << true << false << none << false << true << true;
        // Starts with the controls hidden and still moves. Up and Down act at once, while Left,
        // Right and Select on hidden controls only show them.
        QTest::newRow("down: the channel after") << 2 << 2 << false << false << false << KeySlot::Down << 3 << 2 << true << false << none << false << true << true;
        // At either end of the list there is no wrap-around: the position stays, the controls
        // appear and no switch is left waiting.
        QTest::newRow("up on the first channel: only the controls") << 0 << 2 << false << false << false << KeySlot::Up << 0 << 2 << true << false << none << false << false << true;
        QTest::newRow("down on the last channel: only the controls") << 5 << 2 << false << false << false << KeySlot::Down << 5 << 2 << true << false << none << false << false << true;
        QTest::newRow("left, controls hidden: shows them") << 0 << 2 << false << false << false << KeySlot::Left << 0 << 2 << true << false << none << false << false << true;
        QTest::newRow("left: the programme before") << 0 << 2 << true << false << false << KeySlot::Left << 0 << 1 << true << false << none << false << false << true;
        QTest::newRow("right: the programme after") << 0 << 2 << true << false << false << KeySlot::Right << 0 << 3 << true << false << none << false << false << true;
        QTest::newRow("left on the first programme stays") << 0 << 0 << true << false << false << KeySlot::Left << 0 << 0 << true << false << none << false << false << true;
        QTest::newRow("right on the last programme stays") << 0 << 3 << true << false << false << KeySlot::Right << 0 << 3 << true << false << none << false << false << true;
        QTest::newRow("select on a past programme: the details") << 0 << 1 << true << false << false << KeySlot::Select << 0 << 1 << false << true << none << false << false << true;
        // Index 0 opens no details even on a channel with an archive, while index 1 in the row
        // above does.
        QTest::newRow("select on the day's first programme: hides the banner") << 0 << 0 << true << false << false << KeySlot::Select << 0 << 0 << false << false << none << false << false << true;
        QTest::newRow("select on now without archive: hides the banner") << 3 << 2 << true << false << false << KeySlot::Select << 3 << 2 << false << false << none << false << false << true;
        QTest::newRow("select on the past without archive: hides the banner") << 3 << 1 << true << false << false << KeySlot::Select << 3 << 1 << false << false << none << false << false << true;
        QTest::newRow("select, controls hidden: shows them") << 0 << 2 << false << false << false << KeySlot::Select << 0 << 2 << true << false << none << false << false << true;
        QTest::newRow("details: up does nothing") << 0 << 1 << false << true << false << KeySlot::Up << 0 << 1 << false << true << none << false << false << true;
        // The Left of the row's name is not in the key column: playFocused makes keyTable() press
        // it during the set-up. Only the Select is the key under test.
        QTest::newRow("details: left then select replays") << 0 << 1 << false << true << true << KeySlot::Select << 0 << 1 << false << false << QStringLiteral("Morning 1") << false << false << true;
        QTest::newRow("details: right then select only closes") << 0 << 1 << false << true << false << KeySlot::Select << 0 << 1 << false << false << none << false << false << true;
        // The one row that asks to leave full screen. With controls or details up, Back takes
        // those away first.
        QTest::newRow("back, controls hidden: leaves full screen") << 0 << 2 << false << false << false << KeySlot::Back << 0 << 2 << false << false << none << true << false << true;
        QTest::newRow("back, controls shown: hides them") << 0 << 2 << true << false << false << KeySlot::Back << 0 << 2 << false << false << none << false << false << true;
        QTest::newRow("back with the details: closes them") << 0 << 1 << false << true << false << KeySlot::Back << 0 << 1 << false << false << none << false << false << true;
        // Opening the menu also hides the controls, so their hide timer is not running behind it.
        QTest::newRow("long select: the option menu") << 0 << 2 << true << false << false << KeySlot::LongSelect << 0 << 2 << false << false << none << false << false << true;
    }
    void keyTable()
    {
        QFETCH(int, position);
        QFETCH(int, index);
        QFETCH(bool, controls);
        QFETCH(bool, details);
        QFETCH(bool, playFocused);
        QFETCH(KeySlot, key);
        QFETCH(int, expectedPosition);
        QFETCH(int, expectedIndex);
        QFETCH(bool, expectedControls);
        QFETCH(bool, expectedDetails);
        QFETCH(QString, expectedPlayed);
        QFETCH(bool, leftFullScreen);
        QFETCH(bool, switchWaits);
        QFETCH(bool, answer);

        // Brings the overlay into the row's starting state by keys alone. Full screen leaves the
        // controls shown, so a row with hidden controls needs the extra step below.
        openFullScreen(position);
        walkTo(index);
        if (details) {
            // Opens the details only on a past programme of a channel with an archive, after the
            // day's first; that is why the details rows all use position 0 and index 1. It also
            // hides the controls, so those rows have `controls` false.
            QVERIFY(press(m_overlay.get(), KeySlot::Select));
            QVERIFY(m_overlay->detailsOpen());
            // A side is always chosen, also in rows whose key does not depend on it: Left focuses
            // Play, Right focuses Close.
            QVERIFY(press(m_overlay.get(), playFocused ? KeySlot::Left : KeySlot::Right));
            QCOMPARE(m_overlay->playFocused(), playFocused);
            // The highlighted button follows at once.
            QCOMPARE(m_overlay->details()->focusedButton(),
                     playFocused ? ProgrammeDetailsState::Button::Play : ProgrammeDetailsState::Button::Close);
        } else if (!controls) {
            // Hides the controls without asking to leave full screen. The list is checked to be
            // empty here so that a request found at the end can only come from the row's own key.
            QCOMPARE(back(m_overlay.get()), BackAnswer::Stay);
            QVERIFY(m_fullScreenCalls.isEmpty());
        }
        QCOMPARE(m_overlay->controlsShown(), controls);

        QCOMPARE(press(m_overlay.get(), key), answer);
        QCOMPARE(m_overlay->channelPosition(), expectedPosition);
        QCOMPARE(m_overlay->programmeIndex(), expectedIndex);
        // The three go together in each row: hidden controls take no keys, and no timer may be
        // left running to hide them again.
        QCOMPARE(m_overlay->controlsShown(), expectedControls);
        QCOMPARE(m_overlay->controlsForKeys(), expectedControls);
        QCOMPARE(m_overlay->hideTimerActive(), expectedControls);
        QCOMPARE(m_overlay->detailsOpen(), expectedDetails);
        QCOMPARE(m_overlay->details()->visible(), expectedDetails);
        // An empty title in the table stands for "nothing was played", not for a programme without
        // a title.
        QCOMPARE(m_played, expectedPlayed.isEmpty() ? QStringList() : QStringList{expectedPlayed});
        QCOMPARE(m_fullScreenCalls.contains(qMakePair(false, false)), leftFullScreen);
        // The position changes with the key press itself, but the screen is asked to play the
        // channel only when this timer runs out.
        QCOMPARE(m_overlay->channelTimerActive(), switchWaits);
        QCOMPARE(OptionMenuController::instance().isOpen(), key == KeySlot::LongSelect);
        if (key == KeySlot::LongSelect)
            QCOMPARE(OptionMenuController::instance().title(), m_channels[size_t(position)]->name);
        // The banner shows the channel the overlay stands on.
        QCOMPARE(m_overlay->banner()->channelName(), m_channels[size_t(expectedPosition)]->name);
    }

    // Five quick steps down from position 0 end on position 5. The channels passed on the way must
    // never be asked for, as each press starts the wait anew.
    void fivePressesPlayOnlyTheFifthChannel()
    {
        openFullScreen(0);
        QElapsedTimer sinceLast;
        QStringList names;
        for (int i = 0; i < 5; ++i) {
            // Started before the press, so a pause of this test after it cannot make the switch look early.
            sinceLast.start();
            QVERIFY(press(m_overlay.get(), KeySlot::Down));
            names << m_overlay->banner()->channelName();
            // The banner moves through the channels' days at once.
            QCOMPARE(m_overlay->channelTimeline().programmes.at(2).title, QStringLiteral("Midday %1").arg(i + 2));
        }
        QCOMPARE(names, (QStringList{"Channel 2", "Channel 3", "Channel 4", "Channel 5", "Channel 6"}));
        QVERIFY(m_switches.isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(m_switches, QList<int>{5}, 5000);
        // Measured from the fifth press, since the clock restarts in each round. A wait that
        // counted from an earlier press would end too soon and fail here.
        QVERIFY(sinceLast.elapsed() >= 590);
        // The screen plays the channel: the preview gives its place again, which changes nothing.
        show(5, true);
        QCOMPARE(m_overlay->channelPosition(), 5);
        QTest::qWait(800);   // does not happen: past the switch delay, no second switch
        QCOMPARE(m_switches, QList<int>{5});
    }

    void everyKeyRestartsTheHideTimer()
    {
        openFullScreen(0);
        QElapsedTimer sinceLast;
        // Below 3000 ms before the key and above 3500 ms after it can hold together only if the
        // key restarted the countdown.
        for (int i = 0; i < 3; ++i) {
            // The timer runs down a while, the controls still shown, before the next key.
            QTRY_VERIFY(m_overlay->hideTimerRemainingMs() < 3000);
            QVERIFY(m_overlay->controlsShown());
            // Left on the first programme moves nothing but still restarts the timer.
            QVERIFY(press(m_overlay.get(), i == 0 ? KeySlot::Right : KeySlot::Left));
            sinceLast.start();
            QVERIFY(m_overlay->hideTimerRemainingMs() > 3500);
        }
        // A click on one of the banner's own arrows is a programme step too.
        QTRY_VERIFY(m_overlay->hideTimerRemainingMs() < 3000);
        QVERIFY(m_overlay->controlsShown());
        // Called on the banner itself, not through a key, so this checks that the overlay hears of
        // a step made there.
        m_overlay->banner()->stepProgramme(1);
        QVERIFY(m_overlay->hideTimerRemainingMs() > 3500);
        m_overlay->pointerMoved(10, 10);
        // Started just after the move, so the time measured is slightly shorter than the timer's
        // own; the lower bound of 3900 ms leaves room for that.
        sinceLast.start();
        QVERIFY(m_overlay->hideTimerRemainingMs() > 3900);
        // The limit is well above the remaining time checked before, so a slow machine does not
        // fail the test.
        QTRY_VERIFY_WITH_TIMEOUT(!m_overlay->controlsShown(), 8000);
        QVERIFY(sinceLast.elapsed() >= 3900);
        QVERIFY(!m_overlay->controlsForKeys());
        QVERIFY(!m_overlay->banner()->shown());
        // The pointer standing still over a redrawn scene does not bring them back.
        m_overlay->pointerMoved(10, 10);
        QVERIFY(!m_overlay->controlsShown());
        // One pixel is enough: what counts is that the position differs from the last one the
        // overlay was told.
        m_overlay->pointerMoved(11, 10);
        QVERIFY(m_overlay->controlsShown());
        // Leaving hides the controls at once, without waiting for the timer.
        m_overlay->pointerLeft();
        QVERIFY(!m_overlay->controlsShown());
        // A press of a pointer that rests (where an arrow was) shows them again.
        m_overlay->pointerPressed();
        QVERIFY(m_overlay->controlsShown());
        QVERIFY(m_overlay->hideTimerRemainingMs() > 3900);
    }

    void noProgrammeNowLeavesTheIndexOutside()
    {
        // 11:00 to 13:00 is missing for the first channel: the day's gap gets a placeholder, so
        // take a moment in a short gap between two programmes instead.
        m_timeline = std::make_shared<EpgTimeline>(initEpgTimeline(
            {programme(QStringLiteral("e1"), 0, 12, QStringLiteral("Before")),
             [] { EpgProgramme p = programme(QStringLiteral("e1"), 12, 24, QStringLiteral("After"));
                  // Moves the start to 12:05. "Before" ends at 12:00, so with the clock at 12:02
                  // neither programme is running.
                  p.start = p.start.addSecs(5 * 60);
                  return p; }()}));
        // The index is picked when the channel is shown, so the clock has to be moved first.
        m_clock->setNow(noon.addSecs(2 * 60));
        openFullScreen(0);
        // -1 stands before the first programme: Left has nowhere to go and stays, Right steps to
        // 0, which is "Before".
        QCOMPARE(m_overlay->programmeIndex(), -1);
        QVERIFY(!m_overlay->banner()->programmeLineShown());
        QVERIFY(press(m_overlay.get(), KeySlot::Left));
        QCOMPARE(m_overlay->programmeIndex(), -1);
        QVERIFY(press(m_overlay.get(), KeySlot::Right));
        QCOMPARE(m_overlay->programmeIndex(), 0);
        // The banner follows the index but draws a programme only once it is shown again.
        QCOMPARE(m_overlay->banner()->programmeIndex(), 0);
        QVERIFY(!m_overlay->banner()->programmeLineShown());
        QVERIFY(!m_overlay->banner()->nextArrowShown());
    }

    void aChannelOutsideTheListDrawsNothing()
    {
        show(0, false);
        // A copy that matches no entry of the list, neither as a pointer nor by its stream id of
        // 99. Being passed as `selected`, it is used instead of position 0.
        auto unlisted = std::make_shared<Channel>(*m_channels[0]);
        unlisted->stream_id = 99;
        show(0, true, std::nullopt, unlisted);
        QVERIFY(!m_overlay->bannerShown());
        QVERIFY(!m_overlay->stripShown());
        // The key is still answered with true, although there is no channel to open a menu for.
        QVERIFY(press(m_overlay.get(), KeySlot::LongSelect));
        QVERIFY(!OptionMenuController::instance().isOpen());
    }

    void optionMenuEntries()
    {
        // One audio and one video option leave nothing to choose, so the menu has no entry for
        // them. The two subtitle options do give an entry.
        m_player->audioTracks()->setOptions({TrackOption{QStringLiteral("1"), QStringLiteral("English"), QStringLiteral("eng")}});
        m_player->subtitleTracks()->setOptions(
            {TrackOption{QStringLiteral("no"), {}, {}}, TrackOption{QStringLiteral("1"), {}, QStringLiteral("deu")}});
        m_player->videoTracks()->setOptions({TrackOption{QStringLiteral("1"), {}, {}}});
        show(0, false);
        OptionMenuController &menu = OptionMenuController::instance();
        m_overlay->openMenu();
        QCOMPARE(menu.title(), QStringLiteral("Channel 1"));
        QCOMPARE(menu.labels(), (QStringList{"Add to favorites", "Select subtitle track", "Resize video", "Back"}));
        // The same controller then holds the track list, so `menu` can be read on. The option with
        // the id "no" appears as "Track disabled", and the one without a name is labelled by its
        // number and language.
        menu.tapEntry(1);
        QCOMPARE(menu.title(), QStringLiteral("Select subtitle track"));
        QCOMPARE(menu.labels(), (QStringList{"Track disabled", "Track 1 - Language: deu", "Back"}));
        menu.close();

        // In full screen it can leave full screen, closing the details first.
        show(0, true);
        // Index 1 is the finished Morning programme, which Select opens as details; on index 2 the
        // menu would be tested without them.
        walkTo(1);
        QVERIFY(press(m_overlay.get(), KeySlot::Select));
        QVERIFY(m_overlay->detailsOpen());
        QVERIFY(press(m_overlay.get(), KeySlot::LongSelect));
        // The first two entries are those checked above, so "Exit fullscreen" is entry 3, the
        // number tapped next.
        QCOMPARE(menu.labels().mid(2), (QStringList{"Resize video", "Exit fullscreen", "Back"}));
        menu.tapEntry(3);
        QVERIFY(!m_overlay->detailsOpen());
        QVERIFY(!m_overlay->controlsShown());
        QVERIFY(!m_fullScreenCalls.isEmpty());
        QCOMPARE(m_fullScreenCalls.last(), qMakePair(false, false));
    }

    // The Favorites category hidden by the viewer is still the one the favourite goes to.
    void favouriteWithFavoritesHidden()
    {
        // Hidden in both places: the flag on the category and the list of hidden categories in the
        // viewer's preferences.
        m_wholeCategories.front()->hidden = true;
        m_playlist->preferences.forType(ContentType::channels).hc = {kFavouritesCategoryId};
        show(0, false);
        OptionMenuController &menu = OptionMenuController::instance();
        const ChannelPtr channel = m_channels[0];
        QList<qint64> redrawn;
        QObject::connect(m_overlay.get(), &LiveChannelOverlayState::favouriteChanged,
                         [&redrawn](const ChannelPtr &c) { redrawn << c->stream_id; });

        m_overlay->openMenu();
        QCOMPARE(menu.labels().front(), QStringLiteral("Add to favorites"));
        // The tap only starts the work, which goes on asynchronously, so the mark is waited for.
        menu.tapEntry(0);
        // One read serves the rest of the work too, because the playlist keeps the categories; a
        // second count here would mean they were fetched again.
        QTRY_VERIFY(channel->favorite);
        // The whole list, the hidden Favorites with it, read once.
        QCOMPARE(m_categoryReads, 1);
        const ContentPreferences &preferences = m_playlist->preferences.forType(ContentType::channels);
        // The favourites are kept as stream ids, and the first channel's is 1. `preferences` is a
        // reference, so the checks after the removal see the updated list.
        QCOMPARE(preferences.fs, std::vector<qint64>{1});
        QCOMPARE(m_wholeCategories.front()->counter, 1);
        // The row is redrawn once the store holds the mark.
        QTRY_COMPARE(redrawn, QList<qint64>{1});

        // The menu is opened again because its labels are made for the channel's state at that
        // moment.
        m_overlay->openMenu();
        QCOMPARE(menu.labels().front(), QStringLiteral("Remove from favorites"));
        menu.tapEntry(0);
        QTRY_VERIFY(!channel->favorite);
        QVERIFY(preferences.fs.empty());
        QCOMPARE(m_wholeCategories.front()->counter, 0);
        // The list keeps the entry from adding, so the removal makes it the same id twice.
        QTRY_COMPARE(redrawn, (QList<qint64>{1, 1}));

        // A playlist without any Favorites category: the entry changes nothing.
        m_wholeCategories.erase(m_wholeCategories.begin());
        // Without this the playlist would still offer the old list with Favorites in it, and the
        // erase above would have no effect.
        m_playlist->channelCategories.reset();   // read again
        // Awaited directly instead of through the menu: nothing is meant to change, so there would
        // be no change to wait for.
        awaitTask(m_overlay->toggleLiveFavourite(channel));
        QVERIFY(!channel->favorite);
        QVERIFY(preferences.fs.empty());
    }

    void playingAProgrammeMovesTheIndexToIt()
    {
        openFullScreen(0);
        // The programme is built anew and has no description, so it has to be found in the day by
        // its data, not as the same object. Morning is index 1.
        show(0, true, programme(QStringLiteral("e1"), 9, 11, QStringLiteral("Morning 1")));
        QCOMPARE(m_overlay->programmeIndex(), 1);
        QCOMPARE(m_overlay->banner()->programmeIndex(), 1);
    }

    void afterAReplayTheNextChannelShowsTheProgrammeOnAir()
    {
        openFullScreen(0);
        const EpgProgramme replayed = programme(QStringLiteral("e1"), 9, 11, QStringLiteral("Morning 1"));
        // The replay moves the index from 2 to 1, so a wrong carry-over to the next channel would
        // show up as index 1.
        show(0, true, replayed);
        QCOMPARE(m_overlay->banner()->programmeIndex(), 1);
        // Down: the banner shows the next channel before the stream follows it, with its
        // programme on air, not the replay's place in the day.
        QVERIFY(press(m_overlay.get(), KeySlot::Down));
        QCOMPARE(m_overlay->banner()->channelName(), QStringLiteral("Channel 2"));
        // "Midday 2" at index 2, although the session still names the first channel and its
        // replay.
        QCOMPARE(m_overlay->programmeIndex(), 2);
        QCOMPARE(m_overlay->banner()->programmeLine(), QStringLiteral("11:00 - 13:00  Midday 2"));
        // The screen plays it live: still the programme on air.
        QTRY_COMPARE_WITH_TIMEOUT(m_switches, QList<int>{1}, 5000);
        show(1, true);
        QCOMPARE(m_overlay->programmeIndex(), 2);
        // Back on the replayed channel's day, the replay's place; the live stream shows the on-air one.
        show(0, true, replayed);
        QCOMPARE(m_overlay->programmeIndex(), 1);
        show(0, true);
        QCOMPARE(m_overlay->programmeIndex(), 2);
    }

    // What the overlay shows the banner: the channel at `position` with its day, at `index`,
    // the controls shown or not.
    void showBanner(ChannelBannerState &banner, bool start, int position, int index, bool shown)
    {
        const ChannelPtr channel = m_channels[size_t(position)];
        // Builds the channel's day afresh for each call, since the list is moved into the banner
        // below.
        EpgProgrammeList day = buildChannelTimeline(*m_timeline, true, channel->epg_channel_id, 0).programmes;
        // start() is for the first call on a new banner; later states go through update().
        if (start)
            banner.start(shown, index, channel, std::move(day));
        else
            banner.update(shown, index, channel, std::move(day));
    }

    // The slide is one animation: turning back midway runs back from where the panel is.
    void bannerSlideTurnsBackFromWhereItIs()
    {
        // The banner reads the session, so full screen is set before it is built. This banner is
        // separate from the one m_overlay owns.
        m_session->setFullScreen(true);
        ChannelBannerState banner(*m_session);
        QList<double> runs;
        connect(&banner, &ChannelBannerState::slideChanged, this, [&] { runs << banner.slideRun(); });
        // Starts the slide in. The wait below lets it get past 0.3 so that there is a way back to
        // watch.
        showBanner(banner, true, 0, 2, true);
        QVERIFY(banner.sliding());
        QTRY_VERIFY(banner.slideRun() > 0.3);
        showBanner(banner, false, 0, 2, false);
        // Read right after the turn, so it is the height from which the way back must start.
        const double turnedAt = banner.slideRun();
        QVERIFY(turnedAt < 1.0);
        QVERIFY(banner.sliding());
        // Drops the rising values of the slide in; only the way back is judged.
        runs.clear();
        QTRY_COMPARE(banner.slideRun(), 0.0);
        // More than one step shows that the panel slides back and does not jump to 0.
        QVERIFY(runs.size() > 1);
        double last = turnedAt;
        for (double run : runs) {
            // Values may only fall from turnedAt on. A second animation starting from 1.0 would
            // give a value above it.
            QVERIFY(run <= last);
            last = run;
        }
        QCOMPARE(banner.slide(), 0.0);
        // Shown again: in from the bottom, to its place; shown twice changes nothing more.
        showBanner(banner, false, 0, 1, true);
        showBanner(banner, false, 0, 1, true);
        QCOMPARE(banner.programmeIndex(), 1);
        QTRY_COMPARE(banner.slide(), 1.0);
        QVERIFY(!banner.sliding());
        // After end() the banner no longer follows announcements, so the 3 is ignored and the
        // index stays 1.
        banner.end();
        QVERIFY(!banner.following());
        banner.followAnnouncement(3);
        QCOMPARE(banner.programmeIndex(), 1);
    }

    void bannerArrowsMoveOnlyTheirOwnIndex()
    {
        m_session->setFullScreen(true);
        ChannelBannerState banner(*m_session);
        showBanner(banner, true, 0, 0, true);
        QVERIFY(banner.programmeLineShown());
        QVERIFY(banner.previousArrowShown());
        // From 0 to -1, before the first programme: the text and the previous arrow go, but the
        // next arrow stays as the way back.
        banner.stepProgramme(-1);
        QCOMPARE(banner.programmeIndex(), -1);
        QVERIFY(!banner.programmeLineShown());
        QVERIFY(!banner.previousArrowShown());
        QVERIFY(banner.nextArrowShown());
        banner.stepProgramme(1);
        QCOMPARE(banner.programmeLine(), QStringLiteral("00:00 - 09:00  Night 1"));
        // Past the last programme: nothing, and no arrows, until the overlay announces an index.
        banner.followAnnouncement(3);
        banner.stepProgramme(1);
        QVERIFY(!banner.programmeLineShown());
        QVERIFY(!banner.previousArrowShown());
        QVERIFY(!banner.nextArrowShown());
        banner.followAnnouncement(2);
        QCOMPARE(banner.programmeLine(), QStringLiteral("11:00 - 13:00  Midday 1"));
    }

    // On a channel with a two-day archive the programme on now and the earlier ones are marked.
    void bannerClockMark_data()
    {
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("marked");
        // Position 0 has two archive days, position 3 has none. At noon index 0 is over, 1 is
        // over, 2 is running and 3 is still to come.
        QTest::newRow("archive: earlier today") << 0 << 0 << true;
        QTest::newRow("archive: on now") << 0 << 2 << true;
        QTest::newRow("archive: later") << 0 << 3 << false;
        QTest::newRow("no archive: on now") << 3 << 2 << false;
        QTest::newRow("no archive: earlier") << 3 << 1 << false;
    }
    void bannerClockMark()
    {
        QFETCH(int, position);
        QFETCH(int, index);
        QFETCH(bool, marked);
        m_session->setFullScreen(true);
        ChannelBannerState banner(*m_session);
        showBanner(banner, true, position, index, true);
        QVERIFY(banner.programmeLineShown());
        QCOMPARE(banner.catchupMark(), marked);
    }

    // The live TV screen in full screen: its keys reach the overlay, a channel switch plays the
    // channel, a replay plays the archive, and Escape twice comes back to the columns.
    void theScreenInFullScreen()
    {
        LoadedPlaylists playlists;
        playlists.replace({m_playlist});
        auto category = std::make_shared<Category>();
        // The same number that makeChannels() passes to its channels.
        category->category_id = 10;
        category->category_name = QStringLiteral("News");
        category->counter = 6;
        livetvtest::MemoryCatalogue catalogue(m_store->store(), {category}, m_channels);
        // The screen takes its programmes from the store and not from m_timeline, so they are
        // saved before the playlist is opened.
        awaitTask(m_store->store().saveEpgProgrammes(m_timeline->programmes));
        PageKeys keys;
        ScreenContext context;
        context.keys = &keys;
        context.playlists = &playlists;
        context.store = &catalogue;
        {
            // The context points to the keys, playlists and catalogue above, so these must outlive
            // the state; the block ends it before them.
            LiveTvScreenState state(context);
            // Replaces the real window operation with one that does nothing, so the test needs no
            // window, while windowFullScreen() can still be checked.
            state.preview()->setWindowFullScreenOperation([](bool) {});
            state.start();
            awaitTask(state.openPlaylist());
            // The category's programmes are read from the store.
            QTRY_COMPARE(state.categoryTimeline()->programmes.size(), m_timeline->programmes.size());
            state.tapChannel(m_channels[0]);
            // The second tap falls on the channel already chosen; after it the screen is in full
            // screen.
            state.tapChannel(m_channels[0]);
            QVERIFY(state.fullScreen());
            // The screen's own overlay, not m_overlay: the signal lists of this class stay out of
            // this test, and the screen itself carries out the requests.
            LiveChannelOverlayState &overlay = *state.preview()->overlay();
            QTRY_VERIFY(overlay.bannerShown());
            QVERIFY(overlay.controlsShown());
            QCOMPARE(overlay.banner()->programmeLine(), QStringLiteral("11:00 - 13:00  Midday 1"));

            QVERIFY(QCoro::waitFor(keys.send(KeySlot::Down)));
            QCOMPARE(overlay.banner()->channelName(), QStringLiteral("Channel 2"));
            // The banner is ahead of the stream: it names the second channel while the first is
            // still selected, until the switch delay is over.
            QCOMPARE(state.selectedChannel(), m_channels[0]);
            QTRY_COMPARE_WITH_TIMEOUT(state.selectedChannel(), m_channels[1], 5000);
            QVERIFY(state.streamAddress()->endsWith(QStringLiteral("/2.ts")));
            QCOMPARE(overlay.channelPosition(), 1);

            // Replay the morning: left, Enter opens the details, left focuses Replay, Enter plays.
            QVERIFY(QCoro::waitFor(keys.send(KeySlot::Left)));
            QVERIFY(QCoro::waitFor(keys.send(KeySlot::Select)));
            QVERIFY(overlay.detailsOpen());
            QVERIFY(QCoro::waitFor(keys.send(KeySlot::Left)));
            QVERIFY(QCoro::waitFor(keys.send(KeySlot::Select)));
            QVERIFY(!overlay.detailsOpen());
            QVERIFY(state.playingProgramme());
            QCOMPARE(state.playingProgramme()->title, QStringLiteral("Morning 2"));
            // A replay uses another kind of address than the live stream, whose address ended in
            // /2.ts.
            QVERIFY(state.streamAddress()->contains(QStringLiteral("/timeshift/")));
            QCOMPARE(overlay.programmeIndex(), 1);

            // Escape shows nothing more to hide: full screen ends; with the banner up it hides first.
            QVERIFY(QCoro::waitFor(keys.send(KeySlot::Select)));
            QVERIFY(overlay.controlsShown());
            QCOMPARE(QCoro::waitFor(keys.back()), BackAnswer::Stay);
            QVERIFY(state.fullScreen());
            QVERIFY(!overlay.controlsShown());
            // Both answers are Stay, also when full screen ends: Back is used up by the screen and
            // does not leave the page.
            QCOMPARE(QCoro::waitFor(keys.back()), BackAnswer::Stay);
            QVERIFY(!state.fullScreen());
            QCOMPARE(state.focusColumn(), LiveColumn::ChannelList);
            QVERIFY(overlay.stripShown());

            // "Exit fullscreen" of the live options leaves full screen and the window's too.
            state.preview()->switchPreviewFullScreen(true, true);
            QVERIFY(state.fullScreen());
            QVERIFY(state.preview()->windowFullScreen());
            QVERIFY(QCoro::waitFor(keys.send(KeySlot::LongSelect)));
            OptionMenuController &menu = OptionMenuController::instance();
            // Looked up by its label, since the entry's place depends on which track entries come
            // before it.
            const int exit = int(menu.labels().indexOf(QStringLiteral("Exit fullscreen")));
            QVERIFY(exit >= 0);
            menu.tapEntry(exit);
            QVERIFY(!state.fullScreen());
            QVERIFY(!state.preview()->windowFullScreen());
        }
    }
};

// Enters the class in the test registry. The moc file is included below because the Q_OBJECT class
// is defined in a source file, not in a header.
TARNOVELLE_TEST(LiveChannelOverlayTest)
#include "tst_live_channel_overlay.moc"
