/*
 * Checks that the icon codes the program uses lead to characters its compiled-in fonts can draw.
 * Codes come from three places: the Material table, a text search through the source tree, and a
 * fixed list of Font Awesome codes. Each is first turned into the font's own code by iconGlyph(),
 * then looked up in the font loaded from its resource, where it must have a visible outline. The
 * search reads source files at run time, so the tree must still be at the path given when
 * building.
 */
#include "support/test_registry.h"

#include "views/icon_glyphs.h"

#include <QDirIterator>
#include <QFile>
#include <QPainterPath>
#include <QRawFont>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

using namespace tarnovelle;

namespace {

struct UsedGlyph {
    IconFont font;
    uint code;
    // The name of the file that uses the glyph, kept for the failure message.
    QString where;
};

// Accepts both the QML method names and the C++ enum names, as the two search patterns capture
// different words. Any other name, "material" included, counts as Material.
IconFont fontNamed(const QString &name)
{
    if (name == QLatin1String("solid") || name == QLatin1String("FontAwesomeSolid"))
        return IconFont::FontAwesomeSolid;
    if (name == QLatin1String("regular") || name == QLatin1String("FontAwesomeRegular"))
        return IconFont::FontAwesomeRegular;
    if (name == QLatin1String("brands") || name == QLatin1String("FontAwesomeBrands"))
        return IconFont::FontAwesomeBrands;
    return IconFont::Material;
}

// Every glyph the program names: `Icons.material(0x...)` and friends in QML (both codes of a
// conditional count), `iconGlyph(IconFont::X, 0x...)` in C++.
QList<UsedGlyph> glyphsUsedInSources()
{
    QList<UsedGlyph> used;
    // The argument text ends at the first closing bracket, so a code that follows a nested call in
    // the arguments is not seen.
    const QRegularExpression qmlCall(QStringLiteral(R"(Icons\.(material|solid|regular|brands)\(([^)]*)\))"));
    const QRegularExpression cppCall(QStringLiteral(R"(iconGlyph\(\s*IconFont::(\w+)\s*,([^)]*)\))"));
    const QRegularExpression code(QStringLiteral(R"(0x([0-9A-Fa-f]{4,5}))"));
    QDirIterator it(QStringLiteral(TARNOVELLE_SOURCE_DIR "/src"), {QStringLiteral("*.qml"), QStringLiteral("*.cpp"), QStringLiteral("*.h")},
                    QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // These two files define iconGlyph() and its table, so what they contain is not counted as
        // use by the program.
        if (path.endsWith(QLatin1String("icon_glyphs.cpp")) || path.endsWith(QLatin1String("icon_glyphs.h")))
            continue;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QString text = QString::fromUtf8(file.readAll());
        for (const QRegularExpression *call : {&qmlCall, &cppCall}) {
            auto calls = call->globalMatch(text);
            while (calls.hasNext()) {
                const auto m = calls.next();
                // One call can give several entries: Icons.solid(on ? 0xF004 : 0xF013) adds both
                // codes. A call that passes just a variable adds none.
                auto codes = code.globalMatch(m.captured(2));
                while (codes.hasNext())
                    used.append({fontNamed(m.captured(1)), codes.next().captured(1).toUInt(nullptr, 16),
                                 QFileInfo(path).fileName()});
            }
        }
    }
    return used;
}

// Returns an invalid font when the resource cannot be opened. drawsGlyph() answers false for it,
// so a missing font shows up as a failed check.
QRawFont rawFont(IconFont font)
{
    QFile file(iconFontResource(font));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QRawFont(file.readAll(), 48);
}

// Whether the font draws something for this character (a glyph with an outline).
bool drawsGlyph(const QRawFont &font, uint codePoint)
{
    if (!font.isValid() || !font.supportsCharacter(codePoint))
        return false;
    // Going through UCS-4 keeps codes above 0xFFFF whole. QString stores these as two units, but
    // they still have to give one glyph.
    const char32_t ucs4 = codePoint;
    const QList<quint32> indexes = font.glyphIndexesForString(QString::fromUcs4(&ucs4, 1));
    // Index 0 is the font's glyph for missing characters. An empty outline means the character
    // exists but draws nothing, as a space does.
    return indexes.size() == 1 && indexes.first() != 0 && !font.pathForGlyph(indexes.first()).isEmpty();
}

} // namespace

class IconGlyphsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void fontsAreCompiledIn()
    {
        for (IconFont font : {IconFont::Material, IconFont::FontAwesomeSolid, IconFont::FontAwesomeRegular,
                              IconFont::FontAwesomeBrands}) {
            QVERIFY2(rawFont(font).isValid(), qPrintable(iconFontResource(font)));
            QVERIFY2(!iconFontFamily(font).isEmpty(), qPrintable(iconFontResource(font)));
        }
        // Solid and regular are one family told apart by weight.
        QCOMPARE(iconFontFamily(IconFont::FontAwesomeSolid), iconFontFamily(IconFont::FontAwesomeRegular));
        QCOMPARE(iconGlyph(IconFont::FontAwesomeSolid, 0xF04B).weight, 900);
        QCOMPARE(iconGlyph(IconFont::FontAwesomeRegular, 0xF017).weight, 400);
    }

    void tableEntriesResolveToRealGlyphs()
    {
        const QRawFont material = rawFont(IconFont::Material);
        QSet<uint> seen;
        for (const MaterialGlyphEntry &entry : materialGlyphTable()) {
            // A code may stand in the table once; with two entries it would be unclear which font
            // code applies.
            QVERIFY2(!seen.contains(entry.code), qPrintable(QString::number(entry.code, 16)));
            seen.insert(entry.code);
            QVERIFY2(drawsGlyph(material, entry.fontCode),
                     qPrintable(QStringLiteral("%1 (%2)").arg(entry.code, 0, 16).arg(QLatin1String(entry.meaning))));
            const IconGlyph glyph = iconGlyph(IconFont::Material, entry.code);
            QCOMPARE(glyph.fontCodePoint, entry.fontCode);
            // value(0) gives 0 when the text is empty, so a missing text fails the comparison
            // instead of reading past the end.
            QCOMPARE(glyph.text.toUcs4().value(0), entry.fontCode);
        }
    }

    void everyGlyphUsedInTheProgramExists()
    {
        const QList<UsedGlyph> used = glyphsUsedInSources();
        // The shared views alone name several; an empty scan means the scan is broken.
        QVERIFY(used.size() >= 5);
        for (const UsedGlyph &u : used) {
            // The code written in the sources may differ from the one in the font, so it is
            // resolved first and the result is looked up.
            const IconGlyph glyph = iconGlyph(u.font, u.code);
            QVERIFY2(drawsGlyph(rawFont(u.font), glyph.fontCodePoint),
                     qPrintable(QStringLiteral("%1 in %2 has no glyph").arg(u.code, 0, 16).arg(u.where)));
        }
    }

    void fontAwesomeGlyphsOfTheScreensExist_data()
    {
        // The font travels as an int column and is cast back to IconFont in the test.
        QTest::addColumn<int>("font");
        QTest::addColumn<uint>("code");
        // The Font Awesome codes the screens name (play, trailer, markers, menu, player strip).
        const QList<QPair<IconFont, uint>> glyphs = {
            {IconFont::FontAwesomeSolid, 0xF04B},   {IconFont::FontAwesomeBrands, 0xF167},
            {IconFont::FontAwesomeRegular, 0xF2D0}, {IconFont::FontAwesomeSolid, 0xF31E},
            {IconFont::FontAwesomeSolid, 0xF104},   {IconFont::FontAwesomeSolid, 0xF105},
            {IconFont::FontAwesomeRegular, 0xF017}, {IconFont::FontAwesomeSolid, 0xF7A4},
            {IconFont::FontAwesomeSolid, 0xF004},   {IconFont::FontAwesomeSolid, 0xF1AE},
            {IconFont::FontAwesomeSolid, 0xF013},
        };
        // Row names hold the font number and the code in hexadecimal, so a failing row tells which
        // glyph is missing.
        for (const auto &[font, code] : glyphs)
            QTest::addRow("%d-%x", int(font), code) << int(font) << code;
    }
    void fontAwesomeGlyphsOfTheScreensExist()
    {
        QFETCH(int, font);
        QFETCH(uint, code);
        QVERIFY(drawsGlyph(rawFont(IconFont(font)), iconGlyph(IconFont(font), code).fontCodePoint));
    }

    // A Material code without a table entry is used as the font code unchanged and is not
    // mirrored. The second code shows that the mirrored flag can be set.
    void unknownMaterialCodesPassThrough()
    {
        const IconGlyph glyph = iconGlyph(IconFont::Material, 0xE8B6);
        QCOMPARE(glyph.fontCodePoint, 0xE8B6u);
        QVERIFY(!glyph.mirrored);
        QVERIFY(iconGlyph(IconFont::Material, 0xE092).mirrored);
    }
};

// Registers the class as "icon_glyphs", the argument that makes the test program run it alone.
TARNOVELLE_TEST(IconGlyphsTest)
#include "tst_icon_glyphs.moc"
