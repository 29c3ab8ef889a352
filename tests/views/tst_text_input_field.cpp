/*
 * Tests the text field twice: first as the bare C++ state object, then as the QML item in a
 * window. An edit stores the text and starts a pause, and the changed signal follows only when the
 * pause ends or a flush cuts it short; submits and taps are reported at once. Signal spies watch
 * what the owner hears, while the recorder below stands in the process-wide hooks to see what the
 * key navigation host hears.
 */
#include "support/test_registry.h"

#include "support/screenshot.h"

#include "views/network_images.h"
#include "views/text_entry_hooks.h"
#include "views/text_input_field_state.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

using namespace tarnovelle;

namespace {

// Records what the field tells the page's key navigation host.
struct HostRecorder {
    // Every call is kept in order with its argument, so a test can compare the whole list and
    // notice one report too many.
    QList<bool> typing;
    QList<bool> reclaims;
    // The hooks are global and the lambdas hold this object's address, so a recorder must not be
    // copied or moved, and two must not live at once: the second would replace the first.
    HostRecorder()
    {
        textEntryHandlers().setTextEntry = [this](bool t) { typing.append(t); };
        reclaimOverlayHandlersHook() = [this](bool force) { reclaims.append(force); };
    }
    // Clears the hooks so that no later call reaches a dead recorder. The tests declare the
    // recorder before the field, so it is destroyed after it and still catches what the field says
    // while going away.
    ~HostRecorder()
    {
        textEntryHandlers().setTextEntry = nullptr;
        reclaimOverlayHandlersHook() = nullptr;
    }
};

} // namespace

class TextInputFieldTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void reportsOnceAfterThePause()
    {
        TextInputFieldState field;
        QSignalSpy changed(&field, &TextInputFieldState::changed);
        for (const char *text : {"h", "he", "hel", "hell", "hello"})
            field.edit(QString::fromLatin1(text));
        // Nothing yet: the pause has not passed.
        QCOMPARE(changed.count(), 0);
        // A count of 0 alone would also hold if the edits were ignored; the pending flag shows
        // that a report is waiting.
        QVERIFY(field.changePending());
        QCOMPARE(field.changeTimer().interval(), 400);
        QVERIFY(field.changeTimer().isSingleShot());
        QTRY_COMPARE_WITH_TIMEOUT(changed.count(), 1, 2000);
        QCOMPARE(changed.at(0).at(0).toString(), QStringLiteral("hello"));
        QVERIFY(!field.changePending());
        // 450 ms is the 400 ms interval plus a margin, long enough for a wrongly restarted timer
        // to fire again.
        QTest::qWait(450);   // does not happen: a pause later, no second report
        QCOMPARE(changed.count(), 1);
    }

    void deletingTheLastCharacterReportsEmptyText()
    {
        TextInputFieldState field;
        // The text must differ from the edit that follows, so that going from "a" to nothing is a
        // real change.
        field.setInitialText(QStringLiteral("a"));
        QSignalSpy changed(&field, &TextInputFieldState::changed);
        field.edit(QString());
        QTRY_COMPARE_WITH_TIMEOUT(changed.count(), 1, 2000);
        // QString compares null and empty as equal, so this accepts either form.
        QCOMPARE(changed.at(0).at(0).toString(), QString());
    }

    void withoutListenerNoTimerRuns()
    {
        TextInputFieldState field;
        field.setReportsChanges(false);
        field.edit(QStringLiteral("abc"));
        // With reporting off the edit is still stored, but nothing is left pending that a timer or
        // a flush could deliver.
        QVERIFY(!field.changePending());
        QCOMPARE(field.text(), QStringLiteral("abc"));
    }

    void submitReportsAtOnceThenTheTextAfterThePause()
    {
        HostRecorder host;
        TextInputFieldState field;
        QSignalSpy changed(&field, &TextInputFieldState::changed);
        QSignalSpy submitted(&field, &TextInputFieldState::submitted);
        field.edit(QStringLiteral("news"));
        field.submit();
        QCOMPARE(submitted.count(), 1);
        // Exactly one reclaim, and with force set.
        QCOMPARE(host.reclaims, QList<bool>{true});
        // Submitting does not flush the edit: the text is still pending and arrives by the normal
        // pause. An owner that needs it at once has to read the field's text itself.
        QCOMPARE(changed.count(), 0);
        QVERIFY(field.changePending());
        QTRY_COMPARE_WITH_TIMEOUT(changed.count(), 1, 2000);
        QCOMPARE(changed.at(0).at(0).toString(), QStringLiteral("news"));
    }

    void flushReportsAWaitingChangeAtOnce()
    {
        TextInputFieldState first;
        TextInputFieldState second;
        QSignalSpy firstChanged(&first, &TextInputFieldState::changed);
        QSignalSpy secondChanged(&second, &TextInputFieldState::changed);
        first.edit(QStringLiteral("abc"));
        // Takes no field as argument, so it has to find the waiting ones itself; the second field
        // shows that one without an edit stays silent.
        flushPendingTextChanges();
        QCOMPARE(firstChanged.count(), 1);
        QCOMPARE(firstChanged.at(0).at(0).toString(), QStringLiteral("abc"));
        QVERIFY(!first.changePending());
        QCOMPARE(secondChanged.count(), 0);   // nothing waited there
        // The flush must also disarm the timer. Otherwise the same text would come again when the
        // pause runs out, which this wait would catch.
        QTest::qWait(TextInputFieldState::changeDelayMs + 100);   // does not happen: past the pause
        QCOMPARE(firstChanged.count(), 1);    // it is not reported a second time
    }

    void tapBeginsTextEntry()
    {
        HostRecorder host;
        TextInputFieldState field;
        QSignalSpy tapped(&field, &TextInputFieldState::tapped);
        field.tap();
        QCOMPARE(tapped.count(), 1);
        QCOMPARE(tapped.at(0).at(0).toBool(), true);
        QCOMPARE(host.typing, QList<bool>{true});
    }

    // The QML field in a window: it takes the focus when highlighted, reports typed (not
    // masked) text, handles Return itself, and gives the focus up when `active` clears.
    void fieldInAWindow()
    {
        HostRecorder host;
        testsupport::QuickScene scene;
        // Prepares the engine before the QML that imports the app's views is loaded.
        installViewSupport(scene.engine());
        QVERIFY2(scene.loadData("import QtQuick\nimport Tarnovelle.Views\n"
                                "Item {\n"
                                "  property var changes: []\n"
                                "  property int submits: 0\n"
                                "  property int taps: 0\n"
                                "  TextInputField { objectName: 'field'; width: 500; hint: 'Password'; masked: true\n"
                                "    highlighted: true; initialText: 'abc'\n"
                                "    onEdited: text => changes = changes.concat([text])\n"
                                "    onSubmitted: submits++\n"
                                "    onTapped: taps++ }\n"
                                "}\n"),
                 qPrintable(scene.error()));
        QQuickItem *field = scene.root()->findChild<QQuickItem *>(QStringLiteral("field"));
        // Focus settles through the event loop, so it is waited for, not read straight after
        // loading.
        QVERIFY(scene.waitUntil([&] { return field->property("hasFocus").toBool(); }));
        QCOMPARE(host.typing, QList<bool>{true});
        QCOMPARE(field->property("text").toString(), QStringLiteral("abc"));
        QQuickItem *input = scene.window().activeFocusItem();
        QVERIFY(input);
        // The cursor stands behind the three initial characters, which is why the keys typed below
        // append and give "abcde".
        QCOMPARE(input->property("cursorPosition").toInt(), 3);
        // Masking changes only the displayed text, here three bullets (U+2022); the text property
        // above still gives "abc".
        QCOMPARE(input->property("displayText").toString(), QString(3, QChar(0x2022)));

        QTest::keyClick(&scene.window(), Qt::Key_D);
        QTest::keyClick(&scene.window(), Qt::Key_E);
        QTest::keyClick(&scene.window(), Qt::Key_Return);
        // The submit is counted directly after the key press, while the edit still waits for its
        // pause.
        QCOMPARE(scene.root()->property("submits").toInt(), 1);
        QCOMPARE(host.reclaims, QList<bool>{true});
        // Two typed letters make one report, and Return adds neither a character nor a report of
        // its own.
        QVERIFY(scene.waitUntil([&] { return scene.root()->property("changes").toList().size() == 1; }));
        QCOMPARE(scene.root()->property("changes").toList().value(0).toString(), QStringLiteral("abcde"));

        field->setProperty("active", true);
        QVERIFY(scene.waitUntil([&] { return host.typing.size() == 2; }));
        field->setProperty("active", false);
        // Clearing active drops the focus within the property write, so no waiting is needed here
        // or after setting it again.
        QVERIFY(!field->property("hasFocus").toBool());
        field->setProperty("active", true);
        QVERIFY(field->property("hasFocus").toBool());
        QVERIFY(scene.waitUntil([&] { return host.typing.size() == 3; }));

        // A tap on the field tells the owner and begins text entry.
        const QPointF centre = field->mapToScene(QPointF(field->width() / 2, field->height() / 2));
        QTest::mouseClick(&scene.window(), Qt::LeftButton, {}, centre.toPoint());
        QVERIFY(scene.waitUntil([&] { return scene.root()->property("taps").toInt() == 1; }));
        // The wait above ends at the first tap, so a second one for the same click could only show
        // up afterwards.
        QTest::qWait(100);   // does not happen: no second tap is reported for the one click
        QCOMPARE(scene.root()->property("taps").toInt(), 1);
        // One report from the highlight, two from the activations and one from the tap make 4.
        // Losing the focus adds none, or the total would be higher.
        QCOMPARE(host.typing.size(), 4);
    }
};

// The moc include that follows is needed because a class with Q_OBJECT is defined in a .cpp file.
TARNOVELLE_TEST(TextInputFieldTest)
#include "tst_text_input_field.moc"
