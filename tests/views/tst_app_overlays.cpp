/*
 * Drives the option menu, the message dialog, the loading overlay and the focus panel's fade
 * through their public calls and checks the state they report. The first three are single
 * instances shared by the whole program, so global state is reset before each test, while each
 * fade test makes its own panel. Keys are sent through a coroutine that is waited for, so whatever
 * a key sets off, the chosen action included, has happened by the time the checks run. The fade
 * runs in real time, so its tests wait with time limits and record the progress as it changes.
 */
#include "support/global_state.h"
#include "support/property_changes.h"
#include "support/test_registry.h"

#include "core/app_hooks.h"
#include "views/app_overlays.h"
#include "views/confirm_dialog_controller.h"
#include "views/focus_panel_state.h"
#include "views/loading_overlay_controller.h"
#include "views/option_menu_controller.h"

#include <QCoroTask>
#include <QElapsedTimer>
#include <QTest>

#include <stdexcept>

using namespace tarnovelle;

namespace {

// Blocks until the key has been dealt with and returns sendKey's answer. The tests expect true
// even for keys that change nothing, such as Left in the menu.
bool press(KeyReceiver *receiver, KeySlot slot)
{
    return QCoro::waitFor(sendKey(receiver, slot));
}

// Sets neither a title nor onConfirm, so the dialog shows a plain message with the dismiss button
// alone.
MessageOptions message(const QString &text)
{
    MessageOptions options;
    options.message = text;
    return options;
}

// Running an entry adds its own label to the log, which shows both which action ran and how often.
// The label is copied into the action but the log is held by pointer, so the log must outlive any
// use of the list.
QList<MenuAction> entries(QStringList *log, const QStringList &labels)
{
    QList<MenuAction> list;
    for (const QString &label : labels)
        list.append({label, [log, label] { *log << label; }});
    return list;
}

} // namespace

class AppOverlaysTest : public QObject {
    Q_OBJECT

    OptionMenuController &menu = OptionMenuController::instance();
    // Menu and dialog are references to the program's shared instances: what one test leaves open
    // would still be open in the next without the reset in init().
    ConfirmDialogController &dialog = ConfirmDialogController::instance();

private Q_SLOTS:
    // Qt Test calls this before each test function, and again for each data row, so rows do not
    // affect one another.
    void init() { testsupport::resetGlobalState(); }

    // The three given entries plus "Back" make indexes 0 to 3. A start of 7 therefore ends on 3,
    // the "Back" entry, and -1 ends on 0.
    void menuAppendsBackAndClampsSelection_data()
    {
        QTest::addColumn<int>("given");
        QTest::addColumn<int>("selected");
        QTest::newRow("default") << 0 << 0;
        QTest::newRow("inside") << 2 << 2;
        QTest::newRow("below zero") << -1 << 0;
        QTest::newRow("past the end") << 7 << 3;
    }
    void menuAppendsBackAndClampsSelection()
    {
        QFETCH(int, given);
        QFETCH(int, selected);
        QStringList log;
        openOptionMenu(entries(&log, {"A", "B", "C"}), QStringLiteral("Audio"), given);
        QVERIFY(menu.isOpen());
        QVERIFY(menu.shown());
        QCOMPARE(menu.labels(), (QStringList{"A", "B", "C", "Back"}));
        QCOMPARE(menu.selectedIndex(), selected);
        QCOMPARE(menu.title(), QStringLiteral("Audio"));
        QVERIFY(!menu.hasSubtitle());
    }

