#include "support/global_state.h"
#include "support/recording_program.h"
#include "support/screenshot.h"
#include "support/test_registry.h"

#include "shell/app_wiring.h"
#include "shell/desktop_applications.h"
#include "shell/key_navigation_host_state.h"
#include "shell/root_app_state.h"
#include "support/fake_catalog_store.h"
#include "vod/register_vod_screens.h"
#include "views/network_images.h"
#include "vod/movie_page_fixture.h"
#include "vod/open_link.h"
#include "vod/web_engine_setup.h"
#include "vod/web_view_screen_state.h"

#include <QDesktopServices>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace tarnovelle;
using namespace testsupport;
using namespace vodtest;

namespace {

const QColor pageColour(0x15, 0x65, 0xc0);

QByteArray trailerPage()
{
    return "<!doctype html><html><head><title>Trailer</title></head>"
           "<body style=\"margin:0;background:#1565c0;color:white;font:40px sans-serif\">"
           "<p style=\"padding:40px\">The trailer's watch page</p></body></html>";
}

// A page that tells its server every key and press it sees; its links lead off the site in the
// ways a page can, and one new window stays on it. Escape is taken by the page for itself.
QByteArray probePage(quint16 port)
{
    const QByteArray away = "http://localhost:" + QByteArray::number(port) + "/away";
    return "<!doctype html><html><head><title>Probe</title><style>"
           "body{margin:0;background:#1565c0;color:white;font:20px sans-serif}"
           "a,button{position:absolute;top:20px;width:150px;height:60px;background:#0d47a1;color:white}"
           "</style></head><body>"
           "<button id=\"play\" autofocus style=\"left:20px\" onclick=\"note('click-play')\">Play</button>"
           "<button style=\"left:190px\" onclick=\"note('click-other')\">Other</button>"
           "<a style=\"left:360px\" href=\"" + away + "\">away</a>"
           "<a style=\"left:530px\" href=\"tarnovelle-probe://open\">custom</a>"
           "<a style=\"left:700px\" href=\"data:text/html,inline\">data</a>"
           "<a style=\"left:870px\" href=\"" + away + "\" target=\"_blank\">new away</a>"
           "<a style=\"left:1040px\" href=\"/popup\" target=\"_blank\">new here</a>"
           "<script>"
           "function note(what) { fetch('/note?e=' + encodeURIComponent(what)); }"
           "document.addEventListener('keydown', e => { note('key-' + e.key);"
           " if (e.key === 'Escape') { e.preventDefault(); e.stopPropagation(); } }, true);"
           "document.addEventListener('mousedown', () => note('mousedown'));"
           "</script></body></html>";
}

// Counts the addresses the desktop is asked to open, as a web page hands them on.
class DesktopOpener : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public Q_SLOTS:
    void open(const QUrl &url) { opened << url; }
};

// The web view as the program shows it: over a details page, inside the page host that turns
// keys into the screen's keys, in a window of its own on the probe page.
struct ProbeView {
    explicit ProbeView(const QString &cachePath)
    {
        site.on("GET", "/watch", [this](const RecordedRequest &) {
            return textResponse(probePage(site.port()), 200, "text/html; charset=utf-8");
        });
        site.on("GET", "/popup", textResponse(trailerPage(), 200, "text/html; charset=utf-8"));
        site.on("GET", "/note", textResponse("ok"));
        applicationLookup() = [](const QString &) { return std::optional<DesktopApplication>(); };
        openLink(site.baseUrl() + QStringLiteral("/watch"), &page.nav);
        web = std::make_unique<WebViewScreenState>(page.context());
        web->start();
        installViewSupport(scene.engine(), cachePath);
        scene.engine().rootContext()->setContextProperty("webState", web.get());
        scene.engine().rootContext()->setContextProperty("webKeys", &page.keys);
    }

