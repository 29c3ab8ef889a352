#include "support/global_state.h"
#include "support/test_registry.h"

#include "catalog/loaded_playlists.h"
#include "catalog/preferences_store.h"
#include "catalog/settings.h"
#include "shell/app_wiring.h"
#include "shell/key_navigation_host_state.h"
#include "shell/root_app_state.h"
#include "shell/screen_state.h"
#include "views/text_entry_hooks.h"

#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

using namespace tarnovelle;

namespace {

// The host that the running window made for a page, once it has one.
KeyNavigationHostState *hostOf(QObject *window, Page *page)
{
    const auto states = window->findChildren<KeyNavigationHostState *>();
    for (KeyNavigationHostState *state : states) {
        if (page && state->page() == page)
            return state;
    }
    return nullptr;
}

bool hasFocusInside(QQuickWindow *window, KeyNavigationHostState *state)
{
    auto *host = state ? qobject_cast<QQuickItem *>(state->parent()) : nullptr;
    for (QQuickItem *item = window->activeFocusItem(); host && item; item = item->parentItem()) {
        if (item == host)
            return true;
    }
    return false;
}

// A screen whose keys say which page they belong to.
class NamedScreen : public ScreenState {
public:
    NamedScreen(const ScreenContext &context, QString name, QStringList *log, const bool *mayClose)
        : ScreenState(context), m_name(std::move(name)), m_log(log), m_mayClose(mayClose)
    {
    }

protected:
    void installKeys(KeyHandlerSet &keys) override
    {
        keys.onDown = [this](int) -> QCoro::Task<bool> {
            *m_log << m_name;
            co_return true;
        };
        keys.onBack = [this]() -> QCoro::Task<bool> { co_return *m_mayClose; };
    }

private:
    QString m_name;
    QStringList *m_log;
    const bool *m_mayClose;
};

} // namespace

// The real application window over two pages: each page's host is bound to its page, so it
// answers the navigator's close requests and takes its page back when the page above closes.
class AppWindowTest : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
private Q_SLOTS:
    void init()
    {
        PreferencesStore::useFile(m_dir.filePath(QStringLiteral("prefs-%1.conf").arg(QTest::currentTestFunction())));
        testsupport::resetGlobalState();
    }

    void pageHostAnswersAndTakesThePageBack()
    {
        RootAppState root({});
        const QUrl view = QUrl::fromLocalFile(QStringLiteral(TARNOVELLE_TEST_DATA "/BlankScreen.qml"));
        QStringList keysSeen;
        bool overMayClose = false;
        const bool homeMayClose = true;
        root.registerScreen(QStringLiteral("/"), view, [&](const ScreenContext &context) {
            return new NamedScreen(context, QStringLiteral("home"), &keysSeen, &homeMayClose);
        });
        root.registerScreen(QStringLiteral("/movie/info"), view, [&](const ScreenContext &context) {
            return new NamedScreen(context, QStringLiteral("over"), &keysSeen, &overMayClose);
        });

        QQmlApplicationEngine engine;
        QQuickWindow *window = openMainWindow(engine, root);
        QVERIFY(window);
        QTRY_VERIFY_WITH_TIMEOUT(root.started(), 20000);
        QVERIFY(QTest::qWaitForWindowExposed(window));

        auto *stack = window->findChild<QQuickItem *>(QStringLiteral("pageStack"));
        QVERIFY(stack);
        Page *home = root.navigator()->currentPage();
        QTRY_VERIFY_WITH_TIMEOUT(hasFocusInside(window, hostOf(window, home)), 20000);

        root.navigator()->push(QStringLiteral("/movie/info"));
        Page *over = root.navigator()->currentPage();
        QVERIFY(over != home);
        QTRY_VERIFY_WITH_TIMEOUT(hasFocusInside(window, hostOf(window, over)), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!stack->property("busy").toBool(), 20000);
        QTest::keyClick(window, Qt::Key_Down);
        QTRY_COMPARE(keysSeen, QStringList{"over"});

        // The page's own answer decides: "stay" keeps it, "close" closes it.
        root.navigator()->maybePop();
        QCOMPARE(root.navigator()->currentPage(), over);
        overMayClose = true;
        root.navigator()->maybePop();
        QCOMPARE(root.navigator()->currentPage(), home);

        // Uncovered, the page below gets the focus, its keys and its text fields' typing switch back.
        KeyNavigationHostState *homeHost = hostOf(window, home);
        QVERIFY(homeHost);
        QTRY_VERIFY_WITH_TIMEOUT(hasFocusInside(window, homeHost), 20000);
        textEntryHandlers().setTyping(true);
        QVERIFY(homeHost->typingActive());
        textEntryHandlers().setTyping(false);
        // Keys reach the page once the stack has finished its transition.
        QTRY_VERIFY_WITH_TIMEOUT(!stack->property("busy").toBool(), 20000);
        QTest::keyClick(window, Qt::Key_Down);
        QTRY_COMPARE(keysSeen, (QStringList{"over", "home"}));
    }

    void backLeavesAPushedPageThatMayClose()
    {
        RootAppState root({});
        const QUrl view = QUrl::fromLocalFile(QStringLiteral(TARNOVELLE_TEST_DATA "/BlankScreen.qml"));
        QStringList keysSeen;
        bool overMayClose = false;
        const bool homeMayClose = true;
        root.registerScreen(QStringLiteral("/"), view, [&](const ScreenContext &context) {
            return new NamedScreen(context, QStringLiteral("home"), &keysSeen, &homeMayClose);
        });
        root.registerScreen(QStringLiteral("/movie/info"), view, [&](const ScreenContext &context) {
            return new NamedScreen(context, QStringLiteral("over"), &keysSeen, &overMayClose);
        });
        QQmlApplicationEngine engine;
        QQuickWindow *window = openMainWindow(engine, root);
        QVERIFY(window);
        QTRY_VERIFY_WITH_TIMEOUT(root.started(), 20000);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        auto *stack = window->findChild<QQuickItem *>(QStringLiteral("pageStack"));
        QVERIFY(stack);
        Page *home = root.navigator()->currentPage();
        root.navigator()->push(QStringLiteral("/movie/info"));
        Page *over = root.navigator()->currentPage();
        QTRY_VERIFY_WITH_TIMEOUT(hasFocusInside(window, hostOf(window, over)), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!stack->property("busy").toBool(), 20000);

        // The page still hides something: Escape leaves it open.
        QTest::keyClick(window, Qt::Key_Escape);
        QTest::qWait(200);
        QCOMPARE(root.navigator()->currentPage(), over);
        // Nothing left to hide: Escape closes it, and the page below takes the keys again.
        overMayClose = true;
        QTest::keyClick(window, Qt::Key_Escape);
        QTRY_COMPARE(root.navigator()->currentPage(), home);
        QTRY_VERIFY_WITH_TIMEOUT(hasFocusInside(window, hostOf(window, home)), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!stack->property("busy").toBool(), 20000);
        // The last page stays, whatever it answers.
        QTest::keyClick(window, Qt::Key_Escape);
        QTest::qWait(200);
        QCOMPARE(root.navigator()->currentPage(), home);
        QCOMPARE(root.navigator()->depth(), 1);
    }
};

TARNOVELLE_TEST(AppWindowTest)
#include "tst_app_window.moc"
