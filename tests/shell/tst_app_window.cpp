#include "support/fake_catalog_store.h"
#include "support/global_state.h"
#include "support/test_registry.h"

#include "catalog/catalog_database.h"
#include "catalog/loaded_playlists.h"
#include "catalog/preferences_store.h"
#include "catalog/settings.h"
#include "core/remembered_window_size.h"
#include "shell/app_wiring.h"
#include "shell/key_navigation_host_state.h"
#include "shell/root_app_state.h"
#include "shell/screen_state.h"
#include "views/confirm_dialog_controller.h"
#include "views/text_entry_hooks.h"

#include <QGuiApplication>
#include <QPointer>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScopeGuard>
#include <QScreen>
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

    QCoro::Task<bool> keyDown(int) override
    {
        *m_log << m_name;
        co_return true;
    }
    QCoro::Task<BackAnswer> keyBack() override { co_return *m_mayClose ? BackAnswer::MayClose : BackAnswer::Stay; }

private:
    QString m_name;
    QStringList *m_log;
    const bool *m_mayClose;
};

// The real window over two pages of the screen above: "/" below, "/movie/info" pushed over it,
// whose back answers are the flags.
struct TwoPageWindow {
    testsupport::UnopenedStore store;
    RootAppState root{store, StartupServices{}};
    QStringList keysSeen;
    bool overMayClose = false;
    const bool homeMayClose = true;
    QQmlApplicationEngine engine;
    QQuickWindow *window = nullptr;
    QQuickItem *stack = nullptr;
    Page *home = nullptr;
    Page *over = nullptr;

    // The window shows the first page with its keys, then the second pushed over it, at rest
    // with its keys; false when a step did not come.
    bool open()
    {
        const QUrl view = QUrl::fromLocalFile(QStringLiteral(TARNOVELLE_TEST_DATA "/BlankScreen.qml"));
        root.registerScreen(QStringLiteral("/"), RouteFlags{.sectionPage = true}, view, [this](const ScreenContext &context) {
            return new NamedScreen(context, QStringLiteral("home"), &keysSeen, &homeMayClose);
        });
        root.registerScreen(QStringLiteral("/movie/info"), RouteFlags{}, view, [this](const ScreenContext &context) {
            return new NamedScreen(context, QStringLiteral("over"), &keysSeen, &overMayClose);
        });
        window = openMainWindow(engine, root);
        if (!window || !QTest::qWaitFor([this] { return root.started(); }, 20000)
            || !QTest::qWaitForWindowExposed(window))
            return false;
        stack = window->findChild<QQuickItem *>(QStringLiteral("pageStack"));
        home = root.navigator()->currentPage();
        if (!stack || !QTest::qWaitFor([this] { return hasFocusInside(window, hostOf(window, home)); }, 20000))
            return false;
        root.navigator()->push(QStringLiteral("/movie/info"));
        over = root.navigator()->currentPage();
        return over != home && QTest::qWaitFor([this] { return hasFocusInside(window, hostOf(window, over)); }, 20000)
            && QTest::qWaitFor([this] { return !stack->property("busy").toBool(); }, 20000);
    }
};

// A store that cannot be opened, with SQLite's reason at length: the start stops at it and
// the empty window says why.
class UnopenableStore : public testsupport::UnopenedStore {
public:
    QCoro::Task<StoreOpening> open() override
    {
        QStringList lines;
        for (int i = 1; i <= 80; ++i)
            lines << QStringLiteral("line %1 of what the database had to say about itself").arg(i);
        throw DatabaseError(lines.join(QLatin1Char('\n')).toStdString());
        co_return StoreOpening{};
    }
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

    // Asked for more room than its screen has (a size remembered on a larger screen), the
    // window opens fitted to the screen's available area, and that is the size remembered.
    void aWindowLargerThanItsScreenShrinksToIt()
    {
        const QSize saved = rememberedWindowSize();
        const auto restore = qScopeGuard([saved] { rememberedWindowSize() = saved; });
        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
        rememberedWindowSize() = available.size() + QSize(320, 180);
        TwoPageWindow f;
        QVERIFY(f.open());
        QVERIFY2(available.contains(f.window->frameGeometry()),
                 qPrintable(QStringLiteral("%1x%2").arg(f.window->width()).arg(f.window->height())));
        QCOMPARE(rememberedWindowSize(), f.window->size());
    }

