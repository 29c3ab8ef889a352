/*
 * Checks the theme from both sides: colour parsing and the accent directly in C++, and colours,
 * sizes and text through small QML components that read the Theme object. The theme is one shared
 * instance, so each test starts from a global reset, and then sets the accent or text scale it
 * needs. The QML tests build an engine, create a component from inline source and read the
 * resulting properties back.
 */
#include "support/global_state.h"
#include "support/test_registry.h"

#include "views/theme_state.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QTest>

#include <memory>

using namespace tarnovelle;

class ThemeTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs this before each test function and each data row, so an accent or text scale
    // set by one row cannot leak into the next.
    void init() { testsupport::resetGlobalState(); }

    void parsesHexColours_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<quint32>("argb");
        // Six digits carry no alpha, so the parser makes them opaque: d8313d becomes 0xFFD8313D.
        QTest::newRow("hash six digits") << "#d8313d" << true << 0xFFD8313Du;
        QTest::newRow("six digits") << "d8313d" << true << 0xFFD8313Du;
        QTest::newRow("upper case") << "#D8313D" << true << 0xFFD8313Du;
        QTest::newRow("own alpha") << "#80ff0000" << true << 0x80FF0000u;
        QTest::newRow("eight digits keep alpha") << "8000ff00" << true << 0x8000FF00u;
        // Only six-digit text gets the opaque alpha. Three digits are read as the plain number
        // 0xFFF, which leaves alpha 0.
        QTest::newRow("three digits are not expanded") << "#fff" << true << 0x00000FFFu;
        // One hash is removed, and the "#ff00ff" that remains is not a hexadecimal number.
        QTest::newRow("only the first hash goes") << "##ff00ff" << false << 0u;
        // The ten digits give 0x12345678FF; keeping the low 32 bits drops the leading 12 and
        // leaves 0x345678FF.
        QTest::newRow("low 32 bits of a long text") << "#12345678ff" << true << 0x345678FFu;
        QTest::newRow("empty") << "" << false << 0u;
        QTest::newRow("hash only") << "#" << false << 0u;
        QTest::newRow("not hexadecimal") << "zz" << false << 0u;
        // Six characters long after the hash, but the space makes it invalid; it is neither
        // skipped nor read as zero.
        QTest::newRow("inner space") << "#d8 13d" << false << 0u;
    }
    void parsesHexColours()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QFETCH(quint32, argb);
        const std::optional<QRgb> colour = parseHexColour(text);
        // For the invalid rows this is the whole check, and their argb column is not read.
        QCOMPARE(colour.has_value(), valid);
        if (valid)
            QCOMPARE(quint32(*colour), argb);
    }

    void setsAccentColour_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<quint32>("argb");
        QTest::newRow("green") << "#00ff00" << 0xFF00FF00u;
        QTest::newRow("half-transparent green") << "8000ff00" << 0x8000FF00u;
        // Text that cannot be parsed gives the default accent, not an error and not the colour set
        // before.
        QTest::newRow("unreadable") << "zz" << 0xFFD8313Du;
        QTest::newRow("empty") << "" << 0xFFD8313Du;
        // A null string, as opposed to the empty one in the row above; both lead to the default.
        QTest::newRow("none") << QString() << 0xFFD8313Du;
    }
    void setsAccentColour()
    {
        QFETCH(QString, text);
        QFETCH(quint32, argb);
        // Moves the accent away from the default first. Without this the fallback rows would pass
        // even if the second call did nothing.
        AppTheme::instance().setAccentColour(QStringLiteral("#123456"));
        AppTheme::instance().setAccentColour(text);
        QCOMPARE(AppTheme::instance().accentColour().rgba(), argb);
    }

    void startsWithTheTableValues()
    {
        QQmlEngine engine;
        // Lets the engine find the app's QML module among the compiled-in resources.
        engine.addImportPath(QStringLiteral("qrc:/"));
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nimport Tarnovelle.Views\nQtObject {\n"
                          "  property color bg: Theme.backgroundColour\n"
                          "  property color accent: Theme.accentColour\n"
                          "  property color dim: Theme.dimWhite\n"
                          "  property color green: Theme.markerGreen\n"
                          "  property real scale: Theme.displayScale\n}\n",
                          QUrl());
        // The caller owns what create() returns. Declared after the engine, the object is
        // destroyed before it. A null result means the QML did not compile, and the next line
        // prints why.
        std::unique_ptr<QObject> object(component.create());
        QVERIFY2(object, qPrintable(component.errorString()));
        QCOMPARE(object->property("bg").value<QColor>().rgba(), 0xFF0C0E0Eu);
        QCOMPARE(object->property("accent").value<QColor>().rgba(), 0xFFD8313Du);
        // Alpha 0x99 is 153 of 255, so this white is 60 % opaque.
        QCOMPARE(object->property("dim").value<QColor>().rgba(), 0x99FFFFFFu);
        QCOMPARE(object->property("green").value<QColor>().rgba(), 0xFF81C784u);
        QCOMPARE(object->property("scale").toDouble(), 1.35);
        // A later accent reaches the views that read it.
        AppTheme::instance().setAccentColour(QStringLiteral("#00ff00"));
        // The binding is updated within the setter call through the change notification, so no
        // event loop has to run in between.
        QCOMPARE(object->property("accent").value<QColor>().rgba(), 0xFF00FF00u);
    }

    void scalesAppTextSizes_data()
    {
        QTest::addColumn<int>("scale");
        QTest::addColumn<double>("size");
        QTest::addColumn<double>("pixels");
        // Pixels are size × 1.35 × scale / 100: 14 × 1.35 = 18.9 here, and 20 × 1.35 × 1.2 = 32.4
        // at 120 %.
        QTest::newRow("14 at 100 %") << 100 << 14.0 << 18.9;
        QTest::newRow("14 at 120 %") << 120 << 14.0 << 22.68;
        QTest::newRow("20 at 120 %") << 120 << 20.0 << 32.4;
        QTest::newRow("14 at 80 %") << 80 << 14.0 << 15.12;
    }
    void scalesAppTextSizes()
    {
        QFETCH(int, scale);
        QFETCH(double, size);
        QFETCH(double, pixels);
        AppTheme::instance().setTextSizeScale(scale);
        QQmlEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/"));
        QQmlComponent component(&engine);
        // Sets bold and a light weight together to find out which one wins.
        component.setData(QStringLiteral("import Tarnovelle.Views\nAppText { text: \"Hi\"; size: %1; bold: true; weight: 300 }\n")
                              .arg(size)
                              .toUtf8(),
                          QUrl());
        std::unique_ptr<QObject> text(component.create());
        QVERIFY2(text, qPrintable(component.errorString()));
        QVERIFY(qFuzzyCompare(text->property("pixelSize").toDouble(), pixels));
        const QFont font = text->property("font").value<QFont>();
        // The font itself carries the fractional size (a pixel size would be rounded).
        QVERIFY2(qAbs(font.pointSizeF() / AppTheme::instance().pointsPerPixel() - pixels) < 1e-9,
                 qPrintable(QString::number(font.pointSizeF())));
        // Bold overrides the weight of 300.
        QCOMPARE(font.weight(), QFont::Bold);
    }

    // The size tokens are the design sizes at 1.35, to the hundredth and exactly: a size that
    // misses by a rounding error draws its edges antialiased.
    void sizeTokensEqualTheScaledDesignSizes()
    {
        QQmlEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/"));
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nimport Tarnovelle.Views\nQtObject {\n"
                          "  property var sizes: [Theme.spacingSmall, Theme.spacingMedium, Theme.spacingLarge,\n"
                          "    Theme.spacingWide, Theme.controlHeight, Theme.scaled(55)]\n}\n",
                          QUrl());
        std::unique_ptr<QObject> root(component.create());
        QVERIFY2(root, qPrintable(component.errorString()));
        const QVariantList sizes = root->property("sizes").toList();
        // The design sizes 5, 10, 15, 20, 40 and 55 times 1.35. All six results are multiples of a
        // quarter and so exact in binary, which allows the loop to compare with ==; QCOMPARE on
        // doubles would let small rounding errors pass. On failure 17 digits are printed, enough
        // to show the last bit.
        const QList<double> expected{6.75, 13.5, 20.25, 27.0, 54.0, 74.25};
        QCOMPARE(sizes.size(), expected.size());
        for (qsizetype i = 0; i < sizes.size(); ++i)
            QVERIFY2(sizes[i].toDouble() == expected[i], qPrintable(QString::number(sizes[i].toDouble(), 'g', 17)));
    }

    // Sizes that follow from the theme: the badge grows with the text size, the spinner's
    // dots and their travel follow its size, the progress bar shows only above 0.
    void derivedSizes()
    {
        // Set before the components are created; only the badge is expected to react to it.
        AppTheme::instance().setTextSizeScale(150);
        QQmlEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/"));
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nimport Tarnovelle.Views\nItem {\n"
                          "  property alias badge: badge\n property alias spinner: spinner\n"
                          "  property alias zero: zero\n property alias nan: nan\n property alias half: half\n"
                          "  CornerBadge { id: badge; text: 'NEW' }\n"
                          "  Spinner { id: spinner; size: 175.5 }\n"
                          "  WatchProgressBar { id: zero; fraction: 0 }\n"
                          "  WatchProgressBar { id: nan; fraction: NaN }\n"
                          "  WatchProgressBar { id: half; fraction: 0.5 }\n}\n",
                          QUrl());
        std::unique_ptr<QObject> root(component.create());
        QVERIFY2(root, qPrintable(component.errorString()));
        // The text scale is a factor in this height: 40.5 is 27 × 1.5.
        QVERIFY(qFuzzyCompare(root->property("badge").value<QObject *>()->property("badgeHeight").toDouble(), 40.5));
        QObject *spinner = root->property("spinner").value<QObject *>();
        // A dot is 17 % of the spinner: 175.5 × 0.17 = 29.835.
        QVERIFY(qFuzzyCompare(spinner->property("dot").toDouble(), 29.835));
        // The step is a third of the room left beside one dot: (175.5 − 29.835) / 3 = 48.555.
        // Three steps plus a dot therefore end exactly at the spinner's edge.
        QVERIFY(qFuzzyCompare(spinner->property("step").toDouble(), 48.555));
        QVERIFY(!root->property("zero").value<QObject *>()->property("shown").toBool());
        // NaN compares false with every number, so it counts as not above 0 and the bar stays
        // hidden.
        QVERIFY(!root->property("nan").value<QObject *>()->property("shown").toBool());
        QVERIFY(root->property("half").value<QObject *>()->property("shown").toBool());
    }

    void keepsOutsideTextPlainAndElided()
    {
        QQmlEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/"));
        QQmlComponent component(&engine);
        // The doubled backslash leaves \n for QML to turn into a line break, so the text has two
        // lines and maxLines has something to cut.
        component.setData("import Tarnovelle.Views\n"
                          "AppText { text: \"<b>first</b>\\nsecond\"; maxLines: 1 }\n",
                          QUrl());
        std::unique_ptr<QObject> text(component.create());
        QVERIFY2(text, qPrintable(component.errorString()));
        // The drawn text is the first child item of AppText, not AppText itself; value(0) gives
        // null when there is none.
        auto *label = qobject_cast<QQuickItem *>(text.get())->childItems().value(0);
        QVERIFY(label);
        QCOMPARE(label->property("textFormat").toInt(), 0 /* Text.PlainText */);
        QCOMPARE(label->property("lineCount").toInt(), 1);
        // The cut has to be visible to the owner, who reads it from AppText and not from the inner
        // label.
        QVERIFY(text->property("truncated").toBool());
    }
};

TARNOVELLE_TEST(ThemeTest)
#include "tst_theme.moc"
