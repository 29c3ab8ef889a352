#include "support/global_state.h"
#include "support/recording_program.h"
#include "support/screenshot.h"
#include "support/test_registry.h"

#include "shell/desktop_applications.h"
#include "views/network_images.h"
#include "vod/movie_page_fixture.h"
#include "vod/open_link.h"
#include "vod/web_view_screen_state.h"

#include <QQmlContext>
#include <QQuickItem>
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
        QVERIFY(page.press(KeySlot::Back));
        QCOMPARE(page.nav.depth(), 2);
        QCOMPARE(page.focus(), QStringLiteral("0,0"));
        QVERIFY(page.press(KeySlot::Right));
        QCOMPARE(page.focus(), QStringLiteral("0,2"));
    }

    void backButtonAndSelectClose()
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
        QVERIFY(page.press(KeySlot::Down));
        QCOMPARE(page.nav.depth(), 3);
        QVERIFY(page.press(KeySlot::Select));
        QCOMPARE(page.nav.depth(), 2);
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

private:
    QTemporaryDir m_cache;
};

TARNOVELLE_TEST(WebViewTest)
#include "tst_web_view.moc"
