/*
 * Feeds scripted or direct key events to a key navigation host under a fake clock and checks what
 * comes out: calls to the page, moves in a menu, a closed message, or nothing. The host is given a
 * pointer to a page's handlers, which pass each call on to their receiver; the receivers here
 * write it to a log that the test compares. Hold, bounce and repeat pace depend on the clock, so a
 * test moves it between events. The classifier, dialog, menu, loading overlay and typing state are
 * shared by the whole process and are reset before each test.
 */
#include "support/global_state.h"
#include "support/function_receiver.h"
#include "support/test_registry.h"

#include "support/fake_clock.h"

#include "shell/key_classifier.h"
#include "shell/key_navigation_host_state.h"
#include "shell/navigator.h"
#include "views/confirm_dialog_controller.h"
#include "core/app_hooks.h"
#include "views/loading_overlay_controller.h"
#include "views/option_menu_controller.h"
#include "views/text_entry_hooks.h"

#include <QCoroSignal>
#include <QCoroTask>
#include <QTimer>
#include <QScopeGuard>
#include <QTest>

#include <map>

using namespace tarnovelle;

namespace {

// Returns -1 for a name that is not in the table, which play() reports as a bad script token.
// Names must hold no space, because scripts are split at spaces. "Enter" is the main Return key;
// the keypad's Enter has no name here and is covered by navigationKeys().
int qtKeyNamed(const QString &name)
{
    static const std::map<QString, int> keys = {
        {QStringLiteral("Up"), Qt::Key_Up},         {QStringLiteral("Down"), Qt::Key_Down},
        {QStringLiteral("Left"), Qt::Key_Left},     {QStringLiteral("Right"), Qt::Key_Right},
        {QStringLiteral("Enter"), Qt::Key_Return},  {QStringLiteral("Space"), Qt::Key_Space},
        {QStringLiteral("Select"), Qt::Key_Select}, {QStringLiteral("Esc"), Qt::Key_Escape},
        {QStringLiteral("A"), Qt::Key_A},           {QStringLiteral("Tab"), Qt::Key_Tab},
        {QStringLiteral("Backtab"), Qt::Key_Backtab},
    };
    const auto it = keys.find(name);
    return it == keys.end() ? -1 : it->second;
}

// A page whose keys write what they were called with.
struct RecordingPage {
    // The receiver and the handlers live in the page, so a RecordingPage must outlive the use of
    // any host that was given its handlers. Tests therefore declare the page before the host:
    // locals are destroyed in reverse order, the host first.
    testsupport::FunctionReceiver receiver;
    PageKeys handlers;
    QStringList log;
    // What the page answers to Back: true lets it close, false keeps it open. Only the Back slot
    // uses it; the other keys answer true.
    bool backAnswer = true;

    RecordingPage()
    {
        handlers.setReceiver(&receiver);
        // The lambda keeps a pointer to this object, so a RecordingPage has to stay where it was
        // built; a copy's receiver would go on writing to the first one's log.
        receiver.onKey = [this](KeySlot slot, int step) -> QCoro::Task<bool> {
            // Indexed by the number of the slot, so the words must stand in the order of the
            // KeySlot values; a slot added in the middle of the enum needs its word at the same
            // place.
            static const char *const names[] = {"up", "down", "left", "right", "select", "long", "back", "tab", "backtab"};
            const QString name = QLatin1String(names[int(slot)]);
            // Select, long select and Back are logged by name alone, the others with their step: a
            // Down at step 2 becomes "down:2". The expected strings of dispatch_data() rely on
            // this form.
            switch (slot) {
            case KeySlot::Select:
            case KeySlot::LongSelect: log << name; break;
            case KeySlot::Back: log << name; co_return backAnswer;
            default: log << QStringLiteral("%1:%2").arg(name).arg(step); break;
            }
            co_return true;
        };
    }
};

// The title and the confirm action keep their defaults, so a test that uses this box can only tell
// whether it is open.
MessageOptions messageBox(const char *message)
{
    MessageOptions options;
    options.message = QString::fromUtf8(message);
    return options;
}

} // namespace

// Functions ending in _data fill the table for the test of the same name, which runs once per row.
// Tests reach the host in two ways: keyEvent() takes raw presses and releases, where a plain
// release may first wait to see whether it belongs to an X11 pair, and dispatch() takes an event
// of known kind, whose effect is checked straight after the call.
class KeyNavigationTest : public QObject {
    Q_OBJECT