    bool show()
    {
        if (!scene.loadData("import Tarnovelle.Shell\nimport Tarnovelle.Vod\n"
                            "KeyNavigationHost { pageKeys: webKeys\n"
                            "  WebViewScreen { anchors.fill: parent; state: webState } }")) {
            qWarning() << scene.error();
            return false;
        }
        scene.window().requestActivate();
        view = scene.root()->findChild<QQuickItem *>("webView");
        // Loaded, and the page has the keys.
        return view && QTest::qWaitFor([this] {
            QQuickItem *focused = scene.window().activeFocusItem();
            return !view->property("loading").toBool() && focused &&
                   (focused == view || view->isAncestorOf(focused)) && !site.requests().isEmpty();
        }, 60000);
    }

    QStringList notes() const
    {
        QStringList seen;
        for (const RecordedRequest &request : site.requests())
            if (request.path == QLatin1String("/note"))
                seen << request.query.queryItemValue(QStringLiteral("e"), QUrl::FullyDecoded);
        return seen;
    }
    QStringList paths() const
    {
        QStringList seen;
        for (const RecordedRequest &request : site.requests())
            seen << request.path;
        return seen;
    }
    // A point of the page, in page pixels from its top left corner.
    QPoint at(int x, int y) const { return view->mapToScene(QPointF(x, y)).toPoint(); }
    void click(int x, int y) { QTest::mouseClick(&scene.window(), Qt::LeftButton, {}, at(x, y)); }

    FixtureServer site;
    MoviePage page;
    std::unique_ptr<WebViewScreenState> web;
    QuickScene scene;
    QQuickItem *view = nullptr;
};

// A screen that counts the down keys it is given.
class CountingScreen : public ScreenState {
public:
    CountingScreen(const ScreenContext &context, int *downs) : ScreenState(context), m_downs(downs) {}
    QCoro::Task<bool> keyDown(int) override
    {
        ++*m_downs;
        co_return true;
    }

private:
    int *m_downs;
};

// Whether the window's keyboard focus lies inside the host the window made for the page.
bool focusInPageHost(QQuickWindow *window, Page *page)
{
    for (QQuickItem *item = window->activeFocusItem(); item; item = item->parentItem()) {
        const auto hosts = item->findChildren<KeyNavigationHostState *>(Qt::FindDirectChildrenOnly);
        for (KeyNavigationHostState *host : hosts) {
            if (host->page() == page)
                return true;
        }
    }
    return false;
}

DesktopApplication application(const QString &program, const QStringList &categories)
{
    DesktopApplication entry;
    entry.id = QStringLiteral("stub.desktop");
    entry.exec = {program, QStringLiteral("%u")};
    entry.categories = categories;
    return entry;
}

} // namespace