    void menuWrapsAround_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<int>("selected");
        QTest::newRow("down") << 0 << "d" << 1;
        QTest::newRow("down from the last wraps to the first") << 3 << "d" << 0;
        QTest::newRow("up from the first wraps to the last") << 0 << "u" << 3;
        QTest::newRow("up") << 2 << "u" << 1;
        // With four entries, four steps down from 1 pass 2, 3 and 0 and end on 1 again.
        QTest::newRow("round trip") << 1 << "dddd" << 1;
        QTest::newRow("left and right do nothing") << 1 << "lr" << 1;
    }
    void menuWrapsAround()
    {
        QFETCH(int, start);
        QFETCH(QString, keys);
        QFETCH(int, selected);
        QStringList log;
        openOptionMenu(entries(&log, {"A", "B", "C"}), QStringLiteral("T"), start);
        for (QChar k : keys) {
            const KeySlot slot = k == u'd' ? KeySlot::Down : k == u'u' ? KeySlot::Up
                               : k == u'l' ? KeySlot::Left : KeySlot::Right;
            QVERIFY(QCoro::waitFor(sendKey(&menu, slot, 8)));   // the step is not used
        }
        QCOMPARE(menu.selectedIndex(), selected);
        // Moving the selection must not run an action.
        QVERIFY(log.isEmpty());
    }

    // Each property of the menu and the dialog announces its own change, and only when its
    // value moved: a move announces the selection alone, a key or a reopening that changes
    // nothing announces nothing.
    void overlaysAnnounceOnlyWhatChanged()
    {
        QStringList log;
        openOptionMenu(entries(&log, {"A", "B"}), QStringLiteral("T"));
        testsupport::PropertyChanges menuChanges(menu);
        QVERIFY(press(&menu, KeySlot::Down));
        // The checks rely on take() starting afresh after each call: a name reported once must not
        // turn up in the next list.
        QCOMPARE(menuChanges.take(), QStringList{"selectedIndex"});
        QVERIFY(press(&menu, KeySlot::Left));
        // Down has already moved the selection to 1, so reopening with the same labels, title and
        // start index 1 changes no value, although the actions are new objects.
        openOptionMenu(entries(&log, {"A", "B"}), QStringLiteral("T"), 1);
        QCOMPARE(menuChanges.take(), QStringList());
        openOptionMenu(entries(&log, {"A", "B"}), QStringLiteral("T"), 1, QStringLiteral("S"));
        QCOMPARE(menuChanges.take(), (QStringList{"subtitle", "hasSubtitle"}));
        menu.close();
        // Closing empties the labels, but title, subtitle and selection are not announced.
        QCOMPARE(menuChanges.take(), (QStringList{"menuVisible", "shown", "labels"}));

        MessageOptions options;
        options.title = QStringLiteral("Are you sure?");
        options.onConfirm = [] {};
        dialog.showMessage(options);
        testsupport::PropertyChanges dialogChanges(dialog);
        QVERIFY(press(&dialog, KeySlot::Right));
        QCOMPARE(dialogChanges.take(), QStringList{"selectedButton"});
        // Unlike the menu, the dialog does not wrap: Right on the dismiss button stays there and
        // announces nothing.
        QVERIFY(press(&dialog, KeySlot::Right));
        QCOMPARE(dialogChanges.take(), QStringList());
        dialog.close();
        // The message was never set, so it is missing from this list. The selected button is not
        // announced either, although Right had moved it to 1.
        QCOMPARE(dialogChanges.take(), (QStringList{"dialogVisible", "shown", "title", "hasTitle", "hasConfirm", "hasDismiss"}));
    }

    // The action opens a second menu from inside the first. If the menu closed after running the
    // action instead of before, it would close the one just opened.
    void menuSelectClosesThenRuns()
    {
        QStringList log;
        // Starts as true so that the later check also fails when the action never runs.
        bool openWhenRun = true;
        QList<MenuAction> list{{QStringLiteral("Reopen"), [&] {
                                    openWhenRun = menu.isOpen();
                                    openOptionMenu(entries(&log, {"X"}), QStringLiteral("Second"), 0,
                                                   QStringLiteral("Pick one"));
                                }}};
        openOptionMenu(list, QStringLiteral("First"));
        QCOMPARE(list.size(), 1);   // the caller's list is left as it was
        QVERIFY(press(&menu, KeySlot::Select));
        QVERIFY(!openWhenRun);
        QVERIFY(menu.isOpen());
        QCOMPARE(menu.title(), QStringLiteral("Second"));
        QCOMPARE(menu.subtitle(), QStringLiteral("Pick one"));
        QCOMPARE(menu.labels(), (QStringList{"X", "Back"}));
    }

    void menuBackEntryAndBackKeyClose()
    {
        QStringList log;
        openOptionMenu(entries(&log, {"A"}), QStringLiteral("T"), 1);
        // With one entry given, index 1 is the added "Back". In the last part below two entries
        // are given, so the same index is "B" and runs an action.
        menu.tapEntry(1);   // "Back"
        QVERIFY(!menu.isOpen());
        QVERIFY(menu.labels().isEmpty());

        openOptionMenu(entries(&log, {"A"}), QStringLiteral("T"));
        // The back key is used up by closing the menu, hence the answer Stay.
        QCOMPARE(QCoro::waitFor(sendBack(&menu)), BackAnswer::Stay);
        QVERIFY(!menu.isOpen());

        openOptionMenu(entries(&log, {"A", "B"}), QStringLiteral("T"));
        menu.tapEntry(1);
        // The log holds B alone, so neither of the two earlier closings ran an action.
        QCOMPARE(log, QStringList{"B"});
        QVERIFY(!menu.isOpen());
    }

    // An exception from an action must not escape through the key press. The key still counts as
    // handled, and the menu is closed despite the throw.
    void failingMenuActionLeavesNoMenu()
    {
        openOptionMenu({{QStringLiteral("Broken"), [] { throw std::runtime_error("boom"); }}},
                       QStringLiteral("T"));
        QVERIFY(press(&menu, KeySlot::Select));
        QVERIFY(!menu.isOpen());
    }

    void messageBoxHasOneButton()
    {
        dialog.showMessage(message(QStringLiteral("No subtitle found.")));
        QVERIFY(dialog.isOpen());
        QVERIFY(dialog.shown());
        QVERIFY(!dialog.hasConfirm());
        QVERIFY(dialog.hasDismiss());
        QVERIFY(!dialog.hasTitle());
        // Index 0 is the dismiss button here because there is no confirm button; in a question
        // dismiss has index 1. Right has nowhere to go, so the index stays 0.
        QCOMPARE(dialog.selectedButton(), 0);
        QCOMPARE(dialog.dismissLabel(), QStringLiteral("Cancel"));
        QVERIFY(press(&dialog, KeySlot::Right));
        QCOMPARE(dialog.selectedButton(), 0);
        QVERIFY(press(&dialog, KeySlot::Select));
        QVERIFY(!dialog.isOpen());
        QVERIFY(!dialog.shown());
    }

    // The keys are sent in order, then the number of confirmations and whether the dialog is still
    // open are compared. In "rs" from confirm, Right moves to dismiss and Select closes the
    // dialog, giving 0 confirmations.
    void questionButtons_data()
    {
        QTest::addColumn<bool>("focusDismiss");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<int>("confirms");
        QTest::addColumn<bool>("open");
        QTest::newRow("confirm selected first") << false << "s" << 1 << false;
        QTest::newRow("right then select dismisses") << false << "rs" << 0 << false;
        QTest::newRow("dismiss selected first") << true << "s" << 0 << false;
        QTest::newRow("right does nothing on dismiss") << true << "rs" << 0 << false;
        QTest::newRow("left moves to confirm") << true << "ls" << 1 << false;
        QTest::newRow("long select acts like select") << true << "lL" << 1 << false;
        QTest::newRow("up and down do nothing") << true << "ud" << 0 << true;
        QTest::newRow("back closes") << false << "b" << 0 << false;
    }
    void questionButtons()
    {
        QFETCH(bool, focusDismiss);
        QFETCH(QString, keys);
        QFETCH(int, confirms);
        QFETCH(bool, open);
        int confirmed = 0;
        MessageOptions options;
        options.title = QStringLiteral("Are you sure?");
        // Having an onConfirm action is what gives the dialog its confirm button.
        options.onConfirm = [&] { ++confirmed; };
        options.focusDismiss = focusDismiss;
        dialog.showMessage(options);
        QVERIFY(dialog.hasConfirm());
        QCOMPARE(dialog.selectedButton(), focusDismiss ? 1 : 0);
        QCOMPARE(dialog.confirmLabel(), QStringLiteral("Confirm"));
        for (QChar k : keys) {
            // Case matters: 'l' is Left and 'L' is a long select. A letter not listed here counts
            // as Back and closes the dialog.
            const KeySlot slot = k == u's' ? KeySlot::Select : k == u'L' ? KeySlot::LongSelect
                               : k == u'r' ? KeySlot::Right : k == u'l' ? KeySlot::Left
                               : k == u'u' ? KeySlot::Up : k == u'd' ? KeySlot::Down : KeySlot::Back;
            QVERIFY(press(&dialog, slot));
        }
        QCOMPARE(confirmed, confirms);
        QCOMPARE(dialog.isOpen(), open);
    }

    // The dialog closes before its action runs: a message shown by the action stays up, and a
    // second select cannot run the action again.
    void confirmClosesFirstAndRunsOnce()
    {
        int deletes = 0;
        MessageOptions options;
        options.title = QStringLiteral("Delete playlist?");
        options.onConfirm = [&] {
            ++deletes;
            // A failing QVERIFY returns from this lambda alone, so the message below would not be
            // shown and the checks after the key press would fail as well.
            QVERIFY(!dialog.isOpen());
            dialog.showMessage(message(QStringLiteral("Playlist deleted")));
        };
        dialog.showMessage(options);
        QVERIFY(press(&dialog, KeySlot::Select));
        QCOMPARE(deletes, 1);
        QVERIFY(dialog.isOpen());
        QCOMPARE(dialog.message(), QStringLiteral("Playlist deleted"));
        QVERIFY(!dialog.hasConfirm());
        // This select dismisses the second message. The tap on confirm then reaches a closed
        // dialog, which must not run the old delete action again.
        QVERIFY(press(&dialog, KeySlot::Select));
        dialog.tapConfirm();
        QCOMPARE(deletes, 1);
        QVERIFY(!dialog.isOpen());
    }

    void dialogLabelsAndVisibility()
    {
        MessageOptions options;
        options.message = QStringLiteral("Expired on: 2026-01-01");
        options.dismissLabel = QStringLiteral("Okay");
        dialog.showMessage(options);
        QCOMPARE(dialog.dismissLabel(), QStringLiteral("Okay"));
        QVERIFY(dialog.shown());
        dialog.tapDismiss();
        QVERIFY(!dialog.isOpen());

        // Open and shown are separate: a dialog with no texts is still open, it just has nothing
        // to display.
        dialog.showMessage(MessageOptions{});
        QVERIFY(dialog.isOpen());
        QVERIFY(!dialog.shown());   // neither title nor message: nothing to draw
    }

    // Each value announces its own change, and only when it changes.
    void loadingTexts()
    {
        auto &loading = LoadingOverlayController::instance();
        // Hiding first gives a known start, with the overlay hidden and the default text in place,
        // before changes are recorded.
        loading.showLoading(false);
        testsupport::PropertyChanges changes(loading);
        loading.showLoading(true);
        QVERIFY(loading.loadingVisible());
        QCOMPARE(loading.loadingText(), QStringLiteral("Loading..."));
        // The text is not announced because it was already "Loading..." while hidden.
        QCOMPARE(changes.take(), QStringList{"loadingVisible"});
        loading.showLoading(true, QStringLiteral("Downloading movies..."));
        QCOMPARE(loading.loadingText(), QStringLiteral("Downloading movies..."));
        QCOMPARE(changes.take(), QStringList{"loadingText"});
        loading.showLoading(false);
        QVERIFY(!loading.loadingVisible());
        // Hiding also puts the default text back, so both values change. The next plain
        // showLoading(true) then does not show the old download text.
        QCOMPARE(changes.take(), (QStringList{"loadingVisible", "loadingText"}));
    }

    // Before the overlay layer exists the catalogue's hooks only log; afterwards they show.
    void catalogueHooksReachTheOverlays()
    {
        // Unset hooks stand for the time before binding. They are cleared here because an earlier
        // binding would make the early calls open the overlays.
        showLoadingHook() = nullptr;
        showMessageHook() = nullptr;
        showMessage(message(QStringLiteral("early")));
        showLoading(true);
        QVERIFY(!dialog.isOpen());
        QVERIFY(!LoadingOverlayController::instance().loadingVisible());

        bindAppOverlayHooks();
        showLoading(true, QStringLiteral("Downloading channels..."));
        QCOMPARE(LoadingOverlayController::instance().loadingText(), QStringLiteral("Downloading channels..."));
        showMessage(message(QStringLiteral("Playlist already exists")));
        QCOMPARE(dialog.message(), QStringLiteral("Playlist already exists"));
        // Unbinds both hooks so that later calls from elsewhere do not open the overlays through
        // them.
        showLoadingHook() = nullptr;
        showMessageHook() = nullptr;
    }

    void focusPanelFades()
    {
        FocusPanelState panel;
        QVERIFY(panel.empty());
        // At rest the shade is almost clear but not exactly 0.
        QCOMPARE(panel.shadeOpacity(), 0.0005);

        // The clock starts before setShown(), so the measured time covers the short wait as well
        // as the fade. The lower limit of 100 ms catches a fade that jumps straight to its end.
        QElapsedTimer clock;
        clock.start();
        panel.setShown(true);
        QVERIFY(panel.empty());   // the fade starts 5 ms later
        QTRY_COMPARE_WITH_TIMEOUT(panel.progress(), 1.0, 1000);
        QVERIFY(clock.elapsed() >= 100);
        QVERIFY(!panel.empty());
        QCOMPARE(panel.contentOpacity(), 0.99);
        // The blur is a computed floating-point value, so it is compared with a small tolerance.
        QVERIFY(qAbs(panel.blurSigma() - 10.01) < 1e-9);

        panel.setShown(false);
        // The panel becoming empty and the progress reaching 0 are waited for separately, so the
        // test does not depend on both happening at the same step.
        QTRY_VERIFY_WITH_TIMEOUT(panel.empty(), 1000);
        QTRY_COMPARE_WITH_TIMEOUT(panel.progress(), 0.0, 1000);
    }

    // Each run goes on from where the fade stands, in one direction: no step jumps to the far end
    // and back (which would build the panel's content and blur again, or tear them down).
    void focusPanelRunsNeverJumpBack()
    {
        FocusPanelState panel;
        QList<double> steps;
        connect(&panel, &FocusPanelState::progressChanged, this, [&] { steps << panel.progress(); });
        // Equal neighbours are allowed: rising accepts 0.2, 0.2, 0.5 but rejects 0.2, 0.5, 0.4.
        // Fewer than two steps pass, so the progress has to be checked separately.
        const auto monotonic = [&steps](bool rising) {
            for (qsizetype i = 1; i < steps.size(); ++i)
                if (rising ? steps[i] < steps[i - 1] : steps[i] > steps[i - 1])
                    return false;
            return true;
        };

        panel.setShown(true);
        QTRY_COMPARE_WITH_TIMEOUT(panel.progress(), 1.0, 1000);
        QVERIFY2(monotonic(true), qPrintable(QDebug::toString(steps)));

        // The upward steps must go, or the downward check would fail on them.
        steps.clear();
        panel.setShown(false);
        QTRY_COMPARE_WITH_TIMEOUT(panel.progress(), 0.0, 1000);
        QVERIFY2(monotonic(false), qPrintable(QDebug::toString(steps)));

        // Reversed on the way up: it may rise on through the 5 ms wait, then only falls.
        panel.setShown(true);
        QTRY_VERIFY_WITH_TIMEOUT(panel.progress() >= 0.3, 1000);
        // Begins the list with the present progress, so that the first step after the reversal is
        // compared with where the fade stood.
        steps = {panel.progress()};
        panel.setShown(false);
        QTRY_COMPARE_WITH_TIMEOUT(panel.progress(), 0.0, 1000);
        qsizetype top = 0;
        // Finds the end of the remaining rise. For 0.3, 0.4, 0.5, 0.4, 0 top becomes 2, the first
        // two steps are removed and 0.5, 0.4, 0 is checked as falling. If the fade falls at once,
        // top stays 0 and nothing is removed.
        while (top + 1 < steps.size() && steps[top + 1] >= steps[top])
            ++top;
        steps.remove(0, top);
        QVERIFY2(monotonic(false), qPrintable(QDebug::toString(steps)));
    }

    // A second change within the 5 ms wait starts a new wait: the panel never shows.
    void focusPanelToggledBackShowsNothing()
    {
        FocusPanelState panel;
        bool everShown = false;
        // Once set, the flag stays set, so even a panel shown for a single step is noticed after
        // it has gone again.
        connect(&panel, &FocusPanelState::progressChanged, this, [&] { everShown |= !panel.empty(); });
        // The two calls follow directly, with no events handled between them, so the first wait
        // cannot end before the second call.
        panel.setShown(true);
        panel.setShown(false);
        QTest::qWait(150);   // does not happen: long past the wait, the panel has still not shown
        QVERIFY(!everShown);
        QVERIFY(panel.empty());
    }
};

// Registers the class as "app_overlays", the argument that makes the test program run it alone.
TARNOVELLE_TEST(AppOverlaysTest)
#include "tst_app_overlays.moc"