    // Runs a script of key events: "+N" moves the clock on by N ms; "pK" presses key K, "rK" is
    // an automatic repeat of it, "uK" releases it, "xK" is the automatic release that X11 sends
    // before each repeat. A release and a press with no time between are an X11 pair that Qt
    // did not flag.
    static void play(KeyNavigationHostState &host, testsupport::FakeClock &clock, const QString &script)
    {
        // Time moves only at the "+N" tokens, so neighbouring key tokens share one instant. In
        // "pEnter +660 uEnter pEnter" the release and the second press both fall at 660 ms, which
        // is what makes them a pair and the key still held.
        for (const QString &token : script.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            if (token.startsWith(QLatin1Char('+'))) {
                clock.advanceMs(token.mid(1).toLongLong());
                continue;
            }
            const int key = qtKeyNamed(token.mid(1));
            // A failed check in here leaves play() only. The calling test goes on to its own
            // comparison, which may then report a second failure caused by the same bad token.
            QVERIFY2(key != -1, qPrintable(token));
            switch (token.at(0).toLatin1()) {
            case 'p': host.keyEvent(key, true, false); break;
            case 'r': host.keyEvent(key, true, true); break;
            case 'u': host.keyEvent(key, false, false); break;
            case 'x': host.keyEvent(key, false, true); break;
            default: QFAIL(qPrintable(token));
            }
        }
        // The last release acts once it has waited for a press of its own instant.
        QTRY_VERIFY(!KeyNavigationHostState::releaseWaiting());
    }

private Q_SLOTS:
    // Qt Test calls this before each test function and each data row. Without it a menu, message
    // or half-finished press left by one test would take or swallow the keys of the next.
    void init() { testsupport::resetGlobalState(); }

    void navigationKeys_data()
    {
        // Slots travel as plain integers because a KeySlot may be absent; -1 can stand for "none"
        // as the listed slots index an array from 0 upwards.
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("slot");   // a KeySlot, -1 for none
        QTest::newRow("up") << int(Qt::Key_Up) << int(KeySlot::Up);
        QTest::newRow("down") << int(Qt::Key_Down) << int(KeySlot::Down);
        QTest::newRow("left") << int(Qt::Key_Left) << int(KeySlot::Left);
        QTest::newRow("right") << int(Qt::Key_Right) << int(KeySlot::Right);
        QTest::newRow("enter") << int(Qt::Key_Return) << int(KeySlot::Select);
        QTest::newRow("keypad enter") << int(Qt::Key_Enter) << int(KeySlot::Select);
        QTest::newRow("space") << int(Qt::Key_Space) << int(KeySlot::Select);
        QTest::newRow("select") << int(Qt::Key_Select) << int(KeySlot::Select);
        QTest::newRow("escape") << int(Qt::Key_Escape) << int(KeySlot::Back);
        QTest::newRow("letter") << int(Qt::Key_A) << -1;
        QTest::newRow("tab") << int(Qt::Key_Tab) << int(KeySlot::Tab);
        // Qt reports Shift+Tab as a key of its own, Key_Backtab, so the table needs no modifier
        // column.
        QTest::newRow("shift+tab") << int(Qt::Key_Backtab) << int(KeySlot::Backtab);
        QTest::newRow("letter") << int(Qt::Key_A) << -1;
    }
    void navigationKeys()
    {
        QFETCH(int, key);
        QFETCH(int, slot);
        const std::optional<KeySlot> navigation = navigationKey(key);
        // The missing value is turned into -1 before the comparison, to match the column's way of
        // writing it.
        QCOMPARE(navigation ? int(*navigation) : -1, slot);
    }

    void repeatSteps_data()
    {
        QTest::addColumn<int>("seconds");
        QTest::addColumn<int>("step");
        // Each pair is seconds held and the expected step. Both sides of each change are listed,
        // such as 3 s for step 2 and 4 s for step 3, and the 30 s row shows that the step stays at
        // 8 however long the hold.
        const int table[][2] = {{0, 1}, {1, 1}, {2, 2}, {3, 2}, {4, 3}, {5, 3}, {6, 6}, {7, 6}, {8, 8}, {30, 8}};
        for (const auto &row : table)
            QTest::addRow("%ds", row[0]) << row[0] << row[1];
    }
    void repeatSteps()
    {
        QFETCH(int, seconds);
        QFETCH(int, step);
        QCOMPARE(repeatStepForSeconds(seconds), step);
    }

    void dispatch_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<bool>("longSelectOnHold");
        QTest::addColumn<QString>("calls");