// A details page's link opens in the desktop's handler of its scheme unless that is a web
// browser (or none, or it does not start): then in the web view pushed over the page.
class WebViewTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { QVERIFY(m_cache.isValid()); }
    // Each case's lookup captures its own locals.
    void init() { testsupport::resetGlobalState(); }

    void browserHandlerOpensTheWebView()
    {
        FixtureServer site;
        site.on("GET", "/watch", textResponse(trailerPage(), 200, "text/html; charset=utf-8"));
        MoviePage page;
        QVERIFY(page.load());
        RecordingProgram browser;
        QStringList asked;
        applicationLookup() = [&](const QString &type) -> std::optional<DesktopApplication> {
            asked << type;
            return application(browser.path(), {"Network", "WebBrowser"});
        };
        const QString link = site.baseUrl() + QStringLiteral("/watch?v=abc_D-1");
        openLink(link, &page.nav);
        QCOMPARE(asked, QStringList{"x-scheme-handler/http"});
        QCOMPARE(page.nav.depth(), 3);
        QCOMPARE(page.nav.currentPage()->routeName(), webViewRoute());

        WebViewScreenState web(page.context());
        web.start();
        QCOMPARE(web.url(), QUrl(link));
        QuickScene scene;
        installViewSupport(scene.engine(), m_cache.path());
        scene.engine().rootContext()->setContextProperty("webState", &web);
        QVERIFY2(scene.loadData("import Tarnovelle.Vod\nWebViewScreen { state: webState }"), qPrintable(scene.error()));
        QTRY_VERIFY_WITH_TIMEOUT(!site.requests().isEmpty(), 60000);
        QCOMPARE(site.requests().first().path, QStringLiteral("/watch"));
        QCOMPARE(site.requests().first().query.queryItemValue("v"), QStringLiteral("abc_D-1"));
        auto *view = scene.root()->findChild<QQuickItem *>("webView");
        QVERIFY(view);
        // The page fills the view under the bar with the back button and the address.
        const QImage shot = scene.grabWhen("web-view", [&](const QImage &image) {
            return countPixels(image, pageColour, itemRect(view, image)) > image.width() * image.height() / 2;
        }, 60000);
        QVERIFY(countPixels(shot, pageColour, itemRect(view, shot)) > shot.width() * shot.height() / 2);
        QVERIFY(countPixels(shot, Qt::white, QRect(0, 0, 120, 70)) > 300);
        // Its back button alone shows the focus.
        const QString problem = focusLookProblem(scene.root(), shot, Qt::white);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        QVERIFY(!browser.started());

        // Back closes the view and the details page has its keys again.
        QCOMPARE(page.back(), BackAnswer::MayClose);
        QCOMPARE(page.nav.depth(), 2);
        QCOMPARE(page.focus(), QStringLiteral("0,0"));
        QVERIFY(page.press(KeySlot::Right));
        QCOMPARE(page.focus(), QStringLiteral("0,2"));
    }

    // The back button and Back close the view; a key that reaches the screen itself (the page
    // does not have the keys) hands them to the page and leaves the view open.
    void backButtonAndBackClose()
    {
        MoviePage page;
        openLink(QStringLiteral("http://127.0.0.1:1/watch?v=a"), &page.nav);
        QCOMPARE(page.nav.depth(), 3);
        {
            WebViewScreenState web(page.context());
            web.start();
            web.tapBack();
            QCOMPARE(page.nav.depth(), 2);
        }
        openLink(QStringLiteral("http://127.0.0.1:1/watch?v=a"), &page.nav);
        WebViewScreenState web(page.context());
        web.start();
        QSignalSpy focusAsked(&web, &WebViewScreenState::pageFocusRequested);
        QVERIFY(page.press(KeySlot::Down));
        QVERIFY(page.press(KeySlot::Select));
        QCOMPARE(page.nav.depth(), 3);
        QCOMPARE(focusAsked.size(), 2);
        QCOMPARE(page.back(), BackAnswer::MayClose);
        QCOMPARE(page.nav.depth(), 2);
    }

    // In the real window: the web view closed with Escape while its page still loads, opened
    // again 1.2 s later and closed the same way; each page arrives once its view has gone. The
    // page below keeps the keys.
    void keysStayBelowAViewClosedWhileLoading()
    {
        FixtureServer site;
        int asked = 0;
        site.on("GET", "/watch", [&asked](const RecordedRequest &) {
            ScriptedResponse response = textResponse(trailerPage(), 200, "text/html; charset=utf-8");
            response.holdUntil = QStringLiteral("watch-%1").arg(++asked);
            return response;
        });
        testsupport::UnopenedStore store;
        RootAppState root(store, StartupServices{});
        int downs = 0;
        root.registerScreen(QStringLiteral("/"), RouteFlags{.sectionPage = true},
                            QUrl::fromLocalFile(QStringLiteral(TARNOVELLE_SOURCE_DIR "/tests/shell/data/BlankScreen.qml")),
                            [&downs](const ScreenContext &context) { return new CountingScreen(context, &downs); });
        registerVodScreens(root);
        QQmlApplicationEngine engine;
        QQuickWindow *window = openMainWindow(engine, root, m_cache.path());
        QVERIFY(window);
        QTRY_VERIFY_WITH_TIMEOUT(root.started(), 20000);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        window->requestActivate();
        Page *home = root.navigator()->currentPage();
        QTRY_VERIFY_WITH_TIMEOUT(focusInPageHost(window, home), 20000);
        auto *stack = window->findChild<QQuickItem *>(QStringLiteral("pageStack"));
        QVERIFY(stack);

        for (int open = 1; open <= 2; ++open) {
            if (open == 2)
                QTest::qWait(1200);   // the input: the viewer opens the trailer again a moment later
            root.navigator()->push(webViewRoute(), {{QStringLiteral("url"), QUrl(site.baseUrl() + QStringLiteral("/watch"))}});
            Page *web = root.navigator()->currentPage();
            QTRY_VERIFY_WITH_TIMEOUT(focusInPageHost(window, web), 20000);
            QTRY_COMPARE_WITH_TIMEOUT(site.heldCount(QStringLiteral("watch-%1").arg(open)), 1, 60000);
            QTest::keyClick(window, Qt::Key_Escape);
            QTRY_COMPARE(root.navigator()->currentPage(), home);
            // The page comes while its view slides away.
            site.release(QStringLiteral("watch-%1").arg(open));
            QTRY_VERIFY_WITH_TIMEOUT(!stack->property("busy").toBool(), 20000);
        }
        QTRY_VERIFY_WITH_TIMEOUT(focusInPageHost(window, home), 20000);
        QTest::keyClick(window, Qt::Key_Down);
        QTRY_COMPARE(downs, 1);
        QTest::qWait(500);   // does not happen: nothing takes the focus away later
        QVERIFY(focusInPageHost(window, home));
    }

    // The main frame stays on the link's own host, in http or https; a frame within the page
    // (a player it embeds) loads https only.
    void navigationFilter_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("mainFrame");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("same page") << "https://video.example/watch?v=a" << true << true;
        QTest::newRow("same host, http") << "http://VIDEO.example/other" << true << true;
        QTest::newRow("same host, other port") << "https://video.example:8443/x" << true << true;
        QTest::newRow("other host") << "https://elsewhere.example/watch" << true << false;
        QTest::newRow("sub-domain") << "https://ads.video.example/" << true << false;
        QTest::newRow("custom scheme") << "tarnovelle-probe://open" << true << false;
        QTest::newRow("file") << "file:///etc/passwd" << true << false;
        QTest::newRow("data") << "data:text/html,hi" << true << false;
        QTest::newRow("script") << "javascript:alert(1)" << true << false;
        QTest::newRow("frame, https elsewhere") << "https://player.example/embed" << false << true;
        QTest::newRow("frame, http") << "http://video.example/embed" << false << false;
        QTest::newRow("frame, data") << "data:text/html,hi" << false << false;
        QTest::newRow("frame, file") << "file:///etc/passwd" << false << false;
    }
    void navigationFilter()
    {
        QFETCH(QString, address);
        QFETCH(bool, mainFrame);
        QFETCH(bool, allowed);
        MoviePage page;
        page.nav.push(webViewRoute(), {{QStringLiteral("url"), QUrl(QStringLiteral("https://video.example/watch?v=a"))}});
        WebViewScreenState web(page.context());
        QCOMPARE(web.allowsNavigation(QUrl(address), mainFrame), allowed);
    }

    // The page takes the pointer and the keys: arrows, space and Enter reach it, Enter presses
    // what it focuses. Escape still closes the view though the page takes it for itself.
    void pageTakesPointerAndKeys()
    {
        ProbeView probe(m_cache.path());
        QVERIFY(probe.show());
        QTest::keyClick(&probe.scene.window(), Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(probe.notes().contains("click-play"), 20000);
        QTest::keyClick(&probe.scene.window(), Qt::Key_Down);
        QTest::keyClick(&probe.scene.window(), Qt::Key_Space);
        QTRY_VERIFY_WITH_TIMEOUT(probe.notes().contains("key- "), 20000);
        QVERIFY(probe.notes().contains("key-Enter"));
        QVERIFY(probe.notes().contains("key-ArrowDown"));
        probe.click(260, 50);
        QTRY_VERIFY_WITH_TIMEOUT(probe.notes().contains("click-other"), 20000);
        QVERIFY(probe.notes().contains("mousedown"));
        QCOMPARE(probe.page.nav.depth(), 3);

        QTest::keyClick(&probe.scene.window(), Qt::Key_Escape);
        QTRY_COMPARE(probe.page.nav.depth(), 2);
        QVERIFY(!probe.notes().contains("key-Escape"));
    }

    // Links off the site load nothing and no scheme is handed to the desktop; a new window on
    // the same host opens in the view, whose bar shows the address it moved to.
    void viewStaysOnItsSite()
    {
        DesktopOpener desktop;
        QDesktopServices::setUrlHandler(QStringLiteral("tarnovelle-probe"), &desktop, "open");
        ProbeView probe(m_cache.path());
        QVERIFY(probe.show());
        const QString first = probe.site.baseUrl() + QStringLiteral("/watch");
        QCOMPARE(probe.web->address(), first);
        for (int x : {430, 600, 770, 940})
            probe.click(x, 50);
        probe.click(1110, 50);
        // The clicks are taken in order: once the last one's page is up, the earlier ones are
        // done with.
        QTRY_VERIFY_WITH_TIMEOUT(probe.paths().contains("/popup"), 20000);
        QTRY_COMPARE(probe.web->address(), probe.site.baseUrl() + QStringLiteral("/popup"));
        QVERIFY2(!probe.paths().contains("/away"), qPrintable(probe.paths().join(' ')));
        QVERIFY(desktop.opened.isEmpty());
        QCOMPARE(probe.page.nav.depth(), 3);
        QDesktopServices::unsetUrlHandler(QStringLiteral("tarnovelle-probe"));
    }

    void otherApplicationOpensNoView()
    {
        MoviePage page;
        RecordingProgram player;
        applicationLookup() = [&](const QString &) -> std::optional<DesktopApplication> {
            return application(player.path(), {"AudioVideo", "Video"});
        };
        const QString link = QStringLiteral("https://127.0.0.1:1/watch?v=abc");
        openLink(link, &page.nav);
        QCOMPARE(player.waitForArguments(), QStringList{link});
        QCOMPARE(page.nav.depth(), 2);
    }

    void noHandlerOrNoStartOpensTheView_data()
    {
        QTest::addColumn<bool>("handler");
        QTest::newRow("no handler") << false;
        QTest::newRow("handler does not start") << true;
    }
    void noHandlerOrNoStartOpensTheView()
    {
        QFETCH(bool, handler);
        MoviePage page;
        QTemporaryDir dir;
        applicationLookup() = [&](const QString &) -> std::optional<DesktopApplication> {
            if (!handler)
                return std::nullopt;
            return application(dir.filePath(QStringLiteral("no such player")), {"AudioVideo"});
        };
        openLink(QStringLiteral("https://127.0.0.1:1/watch?v=abc"), &page.nav);
        QCOMPARE(page.nav.depth(), 3);
        QCOMPARE(page.nav.currentPage()->routeName(), webViewRoute());
    }

    void onlyWebLinksOpen_data()
    {
        QTest::addColumn<QString>("link");
        QTest::newRow("file") << "file:///etc/passwd";
        QTest::newRow("script") << "javascript:alert(1)";
        QTest::newRow("relative") << "/watch?v=abc";
        QTest::newRow("no host") << "https:///watch";
        QTest::newRow("empty") << "";
    }
    void onlyWebLinksOpen()
    {
        QFETCH(QString, link);
        MoviePage page;
        int asked = 0;
        applicationLookup() = [&](const QString &) -> std::optional<DesktopApplication> {
            ++asked;
            return std::nullopt;
        };
        openLink(link, &page.nav);
        QCOMPARE(asked, 0);
        QCOMPARE(page.nav.depth(), 2);
    }

    // Chromium's sandbox is switched off for the root user, where it cannot start, and for no
    // one else, CI or not.
    void sandboxOffForRootAlone()
    {
        const QByteArray ci = qgetenv("CI");
        qputenv("CI", "true");
        QVERIFY(webEngineSandboxCannotStart(0));
        QVERIFY(!webEngineSandboxCannotStart(1000));
        ci.isNull() ? qunsetenv("CI") : qputenv("CI", ci);
    }

private:
    QTemporaryDir m_cache;
};

TARNOVELLE_TEST(WebViewTest)
#include "tst_web_view.moc"
