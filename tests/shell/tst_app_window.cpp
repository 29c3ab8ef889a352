#include "support/test_registry.h"

#include "catalog/preferences_store.h"
#include "catalog/settings.h"
#include "shell/key_navigation_host_state.h"
#include "shell/root_app_state.h"
#include "views/network_images.h"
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
        globalSettings() = Settings{};
        loadedPlaylists().clear();
        textEntryHandlers() = {};
    }

    void pageHostAnswersAndTakesThePageBack()
    {
        RootAppState root({});
        const QUrl view = QUrl::fromLocalFile(QStringLiteral(TARNOVELLE_TEST_DATA "/BlankScreen.qml"));
        for (const QString route : {QStringLiteral("/"), QStringLiteral("/movie/info")}) {
            root.navigator()->registerScreen(route, [view](Page &page, Navigator &) {
                page.setScreen(new QObject, view);
            });
        }
        bool overMayClose = false;
        root.pageKeyHandlers().onBack = [&]() -> QCoro::Task<bool> { co_return overMayClose; };

        QQmlApplicationEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/"));
        installViewSupport(engine);
        engine.setInitialProperties({{QStringLiteral("root"), QVariant::fromValue(&root)}});
        engine.load(QUrl(QStringLiteral("qrc:/Tarnovelle/Shell/Main.qml")));
        QVERIFY(!engine.rootObjects().isEmpty());
        auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst());
        QVERIFY(window);
        root.setWindow(window);
        root.initRootApp();
        QTRY_VERIFY_WITH_TIMEOUT(root.started(), 20000);
        QVERIFY(QTest::qWaitForWindowExposed(window));

        Page *home = root.navigator()->currentPage();
        QTRY_VERIFY_WITH_TIMEOUT(hasFocusInside(window, hostOf(window, home)), 20000);

        root.navigator()->push(QStringLiteral("/movie/info"));
        Page *over = root.navigator()->currentPage();
        QVERIFY(over != home);
        QTRY_VERIFY_WITH_TIMEOUT(hasFocusInside(window, hostOf(window, over)), 20000);

        // The page's own answer decides: "stay" keeps it, "close" closes it.
        root.navigator()->maybePop();
        QCOMPARE(root.navigator()->currentPage(), over);
        overMayClose = true;
        root.navigator()->maybePop();
        QCOMPARE(root.navigator()->currentPage(), home);

        // Uncovered, the page below gets the focus and its text fields' typing switch back.
        KeyNavigationHostState *homeHost = hostOf(window, home);
        QVERIFY(homeHost);
        QTRY_VERIFY_WITH_TIMEOUT(hasFocusInside(window, homeHost), 20000);
        textEntryHandlers().setTyping(true);
        QVERIFY(homeHost->typingActive());
    }
};

TARNOVELLE_TEST(AppWindowTest)
#include "tst_app_window.moc"
