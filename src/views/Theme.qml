pragma Singleton
import QtQuick
import Tarnovelle.Views

// The player's one dark look. Views draw with these colours themselves; only `AppText`
// follows the viewer's text size.
QtObject {
    readonly property color backgroundColour: "#0c0e0e"
    readonly property color accentColour: AppTheme.accentColour
    readonly property color surfaceColour: "#1a1c1b"
    readonly property color selectedRowColour: "#30353c"
    readonly property color tileColour: "#45484a"
    readonly property color progressGrey: "#829196"
    readonly property color introBlue: "#3970e1"
    readonly property color markerGreen: "#ff81c784"
    readonly property color dimWhite: "#99ffffff"
    // Under the pointer: a lighter fill, never the focus look.
    readonly property color hoverColour: "#2c302f"

    readonly property real displayScale: AppTheme.displayScale
    readonly property real textSizeFactor: AppTheme.textSizeFactor

    // Every spacing and size of the views is a design size times `displayScale`: the gaps the
    // views share by name, any other size through `scaled`. A size drawn in whole pixels that is
    // no whole design size is written to the hundredth that lands on it (7.41 for 10).
    readonly property real spacingSmall: scaled(5)
    readonly property real spacingMedium: scaled(10)
    readonly property real spacingLarge: scaled(15)
    readonly property real spacingWide: scaled(20)
    // The height of a button or a list row.
    readonly property real controlHeight: scaled(40)
    // A dividing line or a thin outline: one pixel at every scale.
    readonly property real hairline: 1
    // Rounded to hundredths, so that 5 at 1.35 is 6.75 and not 6.750000000000001.
    function scaled(designSize) { return Math.round(designSize * displayScale * 100) / 100 }

    // The application text theme: the 2018 type scale, every size times `displayScale`.
    // It reaches only what the toolkit draws itself, such as the text typed into a field.
    readonly property var textTheme: ({
        displayLarge:   { pixelSize: 96 * displayScale, weight: 300, letterSpacing: -1.5 },
        displayMedium:  { pixelSize: 60 * displayScale, weight: 300, letterSpacing: -0.5 },
        displaySmall:   { pixelSize: 48 * displayScale, weight: 400, letterSpacing: 0 },
        headlineLarge:  { pixelSize: 40 * displayScale, weight: 400, letterSpacing: 0.25 },
        headlineMedium: { pixelSize: 34 * displayScale, weight: 400, letterSpacing: 0.25 },
        headlineSmall:  { pixelSize: 24 * displayScale, weight: 400, letterSpacing: 0 },
        titleLarge:     { pixelSize: 20 * displayScale, weight: 500, letterSpacing: 0.15 },
        titleMedium:    { pixelSize: 16 * displayScale, weight: 400, letterSpacing: 0.15 },
        titleSmall:     { pixelSize: 14 * displayScale, weight: 500, letterSpacing: 0.1 },
        bodyLarge:      { pixelSize: 16 * displayScale, weight: 400, letterSpacing: 0.5 },
        bodyMedium:     { pixelSize: 14 * displayScale, weight: 400, letterSpacing: 0.25 },
        bodySmall:      { pixelSize: 12 * displayScale, weight: 400, letterSpacing: 0.4 },
        labelLarge:     { pixelSize: 14 * displayScale, weight: 500, letterSpacing: 1.25 },
        labelMedium:    { pixelSize: 11 * displayScale, weight: 400, letterSpacing: 1.5 },
        labelSmall:     { pixelSize: 10 * displayScale, weight: 400, letterSpacing: 1.5 }
    })

    // Point size that draws at exactly `pixelSize` logical pixels (fractions kept).
    function pointSize(pixelSize) { return pixelSize * AppTheme.pointsPerPixel }
}
