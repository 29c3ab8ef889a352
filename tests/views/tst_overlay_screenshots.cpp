#include "support/global_state.h"
#include "support/test_registry.h"

#include "support/screenshot.h"

#include "views/confirm_dialog_controller.h"
#include "views/focus_panel_state.h"
#include "views/loading_overlay_controller.h"
#include "views/option_menu_controller.h"

#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QQmlComponent>
#include <QTest>

#include <functional>
#include <memory>

using namespace tarnovelle;

namespace {

// How many pixels of the area (every second row and column) match.
int countPixels(const QImage &image, const QRect &area, const std::function<bool(QColor)> &match)
{
    int n = 0;
    const QRect r = area.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); y += 2)
        for (int x = r.left(); x <= r.right(); x += 2)
            n += match(image.pixelColor(x, y)) ? 1 : 0;
    return n;
}

bool near(QColor c, QColor want, int tolerance = 12)
{
    return testsupport::sameColour(c, want, tolerance);
}

bool isWhite(QColor c)
{
    return c.red() > 235 && c.green() > 235 && c.blue() > 235;
}

bool isLight(QColor c)
{
    return c.red() > 180 && c.green() > 180 && c.blue() > 180;
}

} // namespace

// Renders the app-wide overlays over a stand-in page into PNG files in the build folder and
// checks a few pixels of each.
class OverlayScreenshotsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<testsupport::QuickScene> scene;
    QColor accent;

    QList<FocusPanelState *> panels() const
    {
        return scene->root()->findChildren<FocusPanelState *>();
    }

    // Waits until every popup layer has finished its fade, then grabs the window.
    QImage settle(const QString &name)
    {
        const auto settled = [this] {
            for (FocusPanelState *panel : panels())
                if (panel->progress() != (panel->shown() ? 1.0 : 0.0))
                    return false;
            return true;
        };
        QTest::qWait(20);
        if (!QTest::qWaitFor(settled, 3000))
            qWarning("popup fade did not settle");
        QTest::qWait(50);
        return scene->grab(QStringLiteral("overlay_") + name);
    }

private Q_SLOTS:
    void initTestCase()
    {
        scene = std::make_unique<testsupport::QuickScene>();
        QVERIFY2(scene->load(QUrl::fromLocalFile(QStringLiteral(TARNOVELLE_TEST_DATA "/OverlayScene.qml"))),
                 qPrintable(scene->error()));
        // Keep the pointer off the overlays, which show their active look under it.
        QTest::mouseMove(&scene->window(), QPoint(1275, 715));
        QQmlComponent theme(&scene->engine());
        theme.setData("import Tarnovelle.Views\nimport QtQuick\nQtObject { property color c: Theme.accentColour }", QUrl());
        std::unique_ptr<QObject> t(theme.create());
        QVERIFY(t);
        accent = t->property("c").value<QColor>();
    }

    void init() { testsupport::resetGlobalState(); }

    void cleanupTestCase() { scene.reset(); }

    void noOverlayShowsThePage()
    {
        const QImage image = settle(QStringLiteral("none"));
        QVERIFY(near(image.pixelColor(5, 5), QColor(0x0c, 0x0e, 0x0e), 2));
        for (FocusPanelState *panel : panels())
            QVERIFY(panel->empty());
    }

    void loading()
    {
        LoadingOverlayController::instance().showLoading(true);
        const QImage image = settle(QStringLiteral("loading"));
        // Darkened to about half, and the accent spinner in the middle.
        QVERIFY(image.pixelColor(5, 5).red() <= 8);
        QVERIFY(countPixels(image, QRect(540, 200, 200, 220), [this](QColor c) { return near(c, accent, 40); }) > 20);
        QVERIFY(countPixels(image, QRect(440, 400, 400, 100), isLight) > 10);   // "Loading..."
    }

    void messageBox()
    {
        MessageOptions options;
        options.title = QStringLiteral("<b>Account expired.</b>");   // drawn as plain text
        options.message = QStringLiteral("Expired on: 2026-01-01");
        ConfirmDialogController::instance().showMessage(options);
        const QImage image = settle(QStringLiteral("message"));
        QVERIFY(countPixels(image, QRect(0, 300, 1280, 200), isWhite) > 50);
        // One highlighted button, filled with the accent colour.
        QVERIFY(countPixels(image, QRect(0, 380, 1280, 200), [this](QColor c) { return near(c, accent, 20); }) > 200);
    }

    void question()
    {
        MessageOptions options;
        options.title = QStringLiteral("Are you sure?");
        options.message = QStringLiteral("The playlist and everything saved for it will be deleted. This is a very long question that does not fit on one line of the window at all");
        options.onConfirm = [] {};
        options.focusDismiss = true;
        ConfirmDialogController::instance().showMessage(options);
        const QImage image = settle(QStringLiteral("question"));
        // The right button (dismiss) is highlighted, the left one is not.
        const int right = countPixels(image, QRect(650, 380, 630, 200), [this](QColor c) { return near(c, accent, 20); });
        const int left = countPixels(image, QRect(0, 380, 630, 200), [this](QColor c) { return near(c, accent, 20); });
        QVERIFY(right > 200);
        QVERIFY(left < 20);
    }

    void emptyDialogIsNotDrawn()
    {
        ConfirmDialogController::instance().showMessage(MessageOptions{});
        settle(QStringLiteral("empty_dialog"));
        for (FocusPanelState *panel : panels())
            QVERIFY(panel->empty());
    }

    void optionMenu()
    {
        QList<MenuAction> entries;
        for (const char *label : {"Auto", "1:1", "4:3", "16:9"})
            entries.append({QString::fromLatin1(label), [] {}});
        openOptionMenu(entries, QStringLiteral("Picture mode"), 2, QStringLiteral("Choose how the picture fills the screen"));
        const QImage image = settle(QStringLiteral("option_menu"));
        // The selected entry is a white box with dark text; the accent frame and shadow surround it.
        QVERIFY(countPixels(image, QRect(320, 0, 640, 720), isWhite) > 500);
        const QRect selected(330, 395, 620, 35);
        QVERIFY(countPixels(image, selected, [](QColor c) { return c.red() < 60; }) > 20);
        QVERIFY(countPixels(image, QRect(300, 0, 680, 720), [this](QColor c) { return near(c, accent, 30); }) > 50);
    }
};

TARNOVELLE_TEST(OverlayScreenshotsTest)
#include "tst_overlay_screenshots.moc"
