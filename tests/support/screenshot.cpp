/*
 * Loads a QML component into a window of its own, photographs the window, and answers questions
 * about the picture and the item tree behind it. Loading has to succeed before a picture means
 * anything. The grab functions poll with the event loop running, so that animations and loads
 * progress between pictures, and hand back an image whose pixels the counting functions read. The
 * focus check joins both sides: it finds items through their QML properties, maps them to image
 * pixels and counts the look's colours there.
 */
#include "screenshot.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <algorithm>

namespace testsupport {

QuickScene::QuickScene(QSize size, QColor background)
    : m_engine(std::make_unique<QQmlEngine>()), m_window(std::make_unique<QQuickWindow>())
{
    m_engine->addImportPath(QStringLiteral("qrc:/"));
    m_window->resize(size);
    m_window->setColor(background);
}

QuickScene::~QuickScene()
{
    // The root goes first, while the window that shows it and the engine that runs its bindings
    // still exist. After a failed load it may be null, which delete accepts.
    delete m_root;
    m_window.reset();
    m_engine.reset();
}

bool QuickScene::load(const QUrl &url)
{
    QQmlComponent component(m_engine.get(), url);
    return finish(component);
}

bool QuickScene::loadData(const QByteArray &qml, const QUrl &baseUrl)
{
    QQmlComponent component(m_engine.get());
    // Relative addresses and imports in the text resolve against baseUrl.
    component.setData(qml, baseUrl);
    return finish(component);
}

bool QuickScene::finish(QQmlComponent &component)
{
    // A component that is still loading when the wait runs out ends in the failure below, because
    // create() gives null for one that is not ready.
    if (component.isLoading())
        waitUntil([&] { return !component.isLoading(); });
    QObject *object = component.create();
    if (!object) {
        m_error = component.errorString();
        return false;
    }
    m_root = qobject_cast<QQuickItem *>(object);
    if (!m_root) {
        // m_root is null here, so the destructor would not free this object.
        delete object;
        m_error = QStringLiteral("the component's root is not an Item");
        return false;
    }
    // This sets the visual parent and not the QObject owner, which is why the destructor deletes
    // the root itself. The size is copied once; a later resize of the window does not reach the
    // root.
    m_root->setParentItem(m_window->contentItem());
    m_root->setSize(m_window->size());
    m_window->show();
    if (!QTest::qWaitForWindowExposed(m_window.get())) {
        m_error = QStringLiteral("the window was never shown");
        return false;
    }
    return true;
}

bool QuickScene::waitUntil(const std::function<bool()> &done, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    // The condition is tested before the clock, so one that already holds succeeds even with a
    // timeout of 0, and it is tested once more after the last wait.
    while (!done()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QTest::qWait(10);   // poll interval
    }
    return true;
}

void QuickScene::settle(int ms)
{
    QTest::qWait(ms);   // does not happen: the caller's check that nothing changed meanwhile
}

QImage QuickScene::grab(const QString &name)
{
    QImage image = m_window->grabWindow().convertToFormat(QImage::Format_ARGB32);
    QDir().mkpath(screenshotDirectory());
    image.save(QDir(screenshotDirectory()).filePath(name + QStringLiteral(".png")));
    return image;
}

QImage QuickScene::grabWhen(const QString &name, const std::function<bool(const QImage &)> &ready, int timeoutMs)
{
    const QImage image = grabWindowWhen(*m_window, ready, timeoutMs);
    QDir().mkpath(screenshotDirectory());
    image.save(QDir(screenshotDirectory()).filePath(name + QStringLiteral(".png")));
    return image;
}

QImage QuickScene::grabStill(const QString &name, const std::function<bool(const QImage &)> &ready, int timeoutMs)
{
    // `ready` may be empty here because standsStill() tests for that; grabWhen() calls its check
    // outright and needs a real one.
    return grabWhen(name, standsStill(ready), timeoutMs);
}

std::function<bool(const QImage &)> standsStill(std::function<bool(const QImage &)> ready)
{
    // Both pictures must show it: a check of more than the pixels (a picture loaded) may turn
    // true between two pictures alike.
    return [before = QImage(), readyBefore = false, ready = std::move(ready)](const QImage &shot) mutable {
        const bool shows = !ready || ready(shot);
        // With pictures A, B, B that all pass `ready`, the third call is the first to return true.
        // The first picture cannot pass, as readyBefore starts false. The check carries this
        // memory between calls, so make a new one for each series of pictures.
        const bool still = shot == before && readyBefore && shows;
        before = shot;
        readyBefore = shows;
        return still;
    };
}

QImage grabWindowWhen(QQuickWindow &window, const std::function<bool(const QImage &)> &ready, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    QImage image = window.grabWindow().convertToFormat(QImage::Format_ARGB32);
    // Each picture is given to `ready` exactly once. standsStill() depends on this: asked twice
    // about one picture, it would compare the picture with itself. The result does not tell
    // whether the time ran out, so callers check the picture again.
    while (!ready(image) && timer.elapsed() < timeoutMs) {
        QTest::qWait(50);   // poll interval
        image = window.grabWindow().convertToFormat(QImage::Format_ARGB32);
    }
    return image;
}

bool picturesLoaded(QQuickItem *root)
{
    // QQuickImageBase's status: Null, Ready, Loading, Error.
    enum { null = 0, ready = 1, loading = 2 };
    // The class is matched by name because its header is private to Qt Quick. An image without an
    // address has nothing to wait for, and one in the Error state counts as finished.
    if (root->inherits("QQuickImageBase") && !root->property("source").toUrl().isEmpty()) {
        const int status = root->property("status").toInt();
        if (status == null || status == loading)
            return false;
        // A network picture fades in once it has loaded: it counts once it is drawn whole.
        const QQuickItem *view = root->parentItem();
        // QML appends a generated suffix to the class names of its types, hence the comparison of
        // the beginning alone.
        if (status == ready && view && QByteArray(view->metaObject()->className()).startsWith("NetworkImageView")
            && root->opacity() < 1.0)
            return false;
    }
    const QList<QQuickItem *> children = root->childItems();
    return std::all_of(children.begin(), children.end(), [](QQuickItem *child) { return picturesLoaded(child); });
}

QString screenshotDirectory()
{
    return QDir(QStringLiteral(TARNOVELLE_BUILD_DIR)).filePath(QStringLiteral("screenshots"));
}

QByteArray pngOf(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // The format is named because a buffer has no file suffix to derive it from.
    image.save(&buffer, "PNG");
    return bytes;
}

bool sameColour(QColor a, QColor b, int tolerance)
{
    // Alpha is ignored and the limit is inclusive: with tolerance 6, a channel of 12 matches 18
    // but not 19.
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance
        && qAbs(a.blue() - b.blue()) <= tolerance;
}

namespace {

template<typename Match>
int countMatching(const QImage &picture, QRect area, Match match)
{
    // A saved screenshot of few colours loads as a palette picture; its lines are not 32-bit pixels.
    const QImage image = picture.format() == QImage::Format_RGB32 || picture.format() == QImage::Format_ARGB32
                             ? picture
                             : picture.convertToFormat(QImage::Format_ARGB32);
    // An empty area means the whole image, while an area wholly outside the image becomes empty
    // here and counts 0. QRect's bottom() and right() are the last row and column inside, so the
    // loops include them.
    area = area.isEmpty() ? image.rect() : area.intersected(image.rect());
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = area.left(); x <= area.right(); ++x)
            count += match(QColor::fromRgb(line[x])) ? 1 : 0;
    }
    return count;
}

} // namespace

