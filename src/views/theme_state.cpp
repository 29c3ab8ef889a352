/*
 * Keeps the accent colour, text size factor and poster unit the views draw with, and parses colour
 * texts. The setters compare with the stored value first and signal only a real change.
 */
#include "views/theme_state.h"

#include <QGuiApplication>
#include <QScreen>

namespace tarnovelle {

std::optional<QRgb> parseHexColour(const QString &text)
{
    QString buffer;
    // Measured with the '#' still in place: "d8313d" and "#d8313d" both end up as "ffd8313d".
    if (text.size() == 6 || text.size() == 7)
        buffer = QStringLiteral("ff");
    // Only the first '#' is removed; a second one fails the digit check below.
    const qsizetype hash = text.indexOf(QLatin1Char('#'));
    buffer += hash < 0 ? text : QString(text).remove(hash, 1);
    // Reached by empty text and by a lone "#".
    if (buffer.isEmpty())
        return std::nullopt;
    quint32 value = 0;
    for (const QChar c : std::as_const(buffer)) {
        int digit;
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digit = c.unicode() - '0';
        else if (c >= QLatin1Char('a') && c <= QLatin1Char('f'))
            digit = c.unicode() - 'a' + 10;
        else if (c >= QLatin1Char('A') && c <= QLatin1Char('F'))
            digit = c.unicode() - 'A' + 10;
        else
            return std::nullopt;
        // Only the low 32 bits count, whatever the length.
        value = (value << 4) | quint32(digit);
    }
    return QRgb(value);
}

AppTheme::AppTheme(QObject *parent) : QObject(parent) {}

void AppTheme::setAccentColour(const QString &text)
{
    const std::optional<QRgb> parsed = parseHexColour(text.isEmpty() ? QStringLiteral("#d8313d") : text);
    // The alpha is kept, so "#80ff0000" gives a half-transparent red.
    const QColor colour = QColor::fromRgba(parsed.value_or(defaultAccent));
    if (colour == m_accent)
        return;
    m_accent = colour;
    Q_EMIT accentColourChanged();
}

void AppTheme::setTextSizeScale(int percent)
{
    // 150 percent becomes a factor of 1.5.
    const double factor = percent / 100.0;
    if (factor == m_textSizeFactor)
        return;
    m_textSizeFactor = factor;
    Q_EMIT textSizeFactorChanged();
}

void AppTheme::setPosterUnit(double unit)
{
    if (unit == m_posterUnit)
        return;
    m_posterUnit = unit;
    Q_EMIT posterUnitChanged();
}

double AppTheme::pointsPerPixel() const
{
    // Qt resolves point sizes with the primary screen's logical DPI, rounded to an integer.
    int dpi = 96;
    if (QCoreApplication::testAttribute(Qt::AA_Use96Dpi))
        dpi = 96;
    else if (const QScreen *screen = QGuiApplication::primaryScreen())
        dpi = qRound(screen->logicalDotsPerInchY());
    // A point is 1/72 inch: at 96 DPI a pixel is 0.75 points, so 20 pixels become 15 points.
    return 72.0 / dpi;
}

} // namespace tarnovelle
