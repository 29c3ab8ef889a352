/*
 * Drives the live TV channel list and the programme details with keys, session changes and a fixed
 * clock, and checks rows, signals and texts. The panel tests go through panel(), which fills a
 * LiveSession, builds the state on it and points the shared PageKeys at that state; input then
 * arrives by press() or by setters of the session, and the outcome is read from the current index,
 * signal spies and the model's roles. The tests of programme times build ChannelListModel or
 * ProgrammeDetailsState directly, under a fake clock at noon in Berlin. The key receiver and the
 * global settings outlive a single test, so init() resets both before each one.
 */
#include "support/test_registry.h"

#include "catalog/epg_timeline.h"
#include "catalog/settings.h"
#include "livetv/channel_list_panel_state.h"
#include "livetv/programme_details_state.h"
#include "support/fake_clock.h"
#include "support/property_changes.h"
#include "support/sample_records.h"

#include <QCoroTask>
#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

using namespace tarnovelle;
using testsupport::programme;

namespace {

QTimeZone berlin() { return QTimeZone("Europe/Berlin"); }
// Programme times are given as offsets from this moment, so -1800 s reads as 11:30 in the expected
// texts. The date lies before the change to summer time, and the offsets used here, from five days
// back to a few hours ahead, cross no clock change.
const QDateTime noon(QDate(2024, 3, 5), QTime(12, 0), QTimeZone("Europe/Berlin"));

// Numbers start at 1 while indexes start at 0: channels[2] is "Channel 3" with the EPG id "e3".
// Each call makes new Channel objects, so a test may change a field of one without touching
// another list.
std::vector<ChannelPtr> makeChannels(int count, qint64 category = 10)
{
    std::vector<ChannelPtr> list;
    for (int i = 1; i <= count; ++i)
        list.push_back(std::make_shared<Channel>("L", i, QStringLiteral("Channel %1").arg(i), QString(), std::nullopt,
                                                 category, std::nullopt, i, QStringLiteral("e%1").arg(i)));
    return list;
}

// Waits until the key's coroutine has finished, so the next line of a test can check its effect.
// The result tells whether the key was taken, which is also true for keys that change nothing.
bool press(PageKeys &keys, KeySlot slot, int step = 1) { return QCoro::waitFor(keys.send(slot, step)); }

// The rows a list of dataChanged signals touched, as "first-last".
QStringList touched(const QSignalSpy &spy)
{
    QStringList rows;
    // The first two arguments of dataChanged are the top left and bottom right index. One signal
    // over two rows gives "3-4", two signals give "3-3" and "4-4", so the tests can tell these
    // apart.
    for (const QList<QVariant> &signal : spy)
        rows << QStringLiteral("%1-%2").arg(signal[0].toModelIndex().row()).arg(signal[1].toModelIndex().row());
    return rows;
}

} // namespace

// The channel list: keys, wrap-around, scroll requests, rows that change; the programme details.
class ChannelListPanelTest : public QObject {
    Q_OBJECT
private:
    PageKeys m_keys;
    // Held by the fixture because the panel is built on a reference to it and tests go on changing
    // it afterwards. Each call of panel() replaces it, so a panel from an earlier call must be
    // gone by then.
    std::unique_ptr<LiveSession> m_session;

    // The channels and the selection go into the session before the panel exists, so a test begins
    // with a list that already stands. Without a selected channel the current row is 0. The caller
    // owns the returned state, and the keys are sent to it until the next setReceiver().
    std::unique_ptr<ChannelListPanelState> panel(std::vector<ChannelPtr> channels, ChannelPtr selected = nullptr)
    {
        m_session = std::make_unique<LiveSession>();
        m_session->setChannels(std::move(channels));
        m_session->setSelectedChannel(std::move(selected), {});
        auto state = std::make_unique<ChannelListPanelState>(*m_session);
        state->start();
        m_keys.setReceiver(state.get());
        state->setViewAttached(true);
        return state;
    }

private Q_SLOTS:
    void init()
    {
        // The panel of the test before was destroyed when that test returned, so the keys must no
        // longer point at it.
        m_keys.setReceiver(nullptr);
        globalSettings() = Settings{};
    }

