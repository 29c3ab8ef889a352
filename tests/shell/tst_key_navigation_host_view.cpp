#include "support/function_receiver.h"
#include "support/test_registry.h"

#include "shell/key_classifier.h"
#include "shell/key_navigation_host_state.h"
#include "views/key_receiver.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <memory>

using namespace tarnovelle;

// The page host in a real window: keys reach the page's handlers, every key is taken by the
// host (Tab moves no focus), and a focused item inside the page still lets keys through to it.
class KeyNavigationHostViewTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void keysReachThePage()
    {
        KeyClassifier::instance().reset();
        QQmlEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/"));
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nimport Tarnovelle.Shell\n"
                          "Window { width: 400; height: 300; visible: true\n"
                          "  property alias host: host\n"
                          "  KeyNavigationHost { id: host; anchors.fill: parent\n"
                          "    Rectangle { objectName: \"other\"; width: 50; height: 50; activeFocusOnTab: true } } }",
                          QUrl());
        std::unique_ptr<QObject> root(component.create());
        QVERIFY2(root, qPrintable(component.errorString()));
        auto *window = qobject_cast<QQuickWindow *>(root.get());
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(window));

        testsupport::FunctionReceiver receiver;
        PageKeys handlers;
        handlers.setReceiver(&receiver);
        QStringList log;
        receiver.onKey = [&](KeySlot slot, int step) -> QCoro::Task<bool> {
            if (slot == KeySlot::Down)
                log << QStringLiteral("down:%1").arg(step);
            else if (slot == KeySlot::Select)
                log << QStringLiteral("select");
            co_return slot == KeySlot::Down || slot == KeySlot::Select;
        };
        auto *host = root->property("host").value<QQuickItem *>();
        QVERIFY(host);
        auto *state = host->property("hostState").value<KeyNavigationHostState *>();
        QVERIFY(state);
        state->setPageKeys(&handlers);
        QTRY_VERIFY(window->activeFocusItem() != nullptr);
        QQuickItem *focused = window->activeFocusItem();

        QTest::keyClick(window, Qt::Key_Down);
        QTRY_COMPARE(log, QStringList{"down:1"});
        QTest::keyClick(window, Qt::Key_Return);
        QTRY_COMPARE(log, (QStringList{"down:1", "select"}));
        QTest::keyClick(window, Qt::Key_Tab);
        QCOMPARE(log, (QStringList{"down:1", "select"}));
        QCOMPARE(window->activeFocusItem(), focused);
    }

    void returnInATextFieldStaysInTheField()
    {
        // Return in a field submits the field only: neither its press nor its release reaches
        // the page as a select (which would act on the row the submit moved to).
        KeyClassifier::instance().reset();
        QQmlEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/"));
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nimport Tarnovelle.Shell\nimport Tarnovelle.Views\n"
                          "Window { width: 600; height: 300; visible: true\n"
                          "  property alias host: host\n"
                          "  property alias field: field\n"
                          "  property int submits: 0\n"
                          "  KeyNavigationHost { id: host; anchors.fill: parent\n"
                          "    TextInputField { id: field; width: 500; onSubmitted: { submits++; active = false } } } }",
                          QUrl());
        std::unique_ptr<QObject> root(component.create());
        QVERIFY2(root, qPrintable(component.errorString()));
        auto *window = qobject_cast<QQuickWindow *>(root.get());
        QVERIFY(QTest::qWaitForWindowExposed(window));
        testsupport::FunctionReceiver receiver;
        PageKeys handlers;
        handlers.setReceiver(&receiver);
        QStringList log;
        receiver.onKey = [&](KeySlot slot, int) -> QCoro::Task<bool> {
            if (slot == KeySlot::Select)
                log << QStringLiteral("select");
            if (slot == KeySlot::Down)
                log << QStringLiteral("down");
            co_return slot == KeySlot::Select || slot == KeySlot::Down;
        };
        auto *state = root->property("host").value<QQuickItem *>()->property("hostState").value<KeyNavigationHostState *>();
        state->setPageKeys(&handlers);
        auto *field = root->property("field").value<QQuickItem *>();
        QTRY_VERIFY(window->activeFocusItem() != nullptr);
        field->setProperty("active", true);
        QTRY_VERIFY(field->property("hasFocus").toBool());

        QTest::keyClick(window, Qt::Key_A);
        QTest::keyPress(window, Qt::Key_Return);
        QCOMPARE(root->property("submits").toInt(), 1);
        // The submit moves on at once (here: typing ends) and the host takes the focus back,
        // so the release arrives at the host.
        QVERIFY(!field->property("hasFocus").toBool());
        state->pageShown();
        QTRY_VERIFY(window->activeFocusItem() != nullptr);
        QTest::keyRelease(window, Qt::Key_Return);
        QTest::qWait(50);   // does not happen: the release is not taken for a select
        QVERIFY2(log.isEmpty(), qPrintable(log.join(QLatin1Char(' '))));

        // With the field closed, Enter is the page's select again.
        QTest::keyClick(window, Qt::Key_Return);
        QTRY_COMPARE(log, QStringList{"select"});

        // A field the page closes (an arrow moved on from it) gives the keys back to the page at
        // once: the next arrow reaches it.
        field->setProperty("active", true);
        QTRY_VERIFY(field->property("hasFocus").toBool());
        field->setProperty("active", false);
        QVERIFY(!field->property("hasFocus").toBool());
        // A press within the classifier's bounce gap of the last key is left out: pressed again.
        for (int i = 0; i < 10 && log.size() < 2; ++i) {
            QTest::keyClick(window, Qt::Key_Down);
            QTest::qWaitFor([&log] { return log.size() == 2; }, 200);
        }
        QCOMPARE(log, (QStringList{"select", "down"}));
    }
};

TARNOVELLE_TEST(KeyNavigationHostViewTest)
#include "tst_key_navigation_host_view.moc"
