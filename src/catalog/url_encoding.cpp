/*
 * Both encoders rely on QUrl::toPercentEncoding, whose output is plain ASCII, so the Latin-1
 * conversion loses nothing.
 */
#include "catalog/url_encoding.h"

#include <QUrl>

namespace tarnovelle {

QString encodePathSegment(const QString &text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

QString encodeUriComponent(const QString &text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text, QByteArrayLiteral("!~*'()")));
}

} // namespace tarnovelle
