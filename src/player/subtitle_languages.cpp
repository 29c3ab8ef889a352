/*
 * Supplies the fixed list of language names behind the panel's online rows. The panel shows them
 * in this order below the stream's own tracks, and the search lower-cases the chosen name to find
 * its entry on a title page. The text is therefore a lookup key as well as a label:
 * "Farsi/Persian" is looked up as "farsi/persian", and changing the spelling of a name here
 * changes the key that is searched for.
 */
#include "player/subtitle_languages.h"

namespace tarnovelle {

QCoro::Task<QStringList> loadSubtitleLanguages()
{
    // The names are the service's own, spelling included.
    QStringList languages{
        QStringLiteral("Albanian"), QStringLiteral("Arabic"), QStringLiteral("Azerbaijani"),
        QStringLiteral("Belarusian"), QStringLiteral("Bengali"), QStringLiteral("Bosnian"),
        QStringLiteral("Brazillian Portuguese"), QStringLiteral("Bulgarian"), QStringLiteral("Burmese"),
        QStringLiteral("Catalan"), QStringLiteral("Chinese BG code"), QStringLiteral("Croatian"),
        QStringLiteral("Czech"), QStringLiteral("Danish"), QStringLiteral("Dutch"), QStringLiteral("English"),
        QStringLiteral("Esperanto"), QStringLiteral("Estonian"), QStringLiteral("Farsi/Persian"),
        QStringLiteral("Finnish"), QStringLiteral("French"), QStringLiteral("Georgian"), QStringLiteral("German"),
        QStringLiteral("Greek"), QStringLiteral("Greenlandic"), QStringLiteral("Hebrew"), QStringLiteral("Hindi"),
        QStringLiteral("Hungarian"), QStringLiteral("Icelandic"), QStringLiteral("Indonesian"),
        QStringLiteral("Italian"), QStringLiteral("Japanese"), QStringLiteral("Korean"), QStringLiteral("Kurdish"),
        QStringLiteral("Latvian"), QStringLiteral("Lithuanian"), QStringLiteral("Macedonian"),
        QStringLiteral("Malay"), QStringLiteral("Malayalam"), QStringLiteral("Manipurl"),
        QStringLiteral("Norwegian"), QStringLiteral("Polish"), QStringLiteral("Portuguese"),
        QStringLiteral("Romanian"), QStringLiteral("Russian"), QStringLiteral("Serbian"), QStringLiteral("Sinhala"),
        QStringLiteral("Slovak"), QStringLiteral("Slovenian"), QStringLiteral("Spanish"), QStringLiteral("Swedish"),
        QStringLiteral("Tagalog"), QStringLiteral("Tamil"), QStringLiteral("Telugu"), QStringLiteral("Thai"),
        QStringLiteral("Turkish"), QStringLiteral("Ukranian"), QStringLiteral("Urdu"), QStringLiteral("Vietnamese"),
    };
    // Nothing is awaited above, so the body runs straight through. A caller still has to treat its
    // own co_await as a point after which it may be gone.
    co_return languages;
}

} // namespace tarnovelle
