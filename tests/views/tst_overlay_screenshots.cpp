#include "support/await_task.h"
#include "support/global_state.h"
#include "support/popup_fades.h"
#include "support/test_registry.h"

#include "support/screenshot.h"

#include "views/confirm_dialog_controller.h"
#include "views/focus_panel_state.h"
#include "views/loading_overlay_controller.h"
#include "views/option_menu_controller.h"
#include "views/spinner_window.h"
#include "views/theme_state.h"

#include <QPainter>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QQmlComponent>
#include <QTest>

#include <functional>
#include <memory>

using namespace tarnovelle;
using testsupport::awaitTask;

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

// Where an item lies in its window.
QRectF sceneArea(const QQuickItem *item)
{
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

// The parts of the open message box, once it has drawn them.
struct DialogItems {
    QQuickItem *title = nullptr;
    QQuickItem *message = nullptr;
    QQuickItem *view = nullptr;
    QQuickItem *confirm = nullptr;
    QQuickItem *dismiss = nullptr;
    bool found() const { return title && message && view && dismiss; }
};

DialogItems dialogItems(testsupport::QuickScene &scene)
{
    DialogItems items;
    const auto find = [&scene](const char *name) { return scene.root()->findChild<QQuickItem *>(QLatin1String(name)); };
    scene.waitUntil([&] {
        items = {find("confirmDialogTitle"), find("confirmDialogMessage"), find("confirmDialogTextView"),
                 find("confirmDialogConfirmButton"), find("confirmDialogDismissButton")};
        return items.found() && items.dismiss->isVisible();
    }, 10000);
    if (items.confirm && !items.confirm->isVisible())
        items.confirm = nullptr;
    return items;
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

    bool fadesSettled() const { return testsupport::popupFadesSettled(*scene->root()); }

    // Waits until every popup layer has finished its fade and the picture shows what `drawn`
    // checks, then saves it; a fade that never ends fails the test.
    QImage settle(const QString &name, const std::function<bool(const QImage &)> &drawn = {})
    {
        if (!scene->waitUntil([this] { return fadesSettled(); }, 30000))
            QTest::qFail("popup fade did not settle", __FILE__, __LINE__);
        return scene->grabWhen(QStringLiteral("overlay_") + name,
                               [&](const QImage &shot) { return fadesSettled() && (!drawn || drawn(shot)); });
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
        const auto page = [](const QImage &image) { return near(image.pixelColor(5, 5), QColor(0x0c, 0x0e, 0x0e), 2); };
        const QImage image = settle(QStringLiteral("none"), page);
        QVERIFY(page(image));
        for (FocusPanelState *panel : panels())
            QVERIFY(panel->empty());
    }

    void loading()
    {
        LoadingOverlayController::instance().showLoading(true);
        // Darkened to about half, and the accent spinner in the middle.
        const auto darkened = [](const QImage &image) { return image.pixelColor(5, 5).red() <= 8; };
        const auto spinner = [this](const QImage &image) {
            return countPixels(image, QRect(540, 200, 200, 220), [this](QColor c) { return near(c, accent, 40); }) > 20;
        };
        const auto label = [](const QImage &image) { return countPixels(image, QRect(440, 400, 400, 100), isLight) > 10; };   // "Loading..."
        const QImage image = settle(QStringLiteral("loading"),
                                    [&](const QImage &shot) { return darkened(shot) && spinner(shot) && label(shot); });
        QVERIFY(darkened(image));
        QVERIFY(spinner(image));
        QVERIFY(label(image));
    }

    // Once the overlay stands fully shown its spinner turns in a small window laid over the
    // spinner's square, showing the overlay's own pixels beneath the dots, while the spinner in
    // the window stands still (so the window draws no frames); hiding the overlay takes it away.
    void spinnerTurnsInASmallWindowOverTheStillOverlay()
    {
        LoadingOverlayController::instance().showLoading(true);
        SpinnerWindow *spinnerWindow = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((spinnerWindow = scene->root()->findChild<SpinnerWindow *>()) && spinnerWindow->covering(),
                                 30000);
        // The overlay's content goes with its fade-out, the small window with it.
        const QPointer<QQuickItem> spinner = spinnerWindow->spinner();
        const QPointer<QWindow> small = spinnerWindow->window();
        const QPointer<SpinnerWindow> guard = spinnerWindow;
        QVERIFY(spinner && small && small->isVisible());
        QVERIFY(!spinner->property("running").toBool());
        const QRectF square = spinner->mapRectToScene(QRectF(0, 0, spinner->width(), spinner->height()));
        const QRect area = square.toAlignedRect();
        QCOMPARE(small->geometry(), area);
        QCOMPARE(small->parent(), &scene->window());

        // The small window paints its dots over the overlay's own pixels.
        const auto accentPixels = [this](const QImage &image, const QRect &rect) {
            return countPixels(image, rect, [this](QColor c) { return near(c, accent, 40); });
        };
        const QImage window = scene->grab(QStringLiteral("overlay_loading_still"));
        const QImage pane = spinnerWindow->picture();
        pane.save(QStringLiteral(TARNOVELLE_BUILD_DIR "/screenshots/overlay_loading_spinner_window.png"));
        QCOMPARE(pane.size(), area.size());
        QVERIFY(accentPixels(pane, pane.rect()) > 20);
        for (const QPoint corner : {QPoint(2, 2), QPoint(area.width() - 3, 2), QPoint(2, area.height() - 3),
                                    QPoint(area.width() - 3, area.height() - 3)})
            QVERIFY2(near(pane.pixelColor(corner), window.pixelColor(area.topLeft() + corner), 2),
                     qPrintable(QStringLiteral("corner %1,%2").arg(corner.x()).arg(corner.y())));

        // The small window draws the dots where the spinner draws them at every step of a cycle.
        for (const double t : {0.0, 0.2, 0.35, 0.5, 0.65, 0.9}) {
            spinner->setProperty("t", t);
            const QImage drawn = scene->grab(QStringLiteral("overlay_loading_spinner_t%1").arg(int(t * 100)));
            QImage painted(drawn.size(), QImage::Format_RGB32);
            painted.fill(Qt::black);
            QPainter painter(&painted);
            SpinnerWindow::paintDots(painter, t, spinner->property("size").toDouble(), accent, square.topLeft());
            painter.end();
            int differing = 0;
            for (int y = area.top(); y <= area.bottom(); ++y)
                for (int x = area.left(); x <= area.right(); ++x)
                    differing += near(drawn.pixelColor(x, y), accent, 40) != near(painted.pixelColor(x, y), accent, 40);
            QVERIFY2(differing <= accentPixels(painted, area) / 10 + 20,
                     qPrintable(QStringLiteral("t %1: %2 pixels differ").arg(t).arg(differing)));
        }

        LoadingOverlayController::instance().showLoading(false);
        QTRY_VERIFY_WITH_TIMEOUT(!small || !small->isVisible(), 10000);
        QVERIFY(!guard || !guard->covering());
        QVERIFY(!spinner || spinner->property("running").toBool());
    }

    void messageBox()
    {
        MessageOptions options;
        options.title = QStringLiteral("<b>Account expired.</b>");   // drawn as plain text
        options.message = QStringLiteral("Expired on: 2026-01-01");
        ConfirmDialogController::instance().showMessage(options);
        const auto text = [](const QImage &image) { return countPixels(image, QRect(0, 300, 1280, 200), isWhite) > 50; };
        // One highlighted button, filled with the accent colour.
        const auto button = [this](const QImage &image) {
            return countPixels(image, QRect(0, 380, 1280, 200), [this](QColor c) { return near(c, accent, 20); }) > 200;
        };
        const QImage image = settle(QStringLiteral("message"), [&](const QImage &shot) { return text(shot) && button(shot); });
        QVERIFY(text(image));
        QVERIFY(button(image));
    }

    void question()
    {
        MessageOptions options;
        options.title = QStringLiteral("Are you sure?");
        options.message = QStringLiteral("The playlist and everything saved for it will be deleted. This is a very long question that does not fit on one line of the window at all");
        options.onConfirm = [] {};
        options.focusDismiss = true;
        ConfirmDialogController::instance().showMessage(options);
        // The right button (dismiss) is highlighted, the left one is not.
        const auto highlighted = [this](const QImage &image, QRect area) {
            return countPixels(image, area, [this](QColor c) { return near(c, accent, 20); });
        };
        const QRect rightButton(650, 380, 630, 200);
        const QRect leftButton(0, 380, 630, 200);
        const QImage image = settle(QStringLiteral("question"),
                                    [&](const QImage &shot) { return highlighted(shot, rightButton) > 200 && highlighted(shot, leftButton) < 20; });
        QVERIFY(highlighted(image, rightButton) > 200);
        QVERIFY(highlighted(image, leftButton) < 20);
    }

    // The whole text of a message is drawn: a long title and a message of several paragraphs
    // (a sync's report) wrap, and the box grows with them; nothing is cut. A text taller than
    // the window scrolls, title and message together, above the buttons, which stay in the
    // window.
    void longMessagesAreDrawnWhole_data()
    {
        QTest::addColumn<int>("lines");
        QTest::addColumn<bool>("scrolls");
        QTest::newRow("a sync's report") << 3 << false;
        QTest::newRow("taller than the window") << 60 << true;
    }
    void longMessagesAreDrawnWhole()
    {
        QFETCH(int, lines);
        QFETCH(bool, scrolls);
        QStringList problems;
        for (int i = 1; i <= lines; ++i)
            problems << QStringLiteral("Line %1: the panel's list of live channels could not be read, and the disk is "
                                       "full: the movies could not be stored.").arg(i);
        MessageOptions options;
        options.title = QStringLiteral("The panel said something rather long about its own trouble today, more than fits");
        options.message = problems.join(QLatin1Char('\n')) + QStringLiteral("\n\nThe catalogue is incomplete. Try later.");
        ConfirmDialogController::instance().showMessage(options);

        const DialogItems dialog = dialogItems(*scene);
        QVERIFY(dialog.found());
        const auto button = [this](const QImage &image) {
            return countPixels(image, QRect(0, 0, 1280, 720), [this](QColor c) { return near(c, accent, 20); }) > 200;
        };
        const QImage image = settle(scrolls ? QStringLiteral("message_taller_than_window") : QStringLiteral("message_long"),
                                    button);
        QVERIFY(button(image));
        QVERIFY(!dialog.title->property("truncated").toBool());
        QVERIFY(!dialog.message->property("truncated").toBool());
        QVERIFY(dialog.title->height() > dialog.title->property("pixelSize").toReal() * 1.5);   // wrapped onto two lines or more
        const QRectF window(0, 0, 1280, 720);
        const QRectF titleArea = sceneArea(dialog.title);
        const QRectF messageArea = sceneArea(dialog.message);
        const QRectF viewArea = sceneArea(dialog.view);
        QVERIFY(window.contains(titleArea));
        QVERIFY(window.contains(viewArea));
        QVERIFY(viewArea.contains(titleArea));
        QVERIFY(titleArea.bottom() <= messageArea.top());
        // The buttons lie below the text, in the window: the accent fill of the highlighted one.
        QVERIFY(window.contains(sceneArea(dialog.dismiss)));
        QVERIFY(sceneArea(dialog.dismiss).top() >= viewArea.bottom());
        QVERIFY(countPixels(image, QRect(0, int(viewArea.bottom()), 1280, int(720 - viewArea.bottom())),
                            [this](QColor c) { return near(c, accent, 20); }) > 200);
        const qreal textHeight = messageArea.bottom() - titleArea.top();
        if (!scrolls) {
            QCOMPARE(dialog.view->height(), textHeight);   // the whole text shows at once
            QVERIFY(dialog.message->height() > dialog.message->property("pixelSize").toReal() * 4.5);   // its three lines and the note
            QVERIFY(!dialog.view->property("interactive").toBool());
            return;
        }
        QVERIFY(dialog.view->height() < textHeight);
        QVERIFY(dialog.view->property("interactive").toBool());
        // Down scrolls the text on; Up brings it back.
        QCOMPARE(dialog.view->property("contentY").toReal(), 0.0);
        QVERIFY(awaitTask(ConfirmDialogController::instance().keyDown(1)));
        QVERIFY(dialog.view->property("contentY").toReal() > 0);
        for (int i = 0; i < 200; ++i)
            awaitTask(ConfirmDialogController::instance().keyDown(1));
        QCOMPARE(sceneArea(dialog.message).bottom(), viewArea.bottom());   // the last line reached
        scene->grab(QStringLiteral("overlay_message_scrolled_to_its_end"));
        for (int i = 0; i < 200; ++i)
            awaitTask(ConfirmDialogController::instance().keyUp(1));
        QCOMPARE(dialog.view->property("contentY").toReal(), 0.0);
    }

    // At every text size the settings offer (80 % to 150 %), in the smallest window, a question
    // whose title (a panel's, 300 characters) and text take more than the window keeps both of
    // its buttons whole in view: the title and the text scroll together above them.
    void aLongQuestionAtEveryTextSizeKeepsItsButtons_data()
    {
        QTest::addColumn<int>("textSize");
        QTest::newRow("80 %") << 80;
        QTest::newRow("100 %") << 100;
        QTest::newRow("150 %") << 150;
    }
    void aLongQuestionAtEveryTextSizeKeepsItsButtons()
    {
        QFETCH(int, textSize);
        AppTheme::instance().setTextSizeScale(textSize);
        const QSize size(1080, 560);
        testsupport::QuickScene small(size);
        QVERIFY2(small.load(QUrl::fromLocalFile(QStringLiteral(TARNOVELLE_TEST_DATA "/OverlayScene.qml"))),
                 qPrintable(small.error()));
        QTest::mouseMove(&small.window(), QPoint(size.width() - 5, size.height() - 5));
        QString title;
        while (title.size() < 300)
            title += QStringLiteral("The panel's own word on the account, said at length. ");
        title.truncate(300);
        QStringList lines;
        for (int i = 1; i <= 16; ++i)
            lines << QStringLiteral("Line %1 of what the panel had to add about it, which goes on for a while.").arg(i);
        MessageOptions options;
        options.title = title;
        options.message = lines.join(QLatin1Char('\n'));
        options.onConfirm = [] {};
        ConfirmDialogController::instance().showMessage(options);

        const DialogItems dialog = dialogItems(small);
        QVERIFY(dialog.found() && dialog.confirm);
        const QRectF window(QPointF(0, 0), QSizeF(size));
        const auto buttonsWhole = [&](const QImage &) {
            return testsupport::popupFadesSettled(*small.root()) && window.contains(sceneArea(dialog.confirm))
                && window.contains(sceneArea(dialog.dismiss));
        };
        const QImage image = small.grabWhen(QStringLiteral("overlay_long_question_text_%1").arg(textSize), buttonsWhole);
        QVERIFY(buttonsWhole(image));
        // Both buttons drawn: the highlighted one's accent fill inside its own area.
        const QRect confirmArea = sceneArea(dialog.confirm).toAlignedRect();
        QVERIFY(countPixels(image, confirmArea, [this](QColor c) { return near(c, accent, 20); }) > 200);
        QVERIFY(countPixels(image, sceneArea(dialog.dismiss).toAlignedRect(), isWhite) > 50);   // its outline and label
        QVERIFY(!dialog.title->property("truncated").toBool());
        QVERIFY(!dialog.message->property("truncated").toBool());
        // The text view lies above the buttons in the window and holds more than it shows:
        // the title and then the text, one scrolled with the other.
        const QRectF viewArea = sceneArea(dialog.view);
        QVERIFY(window.contains(viewArea));
        QVERIFY(viewArea.bottom() <= sceneArea(dialog.confirm).top());
        QVERIFY(dialog.view->property("interactive").toBool());
        QCOMPARE(sceneArea(dialog.title).top(), viewArea.top());
        const qreal titleTop = sceneArea(dialog.title).top();
        const qreal messageTop = sceneArea(dialog.message).top();
        QVERIFY(awaitTask(ConfirmDialogController::instance().keyDown(1)));
        const qreal moved = titleTop - sceneArea(dialog.title).top();
        QVERIFY(moved > 0);
        QCOMPARE(messageTop - sceneArea(dialog.message).top(), moved);
        for (int i = 0; i < 200; ++i)
            awaitTask(ConfirmDialogController::instance().keyDown(1));
        QCOMPARE(sceneArea(dialog.message).bottom(), viewArea.bottom());   // the last line reached
        QVERIFY(buttonsWhole(small.grab(QStringLiteral("overlay_long_question_text_%1_scrolled").arg(textSize))));
        ConfirmDialogController::instance().close();
    }

    void emptyDialogIsNotDrawn()
    {
        ConfirmDialogController::instance().showMessage(MessageOptions{});
        // Long enough for a shown panel to have begun its fade: this one never begins.
        QTest::qWait(70);   // does not happen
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
        // The selected entry is a white box with dark text; the accent frame and shadow surround it.
        const auto box = [](const QImage &image) { return countPixels(image, QRect(320, 0, 640, 720), isWhite) > 500; };
        const QRect selected(330, 395, 620, 35);
        const auto darkText = [&](const QImage &image) {
            return countPixels(image, selected, [](QColor c) { return c.red() < 60; }) > 20;
        };
        const auto frame = [this](const QImage &image) {
            return countPixels(image, QRect(300, 0, 680, 720), [this](QColor c) { return near(c, accent, 30); }) > 50;
        };
        const QImage image = settle(QStringLiteral("option_menu"),
                                    [&](const QImage &shot) { return box(shot) && darkText(shot) && frame(shot); });
        QVERIFY(box(image));
        QVERIFY(darkText(image));
        QVERIFY(frame(image));
    }
};

TARNOVELLE_TEST(OverlayScreenshotsTest)
#include "tst_overlay_screenshots.moc"
