#pragma once

#include <QColor>
#include <QDir>
#include <QImage>
#include <QQuickWindow>
#include <QRect>
#include <QString>

#include <functional>

namespace testsupport {

// Grabs the window into <build>/screenshots/<name>.png and returns the picture. Look at the
// files after changing a view.
inline QImage saveScreenshot(QQuickWindow &window, const QString &name)
{
    QImage image = window.grabWindow();
    const QString dir = QStringLiteral(TARNOVELLE_BUILD_DIR "/screenshots");
    QDir().mkpath(dir);
    image.save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
    return image;
}

// How many pixels of the area (every second row and column) match.
inline int countPixels(const QImage &image, const QRect &area, const std::function<bool(QColor)> &match)
{
    int n = 0;
    const QRect r = area.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); y += 2)
        for (int x = r.left(); x <= r.right(); x += 2)
            n += match(image.pixelColor(x, y)) ? 1 : 0;
    return n;
}

inline bool nearColour(QColor c, QColor want, int tolerance = 12)
{
    return qAbs(c.red() - want.red()) <= tolerance && qAbs(c.green() - want.green()) <= tolerance
        && qAbs(c.blue() - want.blue()) <= tolerance;
}

} // namespace testsupport
