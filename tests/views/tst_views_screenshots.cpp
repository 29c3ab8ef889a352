/*
 * Draws gallery pages of the shared views, saves a picture of each and counts pixels of known
 * colours inside the items' rectangles. Each test prepares the engine, loads its page, lets the
 * scene grab until a condition on the image holds, and then checks that image and some item
 * properties. The theme is shared by all tests here and has no reset between them, so a test that
 * changes it puts it back. The counts are mostly lower bounds, because fonts and antialiasing
 * shift the exact numbers.
 */
#include "support/test_registry.h"

#include "support/fixture_server.h"
#include "support/screenshot.h"

#include "views/label_rows_model.h"
#include "views/network_images.h"
#include "views/theme_state.h"

#include <QPainter>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

using namespace testsupport;

namespace {

// These two have to equal the theme's background and default accent, since the pixel counts search
// for exactly these colours.
const QColor background(0x0c, 0x0e, 0x0e);
const QColor accent(0xd8, 0x31, 0x3d);

// Builds a picture with a blue frame 40 pixels wide around a yellow field: 300 − 2 × 40 = 220 and
// 450 − 2 × 40 = 370. The yellow is what the picture test looks for on screen.
QByteArray posterPng()
{
    QImage image(300, 450, QImage::Format_RGB32);
    image.fill(QColor(0x39, 0x70, 0xe1));
    QPainter painter(&image);
    painter.fillRect(40, 40, 220, 370, QColor(0xf0, 0xc0, 0x20));
    // Ends painting before the image is encoded, so that all drawing has reached it.
    painter.end();
    return pngOf(image);
}

QUrl galleryUrl(const char *name)
{
    // The macro is a string literal that the compiler joins with the rest, so %1 is the page's
    // name inside the test data directory.
    return QUrl::fromLocalFile(QStringLiteral(TARNOVELLE_TEST_DATA "/%1.qml").arg(QLatin1String(name)));
}

QQuickItem *child(QuickScene &scene, const char *name)
{
    // Searches all descendants by objectName and gives null if none matches, so a name used here
    // must exist in the loaded page.
    return scene.root()->findChild<QQuickItem *>(QLatin1String(name));
}

} // namespace

