#include "support/screenshot.h"
#include "support/test_registry.h"

#include "views/network_images.h"
#include "vod/movie_page_fixture.h"

#include <QQmlContext>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

using namespace tarnovelle;
using namespace testsupport;
using namespace vodtest;

namespace {

const QColor background(0x0c, 0x0e, 0x0e);

} // namespace

// Renders the movie and series details screens into <build>/screenshots and checks a few pixels.
class DetailsScreenshotsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { QVERIFY(m_cache.isValid()); }

    void movieWithMetadata()
    {
        MoviePage page;
        page.movie->continueToWatch = 0.35;
        QVERIFY(page.load());
        page.press(KeySlot::Right);
        const QImage shot = showMovie(page, "movie-details");
        // The backdrop lies on the right; the title and buttons on the left.
        QVERIFY(countNotBackground(shot, background, QRect(shot.width() * 4 / 5, 0, shot.width() / 5, shot.height())) > 20000);
        QVERIFY(countPixels(shot, Qt::white, QRect(0, 0, shot.width() / 2, shot.height())) > 2000);
    }

    void movieWithoutMetadata()
    {
        MoviePage page;
        page.metadata.fail(QStringLiteral("/3/search/movie"));
        page.panel.panel().onAction(QStringLiteral("get_movie_info"), jsonResponse(json{{"info", json::object()}}));
        QVERIFY(page.load());
        const QImage shot = showMovie(page, "movie-details-no-metadata");
        QVERIFY(countPixels(shot, Qt::white, QRect(0, 0, shot.width() / 2, shot.height())) > 500);
    }

private:
    QImage showMovie(MoviePage &page, const char *name)
    {
        QuickScene scene;
        installViewSupport(scene.engine(), m_cache.path());
        scene.engine().rootContext()->setContextProperty("screenState", page.state.get());
        if (!scene.loadData("import Tarnovelle.Vod\nMovieDetailsScreen { state: screenState }")) {
            qWarning() << scene.error();
            return {};
        }
        QTest::mouseMove(&scene.window(), QPoint(1, scene.window().height() - 1));
        scene.waitUntil([&] { return page.state->shown(); });
        scene.settle(1500);
        return scene.grab(QString::fromLatin1(name));
    }

    QTemporaryDir m_cache;
};

TARNOVELLE_TEST(DetailsScreenshotsTest)
#include "tst_details_screenshots.moc"
