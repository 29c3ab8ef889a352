#pragma once

#include <QColor>
#include <QImage>
#include <QQmlEngine>
#include <QRect>
#include <QList>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

class QQuickWindow;
class QQuickItem;

namespace testsupport {

// A window that shows one QML component for screenshot tests. Needs a display with OpenGL
// (Xvfb and Mesa in the test runs). Set the engine up (import paths are set; install what the
// views need, such as the picture cache) before loading.
class QuickScene {
public:
    explicit QuickScene(QSize size = QSize(1280, 720), QColor background = QColor(0x0c, 0x0e, 0x0e));
    ~QuickScene();
    QuickScene(const QuickScene &) = delete;
    QuickScene &operator=(const QuickScene &) = delete;

    QQmlEngine &engine() { return *m_engine; }
    QQuickWindow &window() { return *m_window; }

    // Loads a component (from a file or from QML text) and shows it filling the window.
    // On failure returns false and error() says why.
    bool load(const QUrl &url);
    bool loadData(const QByteArray &qml, const QUrl &baseUrl = QUrl());
    QQuickItem *root() const { return m_root; }
    QString error() const { return m_error; }

    // Runs the event loop until `done` holds or the time is up.
    bool waitUntil(const std::function<bool()> &done, int timeoutMs = 5000);
    // Runs the event loop for a while: for a check that something does not happen meanwhile.
    void settle(int ms = 400);

    // Renders the window now and saves the picture as <build>/screenshots/<name>.png.
    QImage grab(const QString &name);
    // Renders the window again and again until the picture shows what `ready` checks (animations
    // ended, pictures loaded), then saves it; after the time is up, the last picture. Use it in
    // place of a fixed wait before a grab: a busy machine draws late.
    QImage grabWhen(const QString &name, const std::function<bool(const QImage &)> &ready, int timeoutMs = 30000);
    // The same until the window stands still as well: two pictures in a row alike (no fade,
    // slide or picture load running).
    QImage grabStill(const QString &name, const std::function<bool(const QImage &)> &ready = {}, int timeoutMs = 30000);

private:
    bool finish(class QQmlComponent &component);

    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<QQuickWindow> m_window;
    QQuickItem *m_root = nullptr;
    QString m_error;
};

// Renders the window again and again until the picture shows what `ready` checks, and returns
// it; after the time is up, the last picture. For windows that are not a QuickScene.
QImage grabWindowWhen(QQuickWindow &window, const std::function<bool(const QImage &)> &ready, int timeoutMs = 30000);

// A check of pictures taken one after another that holds once a picture is like the one before
// (the window stands still: no fade, slide or picture load running) and both show what `ready`
// checks.
std::function<bool(const QImage &)> standsStill(std::function<bool(const QImage &)> ready = {});

// Whether no picture under `root` is still on its way: every image with an address has
// failed, or loaded and (a network picture) faded in. A page that stands still may yet be
// waiting for a network picture.
bool picturesLoaded(QQuickItem *root);

// Where screenshots go: <build>/screenshots.
QString screenshotDirectory();

// The image as the bytes of a PNG file: a picture a fixture server serves.
QByteArray pngOf(const QImage &image);

// Pixel checks. Colours match when every channel is within `tolerance`.
bool sameColour(QColor a, QColor b, int tolerance = 6);
// How many pixels of `area` (the whole image when empty) have this colour.
int countPixels(const QImage &image, QColor colour, QRect area = QRect(), int tolerance = 6);
// How many pixels of `area` differ from `background`.
int countNotBackground(const QImage &image, QColor background, QRect area = QRect(), int tolerance = 6);
// How many pixels of `area` are strongly coloured (a test clip's colour bars), never the
// screens' own greys, black or white.
int countColourful(const QImage &image, QRect area = QRect());
// The area, in image pixels, an item covers in its window.
QRect itemRect(const QQuickItem *item, const QImage &image);

// The items under `root` that show the focus look now: every view that can draw it says so in
// its `focusLook` property. Only items that are drawn count (visible, not faded out, inside the
// window).
QList<QQuickItem *> focusLookItems(QQuickItem *root);
// Names the items for a failure message: their types and places.
QString describeItems(const QList<QQuickItem *> &items);
// What is wrong with the focus on the picture: empty when exactly one item under `root` shows
// the focus look and its place on the picture holds the look's colours (white or the accent).
QString focusLookProblem(QQuickItem *root, const QImage &shot, QColor accent);

} // namespace testsupport
