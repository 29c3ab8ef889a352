/*
 * Builds large JSON and HTML answers by joining text, for code that must cope with very wide
 * objects. The members that matter stand after the filler in most of these answers, so a reader
 * has to get past all of it to find them. Nothing is escaped or checked here: texts passed in must
 * already be valid where they are inserted.
 */
#include "support/wide_answers.h"

namespace testsupport {

QByteArray fillerMembers(int count)
{
    QByteArray text;
    // A member with a five-digit index, such as "m99999":0, takes 11 bytes, so 12 for each avoids
    // regrowing the text.
    text.reserve(qsizetype(count) * 12);
    for (int i = 0; i < count; ++i)
        text += "\"m" + QByteArray::number(i) + "\":0,";
    return text;
}

QByteArray wideSeriesInfo(int seasons)
{
    QByteArray text = "{\"info\":{\"name\":\"Wide\"},\"episodes\":{";
    text.reserve(qsizetype(seasons) * 12 + 200);
    // Starts at 2 because season 1 is written last, after the loop. Three seasons give the keys 2,
    // 3, 1; zero or one gives just 1.
    for (int i = 2; i <= seasons; ++i)
        text += "\"" + QByteArray::number(i) + "\":[],";
    text += "\"1\":[{\"id\":\"77\",\"episode_num\":1,\"title\":\"Wide\",\"container_extension\":\"mp4\","
            "\"season\":1,\"info\":{}}]}}";
    return text;
}

QByteArray wideMovieInfo(int members)
{
    return "{\"info\":{" + fillerMembers(members) + "\"director\":\"Wide\"},\"movie_data\":{\"stream_id\":5}}";
}

QByteArray wideMetadataDetails(int members)
{
    return "{\"id\":603,\"title\":\"Wide\"," + fillerMembers(members) + "\"status\":\"Wide\"}";
}

QByteArray wideSeriesDetails(int members, int season)
{
    return "{\"id\":7,\"name\":\"Wide\"," + fillerMembers(members) + "\"season/" + QByteArray::number(season)
        + "\":{\"episodes\":[{\"name\":\"Wide\",\"episode_number\":1,\"season_number\":"
        + QByteArray::number(season) + "}]}}";
}

// With members above zero, userInfo needs a member of its own, since "{}" would leave the last
// filler's comma before the closing brace. Two fillers turn {"auth":1} into
// {"m0":0,"m1":0,"auth":1}.
QByteArray wideSignInAnswer(int members, const QByteArray &serverInfo, const QByteArray &userInfo)
{
    // userInfo is an object's text: the filler goes right after its opening brace.
    return "{\"server_info\":" + serverInfo + ",\"user_info\":{" + fillerMembers(members) + userInfo.mid(1)
        + ",\"tarnovelle\":false}";
}

QByteArray wideServerMessage(int members)
{
    return "{" + fillerMembers(members) + "\"title\":\"Wide\"}";
}

// pagePropsText must not be empty when members is above zero, because the last filler ends in a
// comma.
QByteArray wideSubtitlePage(int members, const QByteArray &pagePropsText)
{
    return "<!DOCTYPE html><html><head><title>t</title></head><body><div id=\"__next\"></div>"
           "<script id=\"__NEXT_DATA__\" type=\"application/json\">{\"props\":{\"pageProps\":{"
        + fillerMembers(members) + pagePropsText + "}},\"page\":\"/x\"}</script></body></html>";
}

QByteArray manyAttributesPage(int attributes, const QByteArray &pagePropsText)
{
    QByteArray text = "<!DOCTYPE html><html><body><div";
    text.reserve(qsizetype(attributes) * 12 + 200);
    for (int i = 0; i < attributes; ++i)
        text += " a" + QByteArray::number(i) + "=\"x\"";
    text += "></div><script id=\"__NEXT_DATA__\" type=\"application/json\">"
            "{\"props\":{\"pageProps\":{"
        + pagePropsText + "}}}</script></body></html>";
    return text;
}

QByteArray bareAmpersandsPage(int count)
{
    return "<!DOCTYPE html><html><body><div id=\"__NEXT_DATA__\">{\"props\":{\"pageProps\":{\"text\":\""
        + QByteArray(count, '&') + "\"}}}</div></body></html>";
}

QByteArray wideSubtitleTitlePage(int kinds, const QByteArray &link)
{
    QByteArray items = "\"subtitlesItems\":{\"english\":{";
    items.reserve(qsizetype(kinds) * 24 + 200);
    for (int i = 0; i < kinds; ++i)
        items += "\"k" + QByteArray::number(i) + "\":{\"subs\":[]},";
    items += "\"last\":{\"subs\":[{\"link\":\"" + link + "\"}]}}}";
    // Zero filler members: the width lies in the kinds under "english", not in pageProps.
    return wideSubtitlePage(0, items);
}

} // namespace testsupport
