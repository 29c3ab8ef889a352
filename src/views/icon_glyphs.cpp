/*
 * Turns a font and a code point into a glyph ready to draw. Material codes first go through a
 * fixed table that translates them to the installed font's codes; codes without an entry, and
 * those of the other fonts, pass through unchanged. The family comes from a map filled once, when
 * the font files are registered. Asking for a family triggers that registration, so callers need
 * no set-up call before their first glyph.
 */
#include "views/icon_glyphs.h"

#include "views/logging.h"

#include <QFontDatabase>
#include <QHash>

namespace tarnovelle {

// Built on the first call and then shared by reference. The left codes must be unique, because
// iconGlyph() keys its lookup by them and a later duplicate would replace the earlier entry. Right
// codes may repeat: 0xE148 and 0xEF37 both lead to 0xE574.
const QList<MaterialGlyphEntry> &materialGlyphTable()
{
    // Left: the code the views use; right: the same picture in the installed font.
    static const QList<MaterialGlyphEntry> table = {
        {0xE03A, 0xE192, "access_time", false},
        {0xE047, 0xE145, "add", false},
        {0xE092, 0xE5C4, "arrow_back", true},
        {0xE098, 0xE5C5, "arrow_drop_down", false},
        {0xE0C2, 0xE01B, "av_timer", false},
        {0xE148, 0xE574, "category", false},
        {0xE156, 0xE5CA, "check", false},
        {0xE163, 0xEF4A, "circle", false},
        {0xE1B9, 0xE872, "delete", false},
        {0xE258, 0xE01F, "fast_forward", false},
        {0xE259, 0xE020, "fast_rewind", false},
        {0xE25B, 0xE87D, "favorite", false},
        {0xE25C, 0xE87E, "favorite_border", false},
        {0xE2B9, 0xE242, "format_list_numbered", false},
        {0xE2CB, 0xE5D0, "fullscreen", false},
        {0xE2CC, 0xE5D1, "fullscreen_exit", false},
        {0xE384, 0xE896, "list", false},
        {0xE387, 0xE639, "live_tv", false},
        {0xE39B, 0xE54D, "local_movies", false},
        {0xE3AE, 0xE897, "lock", false},
        {0xE40D, 0xE02C, "movie", false},
        {0xE459, 0xE91C, "opacity", false},
        {0xE4BC, 0xE433, "photo_size_select_large", false},
        {0xE4CB, 0xE037, "play_arrow", false},
        {0xE514, 0xE5D5, "refresh", false},
        {0xE531, 0xE042, "replay", false},
        {0xE567, 0xE8B6, "search", false},
        {0xE57F, 0xE8B8, "settings", false},
        {0xE5BD, 0xE044, "skip_next", false},
        {0xE5BE, 0xE045, "skip_previous", false},
        {0xE5FC, 0xE839, "star_half", true},
        {0xE619, 0xE048, "subtitles", false},
        {0xE649, 0xE262, "text_fields", false},
        {0xE6A8, 0xE04B, "videocam", false},
        {0xE6C4, 0xE04F, "volume_off", false},
        {0xE6C5, 0xE050, "volume_up", false},
        {0xE796, 0xE5DB, "arrow_downward", false},
        {0xE79D, 0xE5DF, "arrow_right", true},
        {0xE79F, 0xE5D8, "arrow_upward", false},
        {0xEF37, 0xE574, "category (outlined)", false},
        {0xF161, 0xE030, "library_music", true},
        {0xF593, 0xE3A1, "audiotrack", false},
        {0xF5ED, 0xE164, "sort", false},
        {0xF013D, 0xE8B6, "search (rounded)", false},
        {0xF0203, 0xEA75, "video_settings", false},
    };
    return table;
}

QString iconFontResource(IconFont font)
{
    switch (font) {
    case IconFont::Material:
        return QStringLiteral(":/Tarnovelle/Fonts/MaterialIcons-Regular.ttf");
    case IconFont::FontAwesomeSolid:
        return QStringLiteral(":/Tarnovelle/Fonts/fa-solid-900.ttf");
    case IconFont::FontAwesomeRegular:
        return QStringLiteral(":/Tarnovelle/Fonts/fa-regular-400.ttf");
    case IconFont::FontAwesomeBrands:
        return QStringLiteral(":/Tarnovelle/Fonts/fa-brands-400.ttf");
    }
    // Reached only by a value outside the enum. The switch has no default, so a compiler can warn
    // when a new font lacks its case.
    return {};
}

namespace {

// Has entries only for fonts that registered, so looking up a missing one gives an empty family
// name.
QHash<IconFont, QString> &registeredFamilies()
{
    static QHash<IconFont, QString> families;
    return families;
}

} // namespace

void loadIconFonts()
{
    static bool loaded = false;
    if (loaded)
        return;
    // Set before the loop, so a font that fails to load is reported once and not tried again on
    // later calls.
    loaded = true;
    for (IconFont font : {IconFont::Material, IconFont::FontAwesomeSolid, IconFont::FontAwesomeRegular,
                          IconFont::FontAwesomeBrands}) {
        // A failed load returns the id -1, which has no families, so the check below catches it
        // and the remaining fonts are still registered.
        const int id = QFontDatabase::addApplicationFont(iconFontResource(font));
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        if (families.isEmpty()) {
            qCWarning(lcViews) << "icon font missing from the resources:" << iconFontResource(font);
            continue;
        }
        registeredFamilies().insert(font, families.first());
    }
}

QString iconFontFamily(IconFont font)
{
    loadIconFonts();
    return registeredFamilies().value(font);
}

int iconFontWeight(IconFont font)
{
    // Font Awesome's solid and regular faces share one family and differ by weight.
    return font == IconFont::FontAwesomeSolid ? 900 : 400;
}

IconGlyph iconGlyph(IconFont font, uint codePoint)
{
    // Indexed by the views' codes on the first call; later calls do one hash lookup instead of
    // scanning the table.
    static const QHash<uint, MaterialGlyphEntry> material = [] {
        QHash<uint, MaterialGlyphEntry> byCode;
        for (const MaterialGlyphEntry &e : materialGlyphTable())
            byCode.insert(e.code, e);
        return byCode;
    }();
    IconGlyph glyph;
    glyph.font = font;
    glyph.codePoint = codePoint;
    // Stands unless the table has an entry: Material 0xE092 becomes 0xE5C4 with mirrored set,
    // while a solid 0xF04B stays 0xF04B.
    glyph.fontCodePoint = codePoint;
    if (font == IconFont::Material) {
        const auto it = material.constFind(codePoint);
        if (it != material.cend()) {
            glyph.fontCodePoint = it->fontCode;
            glyph.mirrored = it->mirrored;
        }
    }
    glyph.family = iconFontFamily(font);
    glyph.weight = iconFontWeight(font);
    const char32_t ucs4 = glyph.fontCodePoint;
    // A code above 0xFFFF needs two UTF-16 units, which fromUcs4() writes and a single QChar could
    // not hold.
    glyph.text = QString::fromUcs4(&ucs4, 1);
    return glyph;
}

} // namespace tarnovelle
