#pragma once

#include "views/app_singleton.h"

#include <QColor>
#include <QObject>
#include <QRgb>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace tarnovelle {

// Reads a colour text such as "#d8313d", "d8313d" or "#80ff0000" as alpha, red, green, blue.
// Six or seven characters get full opacity; other lengths are read as they stand, so "#fff"
// is a fully transparent blue. Empty or non-hexadecimal text gives no value.
std::optional<QRgb> parseHexColour(const QString &text);

// The theme values that change while the program runs: the accent colour of the playlist in
// use and the viewer's text size. One process-wide instance, also the QML singleton `AppTheme`
// that the `Theme` singleton reads.
class AppTheme : public QObject, public AppSingleton<AppTheme> {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QColor accentColour READ accentColour NOTIFY accentColourChanged)
    Q_PROPERTY(double textSizeFactor READ textSizeFactor NOTIFY textSizeFactorChanged)
    Q_PROPERTY(double pointsPerPixel READ pointsPerPixel CONSTANT)
    Q_PROPERTY(double posterUnit READ posterUnit WRITE setPosterUnit NOTIFY posterUnitChanged)
    // What every size of the views is scaled by; the one definition, for QML and C++ alike.
    Q_PROPERTY(double displayScale READ displayScaleFactor CONSTANT)

public:
    static constexpr QRgb defaultAccent = 0xFFD8313D;
    static constexpr double displayScale = 1.35;
    static constexpr double defaultPosterUnit = 200.0;

    double displayScaleFactor() const { return displayScale; }
    QColor accentColour() const { return m_accent; }
    // Takes a playlist's colour text; none, empty or unreadable text gives the default accent.
    Q_INVOKABLE void setAccentColour(const QString &text);
    void resetAccentColour() { setAccentColour(QString()); }

    double textSizeFactor() const { return m_textSizeFactor; }
    // The viewer's text size in percent (100 is the design size).
    Q_INVOKABLE void setTextSizeScale(int percent);

    // Font sizes are set in points so that fractional pixel sizes stay exact (Qt rounds
    // pixelSize to an integer); this converts at the DPI the fonts are resolved with.
    double pointsPerPixel() const;
    Q_INVOKABLE double pointSizeFor(double pixelSize) const { return pixelSize * pointsPerPixel(); }
    // The on-screen pixel size of an `AppText` of the given design size.
    Q_INVOKABLE double appTextPixelSize(double size) const { return size * displayScale * m_textSizeFactor; }

    // The poster size the browse screen computes from the window width; a poster is
    // posterUnit x 1.35 high.
    double posterUnit() const { return m_posterUnit; }
    void setPosterUnit(double unit);

Q_SIGNALS:
    void posterUnitChanged();
    void accentColourChanged();
    void textSizeFactorChanged();

private:
    friend class AppSingleton<AppTheme>;
    explicit AppTheme(QObject *parent = nullptr);

    QColor m_accent = QColor::fromRgba(defaultAccent);
    double m_textSizeFactor = 1.0;
    double m_posterUnit = defaultPosterUnit;
};

} // namespace tarnovelle