    void keysWrapOnSinglePressesAndStopWhenHeld_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("slot");   // 0 up, 1 down
        QTest::addColumn<int>("step");
        QTest::addColumn<int>("expected");
        QTest::addColumn<bool>("repeat");   // a repeat of a held key, whatever its step
        // Row 4 is the last of five: a single press moves on to row 0, while the same key as a
        // repeat stays on 4.
        QTest::newRow("down on the last wraps") << 5 << 4 << 1 << 1 << 0 << false;
        QTest::newRow("held down stops at the last") << 5 << 4 << 1 << 2 << 4 << true;
        // A held key starts with step 1 too, so the step alone cannot tell it from a single press;
        // the repeat flag decides whether the list wraps.
        QTest::newRow("held down, first seconds (step 1), stops at the last") << 5 << 4 << 1 << 1 << 4 << true;
        QTest::newRow("up on the first wraps") << 5 << 0 << 0 << 1 << 4 << false;
        QTest::newRow("held up stops at the first") << 5 << 0 << 0 << 8 << 0 << true;
        QTest::newRow("held up, first seconds (step 1), stops at the first") << 5 << 0 << 0 << 1 << 0 << true;
        // From row 2 with step 3 the list goes to row 3, not 5: the step does not count rows, it
        // only shortens the scroll.
        QTest::newRow("held down in the middle") << 5 << 2 << 1 << 3 << 3 << true;
        // With no rows the index stays 0 and the key still counts as taken.
        QTest::newRow("empty list") << 0 << 0 << 1 << 1 << 0 << false;
    }
    void keysWrapOnSinglePressesAndStopWhenHeld()
    {
        QFETCH(int, count);
        QFETCH(int, start);
        QFETCH(int, slot);
        QFETCH(int, step);
        QFETCH(int, expected);
        QFETCH(bool, repeat);
        const std::vector<ChannelPtr> channels = makeChannels(count);
        // An empty list has no element to select, so the index is used only when there are
        // channels.
        auto state = panel(channels, count ? channels[size_t(start)] : nullptr);
        QCOMPARE(state->currentIndex(), start);
        // Needs a name: it has to live through the press below, and an unnamed temporary would be
        // gone before the key is sent.
        const RepeatedKey held(repeat);
        QVERIFY(press(m_keys, slot ? KeySlot::Down : KeySlot::Up, step));
        QCOMPARE(state->currentIndex(), expected);
    }

    void scrollsWithTheStepsDurationAndAlignment_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("step");
        QTest::addColumn<int>("durationMs");
        QTest::addColumn<qreal>("alignment");
        // The duration is 350 ms divided by the step, rounded down: 350 / 3 gives 116 and 350 / 8
        // gives 43. The alignment changes between six and seven channels, so both sides of that
        // limit have a row here.
        QTest::newRow("6 channels: the row at the top") << 6 << 1 << 350 << 0.0;
        QTest::newRow("7 channels: at 40 %") << 7 << 1 << 350 << 0.4;
        QTest::newRow("held, step 2") << 20 << 2 << 175 << 0.4;
        QTest::newRow("held, step 3") << 20 << 3 << 116 << 0.4;
        QTest::newRow("held, step 8") << 20 << 8 << 43 << 0.4;
    }
    void scrollsWithTheStepsDurationAndAlignment()
    {
        QFETCH(int, count);
        QFETCH(int, step);
        QFETCH(int, durationMs);
        QFETCH(qreal, alignment);
        // Nothing is selected, so the list starts on row 0 and one Down asks for row 1, whatever
        // the step.
        auto state = panel(makeChannels(count));
        QSignalSpy scrolls(state.get(), &ChannelListPanelState::scrollRequested);
        QVERIFY(press(m_keys, KeySlot::Down, step));
        // One key press asks for exactly one scroll; a second request would start another movement
        // over the first.
        QCOMPARE(scrolls.size(), 1);
        QCOMPARE(scrolls[0][0].toInt(), 1);
        QCOMPARE(scrolls[0][1].toInt(), durationMs);
        QCOMPARE(scrolls[0][2].toReal(), alignment);
    }

    void moveRepaintsTwoRows()
    {
        auto state = panel(makeChannels(10));
        ChannelListModel *model = state->model();
        // Moves to row 3 before the spies exist, so that they record a single move between two
        // rows in the middle of the list.
        QVERIFY(press(m_keys, KeySlot::Down));
        QVERIFY(press(m_keys, KeySlot::Down));
        QVERIFY(press(m_keys, KeySlot::Down));
        QCOMPARE(state->currentIndex(), 3);
        QSignalSpy changes(model, &QAbstractItemModel::dataChanged);
        QSignalSpy resets(model, &QAbstractItemModel::modelReset);
        QVERIFY(press(m_keys, KeySlot::Down));
        // The row left is announced first, then the row entered, each by a signal of its own.
        QCOMPARE(touched(changes), (QStringList{"3-3", "4-4"}));
        // Naming the one changed role lets the view leave the other values of the row alone.
        QCOMPARE(changes[0][2].value<QList<int>>(), QList<int>{ChannelListModel::CurrentRole});
        // A reset would make the view drop and rebuild its rows for a mere move of the cursor.
        QVERIFY(resets.isEmpty());
        QVERIFY(!model->data(model->index(3), ChannelListModel::CurrentRole).toBool());
        QVERIFY(model->data(model->index(4), ChannelListModel::CurrentRole).toBool());
    }

    void selectAndMenuReportTheCurrentChannel()
    {
        std::vector<ChannelPtr> chosen;
        std::vector<ChannelPtr> menus;
        {
            // The inner scope ends this panel before the next call of panel() replaces the session
            // under it.
            auto empty = panel({});
            QObject::connect(empty.get(), &ChannelListPanelState::channelChosen, [&](ChannelPtr c) { chosen.push_back(c); });
            QObject::connect(empty.get(), &ChannelListPanelState::menuRequested, [&](ChannelPtr c) { menus.push_back(c); });
            QVERIFY(empty->empty());
            // Both keys are taken on an empty list, yet neither signal comes, so receivers are not
            // handed a channel that does not exist.
            QVERIFY(press(m_keys, KeySlot::Select));
            QVERIFY(press(m_keys, KeySlot::LongSelect));
            QVERIFY(chosen.empty() && menus.empty());
        }
        const std::vector<ChannelPtr> channels = makeChannels(3);
        auto state = panel(channels);
        QObject::connect(state.get(), &ChannelListPanelState::channelChosen, [&](ChannelPtr c) { chosen.push_back(c); });
        QObject::connect(state.get(), &ChannelListPanelState::menuRequested, [&](ChannelPtr c) { menus.push_back(c); });
        QVERIFY(press(m_keys, KeySlot::Down));
        QVERIFY(press(m_keys, KeySlot::Select));
        QVERIFY(press(m_keys, KeySlot::LongSelect));
        // Exactly one entry in each list: a long press opens the menu without also choosing the
        // channel, and a short one does not open the menu.
        QCOMPARE(chosen, std::vector<ChannelPtr>{channels[1]});
        QCOMPARE(menus, std::vector<ChannelPtr>{channels[1]});
        // A tap does in one go what moving and selecting do by key: row 2 becomes current and its
        // channel is chosen.
        state->tapRow(2);
        QCOMPARE(state->currentIndex(), 2);
        QCOMPARE(chosen.back(), channels[2]);
        // Left, right and back do nothing but are taken.
        QVERIFY(press(m_keys, KeySlot::Left));
        QVERIFY(press(m_keys, KeySlot::Back));
        QCOMPARE(state->currentIndex(), 2);
    }

    void newListsJumpToThePlayingChannel()
    {
        const std::vector<ChannelPtr> first = makeChannels(8, 10);
        auto state = panel(first, first[0]);
        // The scrolls at once: the row and its alignment.
        QList<std::pair<int, qreal>> jumps;
        QObject::connect(state.get(), &ChannelListPanelState::scrollRequested, state.get(),
                         [&jumps](int row, int durationMs, qreal alignment) {
                             // Moves by key are animated (350 ms at step 1) and are left out here;
                             // a duration of 0 marks a jump.
                             if (durationMs == 0)
                                 jumps.append({row, alignment});
                         });

        // Another category with another count: the playing channel's place, a jump later.
        std::vector<ChannelPtr> second = makeChannels(12, 20);
        // The selection comes before the list, so the playing channel is already known when the
        // new list arrives and the current row can be set to 5 at once.
        m_session->setSelectedChannel(second[5], {});
        m_session->setChannels(second);
        QCOMPARE(state->currentIndex(), 5);
        // The index has moved, but the scroll waits for the jump's delay, so nothing may have been
        // asked for yet.
        QVERIFY(jumps.isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(jumps.size(), 1, 2000);
        QCOMPARE(jumps[0].first, 5);
        QCOMPARE(jumps[0].second, 0.0);

        // The same count and first category (the same channels seen another way): no move.
        QVERIFY(press(m_keys, KeySlot::Down));
        QSignalSpy resets(state->model(), &QAbstractItemModel::modelReset);
        std::vector<ChannelPtr> reordered(second.rbegin(), second.rend());
        m_session->setChannels(reordered);
        QCOMPARE(state->currentIndex(), 6);
        QVERIFY(resets.isEmpty());
        QTest::qWait(ChannelListPanelState::jumpDelayMs + 200);   // does not happen: past the jump's delay, still no jump
        QCOMPARE(jumps.size(), 1);

        // A channel change in full screen leaves the list on that channel.
        m_session->setFullScreen(true);
        // Entry 9 of the reversed list. In full screen both the index and the jump follow within
        // the call, with no delay to wait for, and the row is aligned at 40 % instead of at the
        // top.
        m_session->setSelectedChannel(reordered[9], {});
        QCOMPARE(state->currentIndex(), 9);
        QCOMPARE(jumps.size(), 2);
        QCOMPARE(jumps[1].second, 0.4);
    }

    void playingRowFollowsTheFocus()
    {
        const std::vector<ChannelPtr> channels = makeChannels(4);
        auto state = panel(channels, channels[2]);
        ChannelListModel *model = state->model();
        QSignalSpy focus(state.get(), &ChannelListPanelState::listFocusedChanged);
        QSignalSpy empty(state.get(), &ChannelListPanelState::emptyChanged);
        // The session already holds this list and this selection; they are set again to show that
        // repeated values raise no signal.
        m_session->setChannels(channels);
        m_session->setSelectedChannel(channels[2], {});
        m_session->setFocusColumn(LiveColumn::ChannelList);
        QVERIFY(model->data(model->index(2), ChannelListModel::PlayingRole).toBool());
        QCOMPARE(focus.size(), 0);   // the same values announce nothing
        // The playing channel stays the same, but its row is not marked as playing while the focus
        // is in the side menu. With the focus in the list or in the preview it is marked.
        m_session->setFocusColumn(LiveColumn::SideMenu);
        QVERIFY(!model->data(model->index(2), ChannelListModel::PlayingRole).toBool());
        QCOMPARE(focus.size(), 1);
        QVERIFY(!state->listFocused());
        m_session->setFocusColumn(LiveColumn::Preview);
        QVERIFY(model->data(model->index(2), ChannelListModel::PlayingRole).toBool());
        QVERIFY(!model->data(model->index(1), ChannelListModel::PlayingRole).toBool());
        QCOMPARE(focus.size(), 1);   // from one column outside the list to another
        QCOMPARE(empty.size(), 0);
        // Only the step from some channels to none announces a change of empty; the earlier call
        // with the same four channels did not.
        m_session->setChannels({});
        QCOMPARE(empty.size(), 1);
        QVERIFY(state->empty());
    }

    void modelKeepsItsContract()
    {
        testsupport::FakeClock clock(noon, berlin());
        ChannelListModel model;
        // Attached before the first change, so it follows every call below and turns a broken
        // model rule, such as wrong row counts around an insert or a reset, into a test failure.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setChannels(makeChannels(5));
        model.setCurrentRow(2);
        model.setChannels(makeChannels(5, 20));
        model.setPlayingStreamId(3);
        // Shrinks the list to rows 0 and 1 while the current row is 2 and the playing stream is
        // number 3, so both point past what is left.
        model.setChannels(makeChannels(2));
        model.setSource(std::make_shared<EpgTimeline>(initEpgTimeline({programme("e1", noon.addSecs(-60), 30, "A")})),
                        nullptr);
        // Refreshes by EPG id rather than by row; "e1" belongs to the first channel of the two.
        model.refreshChannels({QStringLiteral("e1")});
        model.setChannels({});
        QCOMPARE(model.rowCount(), 0);
    }

    void rowsShowAndRefreshTheRunningProgramme()
    {
        testsupport::FakeClock clock(noon, berlin());
        const std::vector<ChannelPtr> channels = makeChannels(3);
        // An empty EPG id leaves the third row with nothing to look up, unlike the second, whose
        // only programme starts an hour from now.
        channels[2]->epg_channel_id.clear();
        // At noon "Now" runs from 11:30 to 12:30 and "Next" follows it without a gap until 13:30;
        // "Later" runs from 13:00 to 14:00.
        auto source = std::make_shared<EpgTimeline>(initEpgTimeline(
            {programme("e1", noon.addSecs(-1800), 60, "Now"), programme("e1", noon.addSecs(1800), 60, "Next"),
             programme("e2", noon.addSecs(3600), 60, "Later")}));
        ChannelListModel model;
        model.setChannels(channels);
        model.setSource(source, nullptr);
        QCOMPARE(model.data(model.index(0), ChannelListModel::ProgrammeTitleRole).toString(), QStringLiteral("Now"));
        QCOMPARE(model.data(model.index(0), ChannelListModel::PeriodRole).toString(), QStringLiteral("11:30 - 12:30"));
        // Nothing runs now on the second; the third has no EPG id: name only.
        QVERIFY(!model.data(model.index(1), ChannelListModel::HasProgrammeRole).toBool());
        QVERIFY(!model.data(model.index(2), ChannelListModel::HasProgrammeRole).toBool());
        QVERIFY(model.refreshing());

        // The programme ends while shown: the next tick shows the one after it.
        clock.setNow(noon.addSecs(1900));
        // It is 12:31:40 now, so "Now" is over and "Next" has begun. The tick is called by hand,
        // so the test need not wait for the model's timer.
        model.refreshRunningProgrammes();
        QCOMPARE(model.data(model.index(0), ChannelListModel::ProgrammeTitleRole).toString(), QStringLiteral("Next"));
        // Nothing running at a tick: the row keeps what it shows.
        clock.setNow(noon.addSecs(3 * 3600));
        // At 15:00 every programme in the list has ended, so there is no replacement for "Next".
        model.refreshRunningProgrammes();
        QCOMPARE(model.data(model.index(0), ChannelListModel::ProgrammeTitleRole).toString(), QStringLiteral("Next"));

        // In full screen no row refreshes; leaving it starts the timer again.
        model.setFullScreen(true);
        QVERIFY(!model.refreshing());
        model.setFullScreen(false);
        QVERIFY(model.refreshing());
    }

    // Rows read their programmes from the category's one list: the channel's shift moves the
    // running programme, placeholders never show, the first of two programmes of one start
    // stays, and programmes appended later reach a row when its channel is refreshed.
    void rowsReadTheSharedListByTheirChannelsRules()
    {
        testsupport::FakeClock clock(noon, berlin());
        const std::vector<ChannelPtr> channels = makeChannels(3);
        // The shift counts in hours: "Early" starts 9000 s before noon, at 09:30, and two hours
        // later it runs from 11:30 to 12:30, which covers noon. Unshifted it would have ended at
        // 10:30.
        channels[0]->shift = 2;
        EpgProgramme filler = programme("e2", noon.addSecs(-600), 30, "Filler");
        // The filler runs from 11:50 to 12:20 and would be the running programme of the second
        // channel if it were not marked as a placeholder.
        filler.dummy = true;
        // "First" and "Second" both start at 11:45 and both still run at noon, so only their order
        // in the list decides which one is shown.
        auto source = std::make_shared<EpgTimeline>(initEpgTimeline(
            {programme("e1", noon.addSecs(-9000), 60, "Early"), filler,
             programme("e3", noon.addSecs(-900), 30, "First"), programme("e3", noon.addSecs(-900), 45, "Second")}));
        ChannelListModel model;
        model.setChannels(channels);
        model.setSource(source, nullptr);
        QCOMPARE(model.data(model.index(0), ChannelListModel::ProgrammeTitleRole).toString(), QStringLiteral("Early"));
        QCOMPARE(model.data(model.index(0), ChannelListModel::PeriodRole).toString(), QStringLiteral("11:30 - 12:30"));
        QVERIFY(!model.data(model.index(1), ChannelListModel::HasProgrammeRole).toBool());
        QCOMPARE(model.data(model.index(2), ChannelListModel::ProgrammeTitleRole).toString(), QStringLiteral("First"));

        // Appended to the very object the model was given, without a new setSource(): the row can
        // find it only because the model reads the shared list and keeps no copy.
        source->programmes.push_back(programme("e2", noon.addSecs(-300), 60, "Arrived"));
        // The count is a field of its own and has to be brought in line with the vector after each
        // append.
        source->count = int(source->programmes.size());
        model.refreshChannels({QStringLiteral("e2")});
        QCOMPARE(model.data(model.index(1), ChannelListModel::ProgrammeTitleRole).toString(), QStringLiteral("Arrived"));
        // Refreshing "e2" leaves the row of another channel as it was.
        QCOMPARE(model.data(model.index(2), ChannelListModel::ProgrammeTitleRole).toString(), QStringLiteral("First"));
    }

    void programmeDetails_data()
    {
        // Each programme lasts 60 minutes: -30 is still running at noon, -300 ran from 07:00 to
        // 08:00, and -5 * 24 * 60 lies five days back, beyond an archive of three.
        QTest::addColumn<int>("startMinutes");   // from now
        QTest::addColumn<int>("archiveDays");
        QTest::addColumn<bool>("placeholder");
        QTest::addColumn<bool>("playShown");
        QTest::addColumn<QString>("playLabel");
        QTest::newRow("running, no archive") << -30 << 0 << false << true << "Play";
        QTest::newRow("past, inside the archive") << -300 << 3 << false << true << "Replay";
        QTest::newRow("past, outside the archive") << -5 * 24 * 60 << 3 << false << false << "Replay";
        QTest::newRow("future") << 60 << 3 << false << false << "Replay";
        // A placeholder keeps its replay button here, although the channel list does not show
        // placeholders as running programmes.
        QTest::newRow("placeholder inside the archive") << -300 << 3 << true << true << "Replay";
    }
    void programmeDetails()
    {
        QFETCH(int, startMinutes);
        QFETCH(int, archiveDays);
        QFETCH(bool, placeholder);
        QFETCH(bool, playShown);
        QFETCH(QString, playLabel);
        testsupport::FakeClock clock(noon, berlin());
        ChannelPtr channel = makeChannels(1).front();
        channel->tv_archive_duration = archiveDays;
        EpgProgramme p = programme("e1", noon.addSecs(startMinutes * 60), 60, "Film");
        p.dummy = placeholder;
        ProgrammeDetailsState details;
        details.show(channel, p, ProgrammeDetailsState::Button::Close);
        QVERIFY(details.visible());
        QCOMPARE(details.playButtonShown(), playShown);
        // The label is compared only where the button is shown; the "Replay" in the other data
        // rows is not checked.
        if (playShown)
            QCOMPARE(details.playLabel(), playLabel);
        // The button asked for in show() gets the focus, whether or not the play button is there.
        QCOMPARE(details.focusedButton(), ProgrammeDetailsState::Button::Close);
    }

    void programmeDetailsLines()
    {
        testsupport::FakeClock clock(noon, berlin());
        ChannelPtr channel = makeChannels(1).front();
        EpgProgramme p = programme("e1", noon.addSecs(-600), 60, "Film");
        p.sub_title = QStringLiteral("Part two");
        // The season is set and the episode left out on purpose, since the season line needs both.
        p.season = 2;
        p.producers = QStringList{"Ann", "Bo"};
        p.categories = QStringList{"Drama", "Crime"};
        p.rating = QStringLiteral("12");
        p.release_date = QStringLiteral("2021");
        ProgrammeDetailsState details;
        int played = 0;
        int closed = 0;
        QObject::connect(&details, &ProgrammeDetailsState::playRequested, [&] { ++played; });
        QObject::connect(&details, &ProgrammeDetailsState::closeRequested, [&] { ++closed; });
        details.show(channel, p, ProgrammeDetailsState::Button::None);
        QCOMPARE(details.title(), QStringLiteral("Film - Part two"));
        QCOMPARE(details.times(), QStringLiteral("11:50 - 12:50"));
        // A season without an episode gives no season line.
        QCOMPARE(details.seasonLine(), QString());
        QCOMPARE(details.producersLine(), QStringLiteral("Producers: Ann, Bo"));
        // The writers were not set, and a missing list gives an empty line without the "Writers:"
        // label.
        QCOMPARE(details.writersLine(), QString());
        QCOMPARE(details.categoriesLine(), QStringLiteral("Drama, Crime"));
        QCOMPARE(details.ageLine(), QStringLiteral("Age limit: 12"));
        QCOMPARE(details.releaseLine(), QStringLiteral("Release date: 2021"));
        QCOMPARE(details.focusedButton(), ProgrammeDetailsState::Button::None);
        // Another show announces the lines that changed and nothing else.
        testsupport::PropertyChanges changes(details);
        // One line appears in full, one goes away and one is new, while the title, times,
        // categories, age and release date stay the same.
        p.episode = 5;
        p.producers.reset();
        p.writers = QStringList{"Cy"};
        details.show(channel, p, ProgrammeDetailsState::Button::Play);
        QCOMPARE(details.seasonLine(), QStringLiteral("Season: 2 - Episode: 5"));
        QCOMPARE(details.producersLine(), QString());
        QCOMPARE(details.writersLine(), QStringLiteral("Writers: Cy"));
        // take() also empties the record, so the next check sees only what came after this one.
        QCOMPARE(changes.take(), (QStringList{"seasonLine", "producersLine", "writersLine", "focusedButton"}));
        // The same programme and the same focused button, once through show() and once through the
        // setter: neither may announce anything.
        details.show(channel, p, ProgrammeDetailsState::Button::Play);
        details.setFocusedButton(ProgrammeDetailsState::Button::Play);
        QCOMPARE(changes.take(), QStringList());

        // Play asks for the replay and for closing the details, so both counters go up; the close
        // button below raises only the second.
        details.tapPlay();
        QCOMPARE(played, 1);
        QCOMPARE(closed, 1);
        details.tapClose();
        QCOMPARE(closed, 2);
        // Without a programme the details hide, and a tap on play is then ignored, so the count
        // stays at 1.
        details.show(channel, std::nullopt, ProgrammeDetailsState::Button::Play);
        QVERIFY(!details.visible());
        details.tapPlay();
        QCOMPARE(played, 1);
    }
};

// Q_OBJECT stands in a .cpp file here, so the moc output has to be included after the class;
// without it the meta-object would be missing at link time.
TARNOVELLE_TEST(ChannelListPanelTest)
#include "tst_channel_list_panel.moc"