    // A window manager keeps the window at least at its minimum size (at which every screen
    // has its menu bar and columns whole), and a remembered size below it opens at the minimum.
    void aWindowSmallerThanItsMinimumOpensAtIt()
    {
        const QSize saved = rememberedWindowSize();
        const auto restore = qScopeGuard([saved] { rememberedWindowSize() = saved; });
        rememberedWindowSize() = QSize(640, 400);
        TwoPageWindow f;
        QVERIFY(f.open());
        QCOMPARE(f.window->minimumSize(), QSize(1080, 560));
        QCOMPARE(f.window->size(), QSize(1080, 560));
    }

    // The message over the empty window of a start that failed takes the keys as every message
    // does: Up and Down scroll its text, Enter presses its button and Escape closes it.
    void theBoxOfAFailedStartTakesTheKeys_data()
    {
        QTest::addColumn<int>("closingKey");
        QTest::newRow("Enter") << int(Qt::Key_Return);
        QTest::newRow("Escape") << int(Qt::Key_Escape);
    }
    void theBoxOfAFailedStartTakesTheKeys()
    {
        QFETCH(int, closingKey);
        UnopenableStore store;
        RootAppState root(store, StartupServices{});
        QQmlApplicationEngine engine;
        QQuickWindow *window = openMainWindow(engine, root);
        QVERIFY(window && QTest::qWaitForWindowExposed(window));
        ConfirmDialogController &dialog = ConfirmDialogController::instance();
        QTRY_VERIFY_WITH_TIMEOUT(dialog.isOpen(), 20000);
        QCOMPARE(dialog.title(), QStringLiteral("The database cannot be opened"));
        QQuickItem *text = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((text = window->findChild<QQuickItem *>(QStringLiteral("confirmDialogTextView")))
                                     && text->property("interactive").toBool(),
                                 20000);
        QTRY_VERIFY_WITH_TIMEOUT(window->activeFocusItem(), 20000);

        QTest::keyClick(window, Qt::Key_Down);
        QTRY_VERIFY(text->property("contentY").toReal() > 0);
        // Pressed again while it does not act: an arrow this soon after the last key is
        // taken for a bounce.
        QVERIFY(QTest::qWaitFor([&] {
            QTest::keyClick(window, Qt::Key_Up);
            return text->property("contentY").toReal() == 0.0;
        }));
        QTest::keyClick(window, Qt::Key(closingKey));
        QTRY_VERIFY(!dialog.isOpen());
        QVERIFY(!root.started());
    }

    void pageHostAnswersAndTakesThePageBack()
    {
        TwoPageWindow f;
        QVERIFY(f.open());
        QTest::keyClick(f.window, Qt::Key_Down);
        QTRY_COMPARE(f.keysSeen, QStringList{"over"});

        // The page's own answer decides: "stay" keeps it, "close" closes it.
        f.root.navigator()->maybePop();
        QCOMPARE(f.root.navigator()->currentPage(), f.over);
        f.overMayClose = true;
        f.root.navigator()->maybePop();
        QCOMPARE(f.root.navigator()->currentPage(), f.home);

        // Uncovered, the page below gets the focus, its keys and its text fields' typing switch back.
        KeyNavigationHostState *homeHost = hostOf(f.window, f.home);
        QVERIFY(homeHost);
        QTRY_VERIFY_WITH_TIMEOUT(hasFocusInside(f.window, homeHost), 20000);
        textEntryHandlers().setTyping(true);
        QVERIFY(homeHost->typingActive());
        textEntryHandlers().setTyping(false);
        // Keys reach the page once the stack has finished its transition.
        QTRY_VERIFY_WITH_TIMEOUT(!f.stack->property("busy").toBool(), 20000);
        QTest::keyClick(f.window, Qt::Key_Down);
        QTRY_COMPARE(f.keysSeen, (QStringList{"over", "home"}));
    }