        // The script ends with the key still down and expects no call: a press alone must not
        // select, since it may yet become a long select.
        QTest::newRow("short enter selects on release") << "pEnter +100" << true << "";
        QTest::newRow("short enter released") << "pEnter +100 uEnter" << true << "select";
        QTest::newRow("space") << "pSpace +50 uSpace" << true << "select";
        QTest::newRow("select key") << "pSelect +50 uSelect" << true << "select";
        QTest::newRow("held enter: one long select, nothing on release")
            << "pEnter +500 rEnter +30 rEnter +30 rEnter +100 uEnter" << true << "long";
        QTest::newRow("held enter where long select is off: one select")
            << "pEnter +500 rEnter +30 rEnter +100 uEnter" << false << "select";
        QTest::newRow("escape backs on press, not on release") << "pEsc +100 uEsc" << true << "back";
        // With the interval of 80 ms set in dispatch(), the press acts at 0 ms and the first
        // repeat at 500. The repeat at 530 comes only 30 ms later and is dropped; the one at 590
        // is 90 ms after the last accepted one and acts, which makes three.
        QTest::newRow("held escape backs at accepted repeats")
            << "pEsc +500 rEsc +30 rEsc +60 rEsc +100 uEsc" << true << "back back back";
        QTest::newRow("arrow press") << "pDown +50 uDown" << true << "down:1";
        QTest::newRow("all arrows")
            << "pUp +20 uUp +20 pLeft +20 uLeft +20 pRight +20 uRight" << true << "up:1 left:1 right:1";
        // Two different arrows in quick succession count as a bounce. This row and the next fix
        // the limit from both sides: 5 ms apart is dropped, exactly 10 ms apart is taken.
        QTest::newRow("second arrow within 10 ms dropped") << "pDown +5 pUp +20 uUp" << true << "down:1";
        QTest::newRow("second arrow after 10 ms taken") << "pDown +10 pUp +20 uUp" << true << "down:1 up:1";
        // The repeats come at 40, 80 and 120 ms. The one at 80 is a full interval after the press
        // and acts; the one at 120 is only 40 ms after that and is dropped.
        QTest::newRow("repeats closer than the interval dropped")
            << "pDown +40 rDown +40 rDown +40 rDown" << true << "down:1 down:1";
        // Letting an arrow go does not restart its pace: the second press at 40 ms is still inside
        // the 80 ms interval. In the next row it comes at 20 + 60 = 80 ms, which is just enough.
        QTest::newRow("an arrow pressed again within the interval acts once")
            << "pDown +20 uDown +20 pDown +50 uDown" << true << "down:1";
        QTest::newRow("an arrow pressed again after the interval acts again")
            << "pDown +20 uDown +60 pDown +50 uDown" << true << "down:1 down:1";
        QTest::newRow("enter pressed twice within the interval selects once")
            << "pEnter +20 uEnter +30 pEnter +20 uEnter" << true << "select";
        QTest::newRow("enter pressed twice after the interval selects twice")
            << "pEnter +20 uEnter +60 pEnter +30 uEnter" << true << "select select";
        QTest::newRow("tab pressed twice within the interval acts once")
            << "pTab +20 uTab +30 pTab +20 uTab" << true << "tab:1";
        QTest::newRow("a key after a short enter comes after its select")
            << "pEnter +50 uEnter +20 pDown +20 uDown" << true << "select down:1";
        QTest::newRow("letter calls nothing") << "pA +50 uA" << true << "";
        QTest::newRow("tab on press") << "pTab +50 uTab +50 pBacktab +50 uBacktab" << true << "tab:1 backtab:1";
        QTest::newRow("x11 pairs count as one held enter")
            << "pEnter +500 xEnter rEnter +30 xEnter rEnter +100 uEnter" << true << "long";
        // The releases at 660, 700 and 740 ms each have a press at the same instant, so none of
        // them is a real release. Only the one at 780 ms is, and as the hold has already given its
        // long select, it adds no short one.
        QTest::newRow("unflagged x11 pairs count as one held enter")
            << "pEnter +660 uEnter pEnter +40 uEnter pEnter +40 uEnter pEnter +40 uEnter" << true << "long";
        QTest::newRow("flagged and unflagged x11 pairs count as one held enter")
            << "pEnter +660 xEnter rEnter +40 uEnter pEnter +40 xEnter rEnter +40 uEnter pEnter +40 uEnter"
               " pEnter +40 xEnter rEnter +100 uEnter"
            << true << "long";
        QTest::newRow("unflagged x11 pairs of enter where long select is off: one select")
            << "pEnter +660 uEnter pEnter +40 uEnter pEnter +40 xEnter rEnter +100 uEnter" << false << "select";
        QTest::newRow("unflagged x11 pairs of escape repeat it at the pace")
            << "pEsc +500 uEsc pEsc +40 uEsc pEsc +40 uEsc pEsc +40 uEsc" << true << "back back back";
        // The pairs at 2100 and 2200 ms fall in the third second of the hold, so they carry step
        // 2. Had a pair's release ended the hold, they would be logged as "down:1".
        QTest::newRow("x11 pairs keep an arrow held")
            << "pDown +2100 xDown rDown +100 xDown rDown +100 uDown" << true << "down:1 down:2 down:2";
        // Qt flags a pair only when its press came in with its release; the others come as a
        // plain release and press of the same instant.
        QTest::newRow("unflagged x11 pairs keep an arrow held")
            << "pDown +2100 uDown pDown +100 uDown pDown +100 uDown" << true << "down:1 down:2 down:2";
        // Presses come at 0, 40, 80 and 120 ms, and only those at 0 and 80 act. A pair must not
        // pass for a fresh press that escapes the interval.
        QTest::newRow("unflagged x11 pairs keep the held arrow's pace")
            << "pDown +40 uDown pDown +40 uDown pDown +40 uDown pDown +40 uDown" << true << "down:1 down:1";
        // Escape differs from the arrows here: its second press comes 40 ms after the first,
        // inside the interval of 80, and still acts because the key was released in between.
        QTest::newRow("escape release resets the throttle")
            << "pEsc +20 uEsc +20 pEsc +20 uEsc" << true << "back back";
    }
    void dispatch()
    {
        QFETCH(QString, script);
        QFETCH(bool, longSelectOnHold);
        QFETCH(QString, calls);
        testsupport::FakeClock clock;
        RecordingPage page;
        KeyNavigationHostState host;
        host.setPageKeys(&page.handlers);
        host.setLongSelectOnHold(longSelectOnHold);
        // The rows of dispatch_data() are worked out for this interval; with another value most of
        // their spacings would have to be chosen anew.
        host.setKeyRepeatInterval(80);
        play(host, clock, script);
        QCOMPARE(page.log.join(QLatin1Char(' ')), calls);
    }

    // The classifier's hold: a held arrow's repeats carry the step of the time held; let go, the
    // next press is a press of its own; another arrow at once after a release is a bounce, by
    // the events' own times when they are known (taken together from a busy queue, they may be
    // far apart all the same).
    void classifierHoldsAndBounces()
    {
        testsupport::FakeClock clock;
        KeyClassifier &classifier = KeyClassifier::instance();
        QCOMPARE(classifier.classify(Qt::Key_Down, KeyKind::Press),
                 (KeyClassification{KeySlot::Down, 1, KeyKind::Press}));
        clock.advanceMs(660);
        // The counter runs along with the clock, so it is the time since the press in
        // milliseconds. At 1980 the whole seconds are 1 and the step is 1; at 2020 they are 2 and
        // the step is 2.
        for (int at = 660; at < 9000; at += 40) {
            QCOMPARE(classifier.classify(Qt::Key_Down, KeyKind::Repeat),
                     (KeyClassification{KeySlot::Down, repeatStepForSeconds(at / 1000), KeyKind::Repeat}));
            clock.advanceMs(40);
        }
        QCOMPARE(classifier.classify(Qt::Key_Down, KeyKind::Release).key, std::nullopt);
        clock.advanceMs(30);
        // The hold before lasted over 9 seconds and had reached step 8. Step 1 here shows that the
        // release ended it, even though the same key is back after only 30 ms.
        QCOMPARE(classifier.classify(Qt::Key_Down, KeyKind::Press),
                 (KeyClassification{KeySlot::Down, 1, KeyKind::Press}));
        QCOMPARE(classifier.classify(Qt::Key_Down, KeyKind::Release).key, std::nullopt);
        // The clock has not moved since Down was released, so this Up is a bounce: it gets no slot
        // and step -1, but keeps its kind.
        QCOMPARE(classifier.classify(Qt::Key_Up, KeyKind::Press), (KeyClassification{std::nullopt, -1, KeyKind::Press}));
        clock.advanceMs(30);
        QCOMPARE(classifier.classify(Qt::Key_Escape, KeyKind::Press), (KeyClassification{KeySlot::Back, 1, KeyKind::Press}));
        QCOMPARE(classifier.classify(Qt::Key_Escape, KeyKind::Release).endsHold, true);
        // Escape is pressed again in the instant of its release and is taken, so the bounce rule
        // that dropped the Up above does not apply here.
        QCOMPARE(classifier.classify(Qt::Key_Escape, KeyKind::Press), (KeyClassification{KeySlot::Back, 1, KeyKind::Press}));
        QCOMPARE(classifier.classify(Qt::Key_Escape, KeyKind::Release).endsHold, true);

        // By their own times: 50 ms apart though taken 1 ms apart, then 5 ms apart though
        // taken 30 ms apart.
        const auto at = [&clock](quint64 stamp) { return KeyEventTime{clock.monotonicMs(), stamp}; };
        clock.advanceMs(100);
        // The press of a select key names no slot yet; Select comes with the release. Only the
        // differences between the stamps matter, so they may start at any number.
        QCOMPARE(classifier.classify(Qt::Key_Return, KeyKind::Press, at(5000)).key, std::nullopt);
        QCOMPARE(classifier.classify(Qt::Key_Return, KeyKind::Release, at(5100)).key, KeySlot::Select);
        clock.advanceMs(1);
        QCOMPARE(classifier.classify(Qt::Key_Up, KeyKind::Press, at(5150)), (KeyClassification{KeySlot::Up, 1, KeyKind::Press}));
        QCOMPARE(classifier.classify(Qt::Key_Up, KeyKind::Release, at(5200)).key, std::nullopt);
        clock.advanceMs(30);
        QCOMPARE(classifier.classify(Qt::Key_Down, KeyKind::Press, at(5205)), (KeyClassification{std::nullopt, -1, KeyKind::Press}));
    }

    // A held arrow accelerates by hold time and is throttled to interval / step.
    void heldArrowAcceleratesAndThrottles_data()
    {
        QTest::addColumn<int>("interval");
        QTest::addColumn<bool>("flaggedPairs");   // X11's release/press pairs flagged as automatic
        for (const int interval : {80, 150, 350}) {
            QTest::addRow("%d", interval) << interval << true;
            QTest::addRow("%d, unflagged pairs", interval) << interval << false;
        }
    }
    void heldArrowAcceleratesAndThrottles()
    {
        QFETCH(int, interval);
        QFETCH(bool, flaggedPairs);
        testsupport::FakeClock clock;
        testsupport::FunctionReceiver receiver;
        PageKeys handlers;
        handlers.setReceiver(&receiver);
        // Only the calls that got past the throttle are kept here. The time is read from the fake
        // clock inside the call, so it is the instant at which the event was let through.
        QList<QPair<qint64, int>> accepted;   // (ms since press, step)
        qint64 pressedAt = clock.monotonicMs();
        receiver.onKey = [&](KeySlot, int step) -> QCoro::Task<bool> {
            accepted.append({clock.monotonicMs() - pressedAt, step});
            co_return true;
        };
        KeyNavigationHostState host;
        host.setPageKeys(&handlers);
        host.setKeyRepeatInterval(interval);

        host.keyEvent(Qt::Key_Down, true, false);
        for (int t = 0; t < 9000; t += 5) {
            clock.advanceMs(5);
            // Both halves of the pair come at one instant, every 5 ms for 9 seconds. In the
            // unflagged rows nothing but this equal time tells the host that the key is still
            // down.
            host.keyEvent(Qt::Key_Down, false, flaggedPairs);
            host.keyEvent(Qt::Key_Down, true, flaggedPairs);
        }
        host.keyEvent(Qt::Key_Down, false, false);

        // Makes sure that there is something to check: with an empty list first() and last() would
        // be invalid, and with a few entries the loop below would prove little.
        QVERIFY(accepted.size() > 10);
        QCOMPARE(accepted.first().first, 0);
        for (int i = 0; i < accepted.size(); ++i) {
            const auto [at, step] = accepted.at(i);
            QCOMPARE(step, repeatStepForSeconds(at / 1000));
            if (i > 0) {
                // Two bounds enclose the pace. At interval 80 and step 3 the division gives 26;
                // events come every 5 ms, so the first one allowed is at 30, which is at least 26
                // and below 26 + 5.
                const qint64 gap = at - accepted.at(i - 1).first;
                QVERIFY2(gap >= interval / step, qPrintable(QStringLiteral("gap %1 at %2").arg(gap).arg(at)));
                // At a change of step the gap still belongs to the step before.
                const int previousStep = accepted.at(i - 1).second;
                // At interval 350 the hold passes from step 1 to step 2 at 2000 ms. The gap that
                // crosses this point may be anything from 175 ms, the new pace, to just under 355,
                // the old one plus one event.
                QVERIFY2(gap < interval / previousStep + 5, qPrintable(QStringLiteral("gap %1 at %2").arg(gap).arg(at)));
            }
        }
        QCOMPARE(accepted.last().second, 8);
        // Every step is reached while the key is held.
        QList<int> steps;
        // Runs of the same step are reduced to one entry, so 1, 1, 2, 2 becomes 1, 2. Comparing
        // the result also proves the order: a fall back to a lower step would add an entry.
        for (const auto &a : accepted)
            if (steps.isEmpty() || steps.last() != a.second)
                steps << a.second;
        QCOMPARE(steps, (QList<int>{1, 2, 3, 6, 8}));
    }

    // Enter held as X11 sends it to a busy program: the press of each unflagged pair carries
    // its release's own time but is taken later than the release's wait. The hold is one long
    // select, which opens a menu here; a Down pressed 100 ms after the release, though taken
    // at once after it (both from the queue), moves that menu.
    void heldEnterThenDownIntoItsMenu()
    {
        testsupport::FakeClock clock;
        testsupport::FunctionReceiver receiver;
        PageKeys handlers;
        handlers.setReceiver(&receiver);
        QStringList log;
        receiver.onKey = [&](KeySlot slot, int) -> QCoro::Task<bool> {
            log << QLatin1String(keyName(slot));
            if (slot == KeySlot::LongSelect)
                openOptionMenu({{QStringLiteral("One"), [] {}}, {QStringLiteral("Two"), [] {}}}, QStringLiteral("Menu"));
            co_return true;
        };
        KeyNavigationHostState host;
        host.setPageKeys(&handlers);
        host.setKeyRepeatInterval(350);

        // The events' own times start at 10000 while the clock has its own start; the host must
        // compare stamps with stamps. Both advance by 40 ms per pair, so they do not drift apart
        // during the hold.
        quint64 stamp = 10000;
        host.keyEvent(Qt::Key_Return, true, false, stamp);
        stamp += 660;
        clock.advanceMs(660);
        for (int pair = 0; pair < 14; ++pair) {
            // Pairs 1, 4, 7, 10 and 13 are flagged and have no gap. For the others the press is
            // taken 25 ms after its release and the remaining 15 ms follow, so each pair lasts 40
            // ms either way.
            const bool flagged = pair % 3 == 1;
            host.keyEvent(Qt::Key_Return, false, flagged, stamp);
            clock.advanceMs(flagged ? 0 : 25);
            host.keyEvent(Qt::Key_Return, true, flagged, stamp);
            stamp += 40;
            clock.advanceMs(flagged ? 40 : 15);
        }
        host.keyEvent(Qt::Key_Return, false, false, stamp);
        clock.advanceMs(2);
        // By the clock this Down comes 2 ms after the release, by its stamp 100 ms. Judged by the
        // clock it would fall within the 10 ms of a bounce and the menu would not move.
        host.keyEvent(Qt::Key_Down, true, false, stamp + 100);
        host.keyEvent(Qt::Key_Down, false, false, stamp + 180);
        QTRY_VERIFY(!KeyNavigationHostState::releaseWaiting());
        // A single entry shows two things: the final release added no short select, and the Down
        // went to the menu and not to the page.
        QCOMPARE(log, QStringList{QStringLiteral("long select")});
        QVERIFY(OptionMenuController::instance().isOpen());
        QCOMPARE(OptionMenuController::instance().selectedIndex(), 1);
    }

    void priorityMenuOverDialogOverPage()
    {
        testsupport::FakeClock clock;
        RecordingPage page;
        KeyNavigationHostState host;
        host.setPageKeys(&page.handlers);

        QStringList chosen;
        MessageOptions question;
        question.title = QStringLiteral("Are you sure?");
        question.onConfirm = [&] { chosen << "confirm"; };
        // The dialog is opened before the menu, so that both are open at once and the order in
        // which they get keys can be told apart.
        ConfirmDialogController::instance().showMessage(question);
        openOptionMenu({{QStringLiteral("One"), [&] { chosen << "one"; }},
                        {QStringLiteral("Two"), [&] { chosen << "two"; }}},
                       QStringLiteral("Menu"));
        // Down moves the menu, not the page, even with the dialog open beneath it.
        host.dispatch(Qt::Key_Down, KeyKind::Press);
        clock.advanceMs(100);
        host.dispatch(Qt::Key_Down, KeyKind::Release);
        QCOMPARE(OptionMenuController::instance().selectedIndex(), 1);
        QVERIFY(page.log.isEmpty());

        // A close request goes to the dialog first and keeps the page and the menu.
        QCOMPARE(QCoro::waitFor(host.onBackRequest()), false);
        QVERIFY(!ConfirmDialogController::instance().isOpen());
        QVERIFY(OptionMenuController::instance().isOpen());

        // Select chooses the menu entry; then the page gets keys again.
        clock.advanceMs(100);
        host.dispatch(Qt::Key_Return, KeyKind::Press);
        clock.advanceMs(50);
        host.dispatch(Qt::Key_Return, KeyKind::Release);
        // Exactly one entry also shows that the close request dismissed the dialog without running
        // its confirm action.
        QCOMPARE(chosen, QStringList{"two"});
        QVERIFY(!OptionMenuController::instance().isOpen());
        clock.advanceMs(100);
        host.dispatch(Qt::Key_Up, KeyKind::Press);
        QCOMPARE(page.log, QStringList{"up:1"});
    }

    void releaseActsOnlyForItsOwnPress()
    {
        testsupport::FakeClock clock;
        RecordingPage page;
        KeyNavigationHostState host;
        host.setPageKeys(&page.handlers);
        // A release without a press here (its press went to a text field) does nothing.
        host.dispatch(Qt::Key_Return, KeyKind::Release);
        QVERIFY(page.log.isEmpty());

        // A press on one page and its release on the next: the new page does not act.
        RecordingPage next;
        KeyNavigationHostState nextHost;
        nextHost.setPageKeys(&next.handlers);
        clock.advanceMs(100);
        host.dispatch(Qt::Key_Return, KeyKind::Press);
        clock.advanceMs(50);
        // The press went to one host and the release to another. Neither page may act: the new one
        // did not see the press, and the old one does not get the release.
        nextHost.dispatch(Qt::Key_Return, KeyKind::Release);
        QVERIFY(next.log.isEmpty());
        QVERIFY(page.log.isEmpty());

        // A message that opened between press and release is not closed by the release.
        clock.advanceMs(100);
        host.dispatch(Qt::Key_Return, KeyKind::Press);
        ConfirmDialogController::instance().showMessage(messageBox("Username and/or password not valid. Try again"));
        clock.advanceMs(50);
        host.dispatch(Qt::Key_Return, KeyKind::Release);
        QVERIFY(ConfirmDialogController::instance().isOpen());
        QVERIFY(page.log.isEmpty());
        // Its own press and release close it.
        clock.advanceMs(100);
        host.dispatch(Qt::Key_Return, KeyKind::Press);
        clock.advanceMs(50);
        host.dispatch(Qt::Key_Return, KeyKind::Release);
        QVERIFY(!ConfirmDialogController::instance().isOpen());

        // Another select key's release does not stand in for the pressed one.
        clock.advanceMs(100);
        host.dispatch(Qt::Key_Space, KeyKind::Press);
        // Space is still down at this point. The Return pair that follows gives exactly one
        // select, so the unfinished Space neither blocks it nor adds one of its own.
        host.dispatch(Qt::Key_Return, KeyKind::Release);
        QVERIFY(page.log.isEmpty());
        clock.advanceMs(100);
        host.dispatch(Qt::Key_Return, KeyKind::Press);
        clock.advanceMs(50);
        host.dispatch(Qt::Key_Return, KeyKind::Release);
        QCOMPARE(page.log, QStringList{"select"});
    }

    void dialogTakesKeysWhenOpen()
    {
        testsupport::FakeClock clock;
        RecordingPage page;
        KeyNavigationHostState host;
        host.setPageKeys(&page.handlers);
        ConfirmDialogController::instance().showMessage(messageBox("Done"));
        host.dispatch(Qt::Key_Escape, KeyKind::Press);
        QVERIFY(!ConfirmDialogController::instance().isOpen());
        QVERIFY(page.log.isEmpty());
    }

    void noKeysWhileLoading()
    {
        testsupport::FakeClock clock;
        RecordingPage page;
        KeyNavigationHostState host;
        host.setPageKeys(&page.handlers);
        LoadingOverlayController::instance().showLoading(true);
        for (int key : {Qt::Key_Down, Qt::Key_Escape, Qt::Key_Return}) {
            host.dispatch(key, KeyKind::Press);
            clock.advanceMs(50);
            host.dispatch(key, KeyKind::Release);
            clock.advanceMs(50);
        }
        // The message is opened while the overlay is shown: Escape must not close even this, so
        // loading comes before the dialog in the order of who gets keys.
        ConfirmDialogController::instance().showMessage(messageBox("x"));
        host.dispatch(Qt::Key_Escape, KeyKind::Press);
        QVERIFY(ConfirmDialogController::instance().isOpen());
        QVERIFY(page.log.isEmpty());

        LoadingOverlayController::instance().showLoading(false);
        // The message was left open on purpose and would take the Down below instead of the page.
        // That the log then holds only "down:1" shows that none of the keys pressed while loading
        // was kept for later.
        ConfirmDialogController::instance().close();
        clock.advanceMs(100);
        host.dispatch(Qt::Key_Down, KeyKind::Press);
        QCOMPARE(page.log, QStringList{"down:1"});
    }

    // A wait that its page can abandon lets only Back through, to the page itself (not the
    // message over it), so that the viewer can leave instead of waiting.
    void backLeavesAnAbandonableWait()
    {
        testsupport::FakeClock clock;
        RecordingPage page;
        KeyNavigationHostState host;
        host.setPageKeys(&page.handlers);
        LoadingOverlayController::instance().showLoading(true);
        beginAbandonableWait();
        // A failed comparison returns from the test at once; the guard ends the wait and the
        // overlay on that way out too.
        const auto end = qScopeGuard([] {
            endAbandonableWait();
            LoadingOverlayController::instance().showLoading(false);
        });
        for (int key : {Qt::Key_Down, Qt::Key_Return, Qt::Key_Escape}) {
            host.dispatch(key, KeyKind::Press);
            clock.advanceMs(50);
            host.dispatch(key, KeyKind::Release);
            clock.advanceMs(50);
        }
        QCOMPARE(page.log, QStringList{"back"});
    }

    void backRequestWhileLoading_data()
    {
        QTest::addColumn<bool>("sectionPage");
        QTest::addColumn<bool>("mayClose");
        QTest::newRow("section page refused") << true << false;
        QTest::newRow("details page granted") << false << true;
    }
    void backRequestWhileLoading()
    {
        QFETCH(bool, sectionPage);
        QFETCH(bool, mayClose);
        RecordingPage page;
        // The page would answer the opposite of what is expected. The result can therefore only
        // come from the kind of page: a section page stays while loading, another page may close,
        // and neither is asked, as the empty log shows.
        page.backAnswer = !mayClose;
        Page routePage(RouteSpec{QStringLiteral("/page"), true, RouteFlags{.sectionPage = sectionPage}}, {});
        KeyNavigationHostState host;
        host.setPageKeys(&page.handlers);
        host.setPage(&routePage);
        LoadingOverlayController::instance().showLoading(true, QStringLiteral("Downloading channels..."));
        QCOMPARE(routePage.backRequestHandler(), mayClose);
        QVERIFY(page.log.isEmpty());
    }

    void backRequestAsksThePage()
    {
        RecordingPage page;
        KeyNavigationHostState host;
        host.setPageKeys(&page.handlers);
        page.backAnswer = false;
        // onBackRequest() gives a task; waitFor() runs the event loop until its answer is there,
        // so the log can be read directly afterwards.
        QCOMPARE(QCoro::waitFor(host.onBackRequest()), false);
        page.backAnswer = true;
        QCOMPARE(QCoro::waitFor(host.onBackRequest()), true);
        QCOMPARE(page.log, (QStringList{"back", "back"}));
    }

    // The keys follow the page's receiver: a new one takes them at once, and once it is gone
    // keys go nowhere and a close request finds nothing that lets the page go.
    void keysFollowTheReceiver()
    {
        testsupport::FakeClock clock;
        RecordingPage page;
        KeyNavigationHostState host;
        host.setPageKeys(&page.handlers);
        host.dispatch(Qt::Key_Left, KeyKind::Press);
        // Made on the heap so that it can be deleted in the middle of the test while the host and
        // the handlers live on. Its log is a local of the test and outlives it.
        auto *next = new testsupport::FunctionReceiver;
        QStringList nextLog;
        next->onKey = [&nextLog](KeySlot, int step) -> QCoro::Task<bool> {
            nextLog << QStringLiteral("key:%1").arg(step);
            co_return true;
        };
        // Only the handlers are told of the new receiver; the host still holds the same pointer to
        // them and needs no call.
        page.handlers.setReceiver(next);
        clock.advanceMs(500);
        host.dispatch(Qt::Key_Right, KeyKind::Press);
        QCOMPARE(page.log, QStringList{"left:1"});
        QCOMPARE(nextLog, QStringList{"key:1"});
        delete next;
        clock.advanceMs(500);
        host.dispatch(Qt::Key_Right, KeyKind::Press);
        // Without a receiver nobody can agree to close, so the answer is false, although both
        // receivers used in this test answer true when asked.
        QCOMPARE(QCoro::waitFor(host.onBackRequest()), false);
        QCOMPARE(nextLog, QStringList{"key:1"});
    }

    void backRequestClosesMenu()
    {
        RecordingPage page;
        KeyNavigationHostState host;
        host.setPageKeys(&page.handlers);
        openOptionMenu({}, QStringLiteral("Menu"));
        // A page that was asked would answer true, so false already shows that the menu took the
        // request. A menu without entries counts as open as well.
        QCOMPARE(QCoro::waitFor(host.onBackRequest()), false);
        QVERIFY(!OptionMenuController::instance().isOpen());
        QVERIFY(page.log.isEmpty());
    }

    void backRequestWhileTypingEndsTyping()
    {
        RecordingPage page;
        KeyNavigationHostState host;
        host.setPageKeys(&page.handlers);
        host.pageShown();
        textEntryHandlers().setTyping(true);
        QVERIFY(host.typingActive());
        // The first request is used up by ending the typing and keeps the page; only the second
        // one reaches the page, whose answer is true.
        QCOMPARE(QCoro::waitFor(host.onBackRequest()), false);
        QVERIFY(!host.typingActive());
        QVERIFY(page.log.isEmpty());
        QCOMPARE(QCoro::waitFor(host.onBackRequest()), true);
        QCOMPARE(page.log, QStringList{"back"});
    }

    // A back handler that waits answers "stay" at once and closes the page when it agrees.
    void lateBackAnswerClosesThePage()
    {
        RouteObserver observer;
        Navigator navigator(&observer);
        navigator.push(QStringLiteral("/settings"));
        navigator.push(QStringLiteral("/movie/info"));
        Page *top = navigator.currentPage();
        testsupport::FunctionReceiver receiver;
        PageKeys handlers;
        handlers.setReceiver(&receiver);
        receiver.onKey = [](KeySlot, int) -> QCoro::Task<bool> {
            // The timer lives in the coroutine's frame and so survives the wait. It cannot fire
            // before the wait begins, since its signal needs the event loop to run.
            QTimer timer;
            timer.setSingleShot(true);
            timer.start(5);
            co_await qCoro(&timer, &QTimer::timeout);
            co_return true;
        };
        KeyNavigationHostState host;
        host.setPageKeys(&handlers);
        host.setPage(top);
        navigator.maybePop();
        // The event loop has not run since the request, so the handler is still waiting and both
        // pages are there. The next check runs the loop until the late answer has closed the top
        // one.
        QCOMPARE(navigator.depth(), 2);
        QTRY_COMPARE(navigator.depth(), 1);
    }
};

TARNOVELLE_TEST(KeyNavigationTest)
#include "tst_key_navigation.moc"
