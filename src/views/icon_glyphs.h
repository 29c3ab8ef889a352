#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <QList>

class QQmlEngine;
class QJSEngine;

namespace tarnovelle {

// The icon fonts the views name glyphs in.
enum class IconFont { Material, FontAwesomeSolid, FontAwesomeRegular, FontAwesomeBrands };

// One glyph ready to draw: the family and weight that select its font, and its text.
struct IconGlyph {
    Q_GADGET
    Q_PROPERTY(QString family MEMBER family)
    Q_PROPERTY(int weight MEMBER weight)
    Q_PROPERTY(QString text MEMBER text)
    Q_PROPERTY(bool mirrored MEMBER mirrored)
    Q_PROPERTY(bool valid READ isValid)
public:
    IconFont font = IconFont::Material;
    uint codePoint = 0;      // the code the views name the glyph by
    uint fontCodePoint = 0;  // where the installed font keeps it
    QString family;
    int weight = 400;
    QString text;
    bool mirrored = false;  // drawn mirrored in right-to-left layouts

    bool isValid() const { return !text.isEmpty(); }
};

// Resolves a glyph named by its code in one of the icon fonts. The Material codes the views
// use come from another build of that font than the one installed, so they go through a
// table to the glyph of the same meaning; other Material codes and all Font Awesome codes
// are used as they stand.
IconGlyph iconGlyph(IconFont font, uint codePoint);

// Every entry of the Material table, for the check that each resolves to a real glyph.
struct MaterialGlyphEntry {
    uint code;
    uint fontCode;
    const char *meaning;
    bool mirrored;
};
const QList<MaterialGlyphEntry> &materialGlyphTable();

// The font files compiled into the program, and the family each registers.
QString iconFontResource(IconFont font);
QString iconFontFamily(IconFont font);
int iconFontWeight(IconFont font);

// Registers the icon fonts with the font database; safe to call more than once.
void loadIconFonts();

// QML singleton `Icons`: `Icons.material(0xE092)`, `Icons.solid(0xF04B)`, `Icons.regular(...)`,
// `Icons.brands(...)` give the glyph the icon views take.
class Icons : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    explicit Icons(QObject *parent = nullptr) : QObject(parent) {}
    Q_INVOKABLE tarnovelle::IconGlyph material(uint codePoint) const { return iconGlyph(IconFont::Material, codePoint); }
    Q_INVOKABLE tarnovelle::IconGlyph solid(uint codePoint) const { return iconGlyph(IconFont::FontAwesomeSolid, codePoint); }
    Q_INVOKABLE tarnovelle::IconGlyph regular(uint codePoint) const { return iconGlyph(IconFont::FontAwesomeRegular, codePoint); }
    Q_INVOKABLE tarnovelle::IconGlyph brands(uint codePoint) const { return iconGlyph(IconFont::FontAwesomeBrands, codePoint); }
};

} // namespace tarnovelle