// Renders every shared view in its states into <build>/screenshots and checks a few pixels.
class ViewsScreenshotsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_cache.isValid());
        // The accent may have been changed elsewhere in the same process, and the pixel checks
        // need the default one.
        tarnovelle::AppTheme::instance().resetAccentColour();
    }

    void texts()
    {
        QuickScene scene;
        tarnovelle::installViewSupport(scene.engine(), m_cache.path());
        QVERIFY2(scene.load(galleryUrl("Texts")), qPrintable(scene.error()));
        // The text may not be drawn in the first frame, so the grab waits for both the accent and
        // the plain text. The checks below repeat the conditions singly, so a failure names the
        // one that was missed.
        const QImage shot = scene.grabWhen(QStringLiteral("views-texts"), [&](const QImage &shot) {
            return countPixels(shot, accent) > 30 && countNotBackground(shot, background, itemRect(child(scene, "plain"), shot)) > 20;
        });
        // A pixel close to the bottom right corner, which the page leaves empty, shows that the
        // window has the app's background.
        QVERIFY(sameColour(shot.pixelColor(shot.width() - 2, shot.height() - 2), background));
        QVERIFY(countPixels(shot, accent) > 30);
        QVERIFY(countNotBackground(shot, background, itemRect(child(scene, "plain"), shot)) > 20);
        // Outside text is never rich text: the tags show as text, nothing turns red.
        QQuickItem *rich = child(scene, "rich");
        QVERIFY(rich->width() > 300);
        QCOMPARE(countPixels(shot, Qt::red, itemRect(rich, shot), 40), 0);
        // The shown overlay darkens the panel beneath it.
        const QRect panel = itemRect(child(scene, "panel"), shot);
        // Five pixels inside the panel, clear of its edge.
        const QColor darkened = shot.pixelColor(panel.left() + 5, panel.top() + 5);
        // Red has to lie between 1 and 25: darker than 0x1a (26), but not 0, as the overlay dims
        // the panel without blacking it out.
        QVERIFY(darkened.red() < 0x1a && darkened.red() > 0);
    }

    void buttons()
    {
        using tarnovelle::IconFont;
        using tarnovelle::iconGlyph;
        // Declared before the scene and so destroyed after it. The context property does not take
        // ownership, and the QML may use the model as long as the engine lives.
        tarnovelle::LabelRowsModel sortOptions;
        sortOptions.setRows({{"Added time", iconGlyph(IconFont::Material, 0xE03A)},
                             {"Rating", iconGlyph(IconFont::Material, 0xE5FC)},
                             {"Title", iconGlyph(IconFont::Material, 0xE649)},
                             {"Default", iconGlyph(IconFont::Material, 0xF5ED)}});
        QuickScene scene;
        tarnovelle::installViewSupport(scene.engine(), m_cache.path());
        // Has to be set before loading, because the page's bindings look the name up while it is
        // created.
        scene.engine().rootContext()->setContextProperty("sortOptions", &sortOptions);
        QVERIFY2(scene.load(galleryUrl("Buttons")), qPrintable(scene.error()));
        const QImage shot = scene.grabWhen(QStringLiteral("views-buttons"), [&](const QImage &shot) {
            return countPixels(shot, accent, itemRect(child(scene, "textButtonActive"), shot)) > 5000
                && countNotBackground(shot, background, itemRect(child(scene, "sortChooser"), shot)) > 1000
                && countPixels(shot, accent, itemRect(child(scene, "checkTicked"), shot)) > 100;
        });
        QVERIFY(sameColour(shot.pixelColor(shot.width() - 2, shot.height() - 2), background));
        // The active text button is filled with the accent, the inactive one is not.
        QVERIFY(countPixels(shot, accent, itemRect(child(scene, "textButtonActive"), shot)) > 5000);
        QCOMPARE(countPixels(shot, accent, itemRect(child(scene, "textButton"), shot)), 0);
        // Icon glyphs are drawn: the inactive back arrow is dim white on the background, the
        // active one dark on white.
        QVERIFY(countNotBackground(shot, background, itemRect(child(scene, "iconButton"), shot), 10) > 30);
        const QRect active = itemRect(child(scene, "iconButtonActive"), shot);
        QVERIFY(countPixels(shot, Qt::white, active) > 500);
        // Cuts 20 pixels from the left and right and 30 from the top and bottom, so that the dark
        // pixels counted belong to the glyph and not to the surroundings of the button.
        QVERIFY(countPixels(shot, background, active.adjusted(20, 30, -20, -30), 30) > 20);
        QVERIFY(countPixels(shot, accent, itemRect(child(scene, "chipSelected"), shot), 40) > 200);
        QVERIFY(countPixels(shot, accent, itemRect(child(scene, "checkTicked"), shot)) > 100);
        // White on the accent fill is the tick itself; the fill alone would satisfy the line
        // above.
        QVERIFY(countPixels(shot, Qt::white, itemRect(child(scene, "checkTicked"), shot), 20) > 100);
        QVERIFY(countNotBackground(shot, background, itemRect(child(scene, "sortChooser"), shot)) > 1000);
        // Nothing visible can be counted here, so the item is asked directly: with an implicit
        // height of 0 it claims no room.
        QCOMPARE(child(scene, "emptyChooser")->implicitHeight(), 0.0);
    }

    void pictures()
    {
        // Outlives the scene below, so requests still open when the scene is torn down have a
        // server behind them.
        FixtureServer server;
        ScriptedResponse poster;
        poster.body = posterPng();
        poster.contentType = "image/png";
        poster.headers = {{"Cache-Control", "max-age=3600"}};
        server.on("GET", QStringLiteral("/poster.png"), poster);
        ScriptedResponse stall;
        // One address has to stay unanswered, so that a picture can be caught in its loading
        // state.
        stall.stall = true;
        server.on("GET", QStringLiteral("/stall.png"), stall);

        QuickScene scene;
        tarnovelle::installViewSupport(scene.engine(), m_cache.path());
        QVERIFY2(scene.load(galleryUrl("Pictures")), qPrintable(scene.error()));
        // The server's address is known only at run time, so the page is loaded first and its
        // pictures get their addresses through this property.
        scene.root()->setProperty("base", server.baseUrl());
        QQuickItem *picture = child(scene, "picture");
        // Loading runs through the event loop; the picture has to report its status before its
        // pixels are worth grabbing.
        QVERIFY(scene.waitUntil([&] { return picture->property("status").toInt() == 1; }));
        const QImage shot = scene.grabWhen(QStringLiteral("views-pictures"), [&](const QImage &shot) {
            return countPixels(shot, QColor(0xf0, 0xc0, 0x20), itemRect(picture, shot), 12) > 1000
                && countPixels(shot, accent, itemRect(child(scene, "poster"), shot), 12) > 50
                && countPixels(shot, QColor(0x45, 0x48, 0x4a), itemRect(child(scene, "broken"), shot)) > 1000;
        });
        QVERIFY(sameColour(shot.pixelColor(shot.width() - 2, 2), background));
        // The yellow comes only from posterPng, so finding it proves that the served file was
        // fetched, decoded and drawn.
        QVERIFY(countPixels(shot, QColor(0xf0, 0xc0, 0x20), itemRect(picture, shot), 12) > 1000);
        QVERIFY(countPixels(shot, accent, itemRect(child(scene, "poster"), shot), 12) > 50);
        QVERIFY(countPixels(shot, accent, itemRect(child(scene, "spinner"), shot), 12) > 500);
        // A file address is never fetched: the error view shows and the owner is told.
        QCOMPARE(child(scene, "broken")->property("failed").toBool(), true);
        // A lower bound, as the exact number of error reports is not part of the rule.
        QVERIFY(scene.root()->property("errors").toInt() >= 1);
        QVERIFY(countPixels(shot, QColor(0x45, 0x48, 0x4a), itemRect(child(scene, "broken"), shot)) > 1000);
        QVERIFY(countPixels(shot, QColor(0x30, 0x35, 0x3c), itemRect(child(scene, "loading"), shot)) > 1000);
        // The bar is half filled at 0.5, an empty track at 1, absent at 0.
        QCOMPARE(countPixels(shot, accent, itemRect(child(scene, "progressFull"), shot), 12) > 100, true);
        // Eight pixels are cut from each side to leave out the edges. No background pixel in the
        // rest means that the item is covered there.
        QCOMPARE(countPixels(shot, background, itemRect(child(scene, "progressNone"), shot).adjusted(8, 8, -8, -8)), 0);
    }

    void textFields()
    {
        QuickScene scene;
        tarnovelle::installViewSupport(scene.engine(), m_cache.path());
        QVERIFY2(scene.load(galleryUrl("TextFields")), qPrintable(scene.error()));
        QQuickItem *username = child(scene, "username");
        // Waits for the focus first, so that the picture shows the field in its focused state.
        QVERIFY(scene.waitUntil([&] { return username->property("hasFocus").toBool(); }));
        // Looks only at a strip 60 pixels wide at the left of the search field, 5 pixels in from
        // its edges so that the border does not count. For a field at (100, 200) with height 54
        // that is x from 105 and y from 205, 44 pixels high. It serves as both the grab condition
        // and the final check.
        const auto glyph = [&](const QImage &image) {
            const QRect search = itemRect(child(scene, "search"), image);
            return countNotBackground(image, background, QRect(search.left() + 5, search.top() + 5, 60, search.height() - 10), 20) > 40;
        };
        const QImage shot = scene.grabWhen(QStringLiteral("views-text-fields"), glyph);
        QVERIFY(sameColour(shot.pixelColor(shot.width() - 2, shot.height() - 2), background));
        QCOMPARE(username->property("text").toString(), QStringLiteral("viewer"));
        QCOMPARE(child(scene, "password")->property("text").toString(), QStringLiteral("secret"));
        // One field at a time holds the focus, and here it is the username.
        QVERIFY(!child(scene, "password")->property("hasFocus").toBool());
        // The search glyph is drawn before the hint.
        QVERIFY(glyph(shot));
    }

    void searchEmpty()
    {
        // Draws the page with text at one and a half times its size, where overlong texts would
        // spread furthest.
        tarnovelle::AppTheme::instance().setTextSizeScale(150);
        QuickScene scene;
        tarnovelle::installViewSupport(scene.engine(), m_cache.path());
        QVERIFY2(scene.load(galleryUrl("SearchEmpty")), qPrintable(scene.error()));
        const QImage shot = scene.grabWhen(QStringLiteral("views-search-empty"), [](const QImage &shot) {
            return countNotBackground(shot, background, QRect(440, 160, 400, 400)) > 2000;
        });
        // Put back after the grab, which needs the large text, and before the checks, because a
        // failing check leaves the function at once and the tests after it would run with 150.
        tarnovelle::AppTheme::instance().setTextSizeScale(100);
        QVERIFY(sameColour(shot.pixelColor(2, 2), background));
        // The glyph and the two texts sit in the middle; the corners stay empty.
        QVERIFY(countNotBackground(shot, background, QRect(440, 160, 400, 400)) > 2000);
        // The middle area is 400 × 400 around the point (640, 360) and needs plenty of drawn
        // pixels; this one at the top left must not have a single one.
        QCOMPARE(countNotBackground(shot, background, QRect(0, 0, 300, 150)), 0);
    }

private:
    // One directory for all tests of the class, handed to each engine; it is removed together with
    // the test object.
    QTemporaryDir m_cache;
};

TARNOVELLE_TEST(ViewsScreenshotsTest)
#include "tst_views_screenshots.moc"
