#pragma once

#include <QByteArray>

namespace testsupport {

// Outside answers with one very wide object, written as text (building them as JSON values
// would itself take minutes): each filler member is `"m<i>":0`, about 11 bytes, so 100,000
// members make about 1 MB. The tests and the reader bench share them.

// `count` filler members, each followed by a comma.
QByteArray fillerMembers(int count);

// The panel's series info: `seasons` season keys with empty lists, the last one ("1") with one
// episode titled "Wide".
QByteArray wideSeriesInfo(int seasons);
// The panel's movie info: `members` filler members in "info", then "director": "Wide".
QByteArray wideMovieInfo(int members);
// A metadata details answer: id 603, `members` filler members, then "status": "Wide".
QByteArray wideMetadataDetails(int members);
// A series details answer of the metadata service: id 7, `members` filler members, then
// "season/<season>" with one episode titled "Wide".
QByteArray wideSeriesDetails(int members, int season);
// A sign-in answer: the given server_info and user_info texts, `members` filler members in
// user_info before its own.
QByteArray wideSignInAnswer(int members, const QByteArray &serverInfo, const QByteArray &userInfo);
// A failed answer carrying a server message: `members` filler members, then "title": "Wide".
QByteArray wideServerMessage(int members);

// A subtitle site page: its "__NEXT_DATA__" script holds `pagePropsText` (an object's members,
// without braces) after `members` filler members in pageProps.
QByteArray wideSubtitlePage(int members, const QByteArray &pagePropsText);
// A subtitle site page whose first element carries `attributes` attributes; its
// "__NEXT_DATA__" script follows with `pagePropsText` as pageProps' members.
QByteArray manyAttributesPage(int attributes, const QByteArray &pagePropsText = "\"wide\":true");
// A subtitle site page whose "__NEXT_DATA__" element is a division, not a script, holding
// `count` bare "&" (none starts a character reference) in a text of pageProps.
QByteArray bareAmpersandsPage(int count);
// A title page of the subtitle site: `kinds` release kinds for "english" with no subtitles,
// then "last" with one subtitle linking to `link`.
QByteArray wideSubtitleTitlePage(int kinds, const QByteArray &link);

} // namespace testsupport