int countPixels(const QImage &image, QColor colour, QRect area, int tolerance)
{
    return countMatching(image, area, [&](QColor c) { return sameColour(c, colour, tolerance); });
}

int countNotBackground(const QImage &image, QColor background, QRect area, int tolerance)
{
    return countMatching(image, area, [&](QColor c) { return !sameColour(c, background, tolerance); });
}

int countColourful(const QImage &image, QRect area)
{
    // Both values run to 255. Pure red passes with 255 and 255; white fails on saturation 0, and a
    // dark red of (100, 0, 0) fails on value 100.
    return countMatching(image, area, [](QColor c) { return c.hsvSaturation() > 150 && c.value() > 150; });
}

QRect itemRect(const QQuickItem *item, const QImage &image)
{
    const QRectF scene = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    const qreal ratio = image.devicePixelRatio();
    // Scene units become device pixels, rounded outwards. At ratio 1.5, an item at 10.5,20 of size
    // 100x40 maps to 15.75,30 and 150x60, giving 15,30 and 151x60. The result may reach beyond the
    // image.
    return QRectF(scene.topLeft() * ratio, scene.size() * ratio).toAlignedRect();
}

namespace {

bool drawn(const QQuickItem *item)
{
    // Opacity is not inherited as a property, so an item reporting 1.0 can still be hidden by a
    // faded ancestor; the walk checks each level.
    for (const QQuickItem *i = item; i; i = i->parentItem()) {
        if (!i->isVisible() || i->opacity() <= 0.01)
            return false;
    }
    const QQuickWindow *window = item->window();
    if (!window || item->width() <= 0 || item->height() <= 0)
        return false;
    const QRectF scene = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    return scene.intersects(QRectF(0, 0, window->width(), window->height()));
}

void collectFocusLooks(QQuickItem *item, QList<QQuickItem *> &found)
{
    const QVariant look = item->property("focusLook");
    if (look.isValid() && look.toBool() && drawn(item))
        found.append(item);
    // Children are searched even when their parent was taken, so nested items that both report the
    // look count as two.
    const QList<QQuickItem *> children = item->childItems();
    for (QQuickItem *child : children)
        collectFocusLooks(child, found);
}

} // namespace

QList<QQuickItem *> focusLookItems(QQuickItem *root)
{
    QList<QQuickItem *> found;
    if (root)
        collectFocusLooks(root, found);
    return found;
}

QString describeItems(const QList<QQuickItem *> &items)
{
    QStringList names;
    for (const QQuickItem *item : items) {
        const QRectF scene = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        names << QStringLiteral("%1 at %2,%3 %4x%5")
                     .arg(QString::fromLatin1(item->metaObject()->className()))
                     .arg(scene.x())
                     .arg(scene.y())
                     .arg(scene.width())
                     .arg(scene.height());
    }
    return QStringLiteral("%1 items with the focus look: %2").arg(items.size()).arg(names.join(QStringLiteral("; ")));
}

QString focusLookProblem(QQuickItem *root, const QImage &shot, QColor accent)
{
    const QList<QQuickItem *> items = focusLookItems(root);
    if (items.size() != 1)
        return describeItems(items);
    // drawn() has made sure the item overlaps the window, so for a picture of that window the area
    // is not empty, which countPixels() would read as the whole picture.
    const QRect area = itemRect(items.front(), shot).intersected(shot.rect());
    // Either colour may supply the pixels: 25 white and 20 accent make 45 and pass.
    const int lit = countPixels(shot, Qt::white, area, 30) + countPixels(shot, accent, area, 30);
    if (lit < 40)
        return QStringLiteral("the focused %1 is not drawn with the focus look (%2 pixels)").arg(describeItems(items)).arg(lit);
    return {};
}

} // namespace testsupport