    void backLeavesAPushedPageThatMayClose()
    {
        TwoPageWindow f;
        QVERIFY(f.open());
        // The page still hides something: Escape leaves it open.
        QTest::keyClick(f.window, Qt::Key_Escape);
        QTest::qWait(200);   // does not happen: the page is not closed
        QCOMPARE(f.root.navigator()->currentPage(), f.over);
        // Nothing left to hide: Escape closes it, and the page below takes the keys again.
        f.overMayClose = true;
        QTest::keyClick(f.window, Qt::Key_Escape);
        QTRY_COMPARE(f.root.navigator()->currentPage(), f.home);
        QTRY_VERIFY_WITH_TIMEOUT(hasFocusInside(f.window, hostOf(f.window, f.home)), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!f.stack->property("busy").toBool(), 20000);
        // The last page stays, whatever it answers.
        QTest::keyClick(f.window, Qt::Key_Escape);
        QTest::qWait(200);   // does not happen: the last page is not closed
        QCOMPARE(f.root.navigator()->currentPage(), f.home);
        QCOMPARE(f.root.navigator()->depth(), 1);
    }

    // Something of a closed page (a load that ends late, a timer) takes the focus while the page
    // slides away, after the page below has taken the keys back; so does a page left below
    // another. Neither keeps it: the page on top has the keys.
    void aPageNotOnTopDoesNotTakeTheKeys()
    {
        TwoPageWindow f;
        QVERIFY(f.open());
        QPointer<QQuickItem> overHost = qobject_cast<QQuickItem *>(hostOf(f.window, f.over)->parent());
        QVERIFY(overHost);
        f.root.navigator()->pop();
        QTRY_VERIFY_WITH_TIMEOUT(hasFocusInside(f.window, hostOf(f.window, f.home)), 20000);
        QVERIFY2(overHost && f.stack->property("busy").toBool(), "the closed page was gone before it could take the focus");
        overHost->forceActiveFocus();
        QTRY_VERIFY_WITH_TIMEOUT(!f.stack->property("busy").toBool(), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(hasFocusInside(f.window, hostOf(f.window, f.home)), 20000);
        QTest::keyClick(f.window, Qt::Key_Down);
        QTRY_COMPARE(f.keysSeen, QStringList{"home"});

        // A page covered by another.
        f.root.navigator()->push(QStringLiteral("/movie/info"));
        Page *top = f.root.navigator()->currentPage();
        QTRY_VERIFY_WITH_TIMEOUT(hasFocusInside(f.window, hostOf(f.window, top)), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!f.stack->property("busy").toBool(), 20000);
        qobject_cast<QQuickItem *>(hostOf(f.window, f.home)->parent())->forceActiveFocus();
        QTRY_VERIFY_WITH_TIMEOUT(hasFocusInside(f.window, hostOf(f.window, top)), 20000);
        QTest::keyClick(f.window, Qt::Key_Down);
        QTRY_COMPARE(f.keysSeen, (QStringList{"home", "over"}));
    }

    // One page in place of the whole stack: the window's stack holds it alone, with the keys.
    void aPageAloneReplacesTheStack()
    {
        TwoPageWindow f;
        QVERIFY(f.open());
        f.root.navigator()->replaceAll(QStringLiteral("/"));
        Page *alone = f.root.navigator()->currentPage();
        QVERIFY(alone != f.home && alone != f.over);
        QTRY_VERIFY_WITH_TIMEOUT(hasFocusInside(f.window, hostOf(f.window, alone)), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!f.stack->property("busy").toBool(), 20000);
        QCOMPARE(f.stack->property("depth").toInt(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(!hostOf(f.window, f.home) && !hostOf(f.window, f.over), 20000);
        QTest::keyClick(f.window, Qt::Key_Down);
        QTRY_COMPARE(f.keysSeen, QStringList{"home"});
    }

    // A field open for typing keeps the page: the first Escape ends the typing, the next leaves.
    void backEndsTheTypingThenLeaves()
    {
        TwoPageWindow f;
        QVERIFY(f.open());
        f.overMayClose = true;
        textEntryHandlers().setTyping(true);
        KeyNavigationHostState *overHost = hostOf(f.window, f.over);
        QVERIFY(overHost && overHost->typingActive());
        QTest::keyClick(f.window, Qt::Key_Escape);
        QTRY_VERIFY(!overHost->typingActive());
        QCOMPARE(f.root.navigator()->currentPage(), f.over);
        QTest::qWait(100);   // the input: pressed again a moment later, not at the instant of the release
        QTest::keyClick(f.window, Qt::Key_Escape);
        QTRY_COMPARE(f.root.navigator()->currentPage(), f.home);
    }
};

TARNOVELLE_TEST(AppWindowTest)
#include "tst_app_window.moc"
