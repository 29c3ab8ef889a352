/*
 * Finds an online subtitle in three steps: a search page gives the title's address, the title page
 * gives the link of a release in the wanted language, and the linked zip archive gives the text.
 * findSubtitle runs these steps, repeats them under the metadata title when the first try gives
 * nothing, and looks after the overlay and the message. Both pages carry their data as JSON inside
 * an HTML element, which a small scanner cuts out. Addresses are put together from a configured
 * base and checked, encoded parts, and a page or archive that cannot be used ends that try with no
 * text.
 */
#include "player/subtitle_search.h"

#include "catalog/api_client.h"
#include "catalog/json_text.h"
#include "core/app_config.h"
#include "core/app_hooks.h"
#include "core/run_in_background.h"
#include "player/logging.h"
#include "catalog/url_encoding.h"

#include <QRegularExpression>
#include <QStringDecoder>
#include <QUrl>

#include <zip.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tarnovelle {

using json = nlohmann::ordered_json;

namespace {

// A member of an object; null counts as missing.
const json *member(const json &object, const char *key)
{
    if (!object.is_object())
        return nullptr;
    const auto it = object.find(key);
    // The pointer looks into the caller's document, so it holds only while that document lives and
    // is not changed.
    return it == object.end() || it->is_null() ? nullptr : &*it;
}

// Props of a page: props -> pageProps -> key; none when any is missing.
const json *pageProp(const json &data, const char *key)
{
    const json *props = member(data, "props");
    const json *pageProps = props ? member(*props, "pageProps") : nullptr;
    return pageProps ? member(*pageProps, key) : nullptr;
}

// A whole number given as a number or a numeric text.
std::optional<qint64> wholeNumber(const json *value)
{
    if (!value)
        return std::nullopt;
    if (value->is_number_integer())
        return value->get<qint64>();
    if (value->is_number_float()) {
        const double number = value->get<double>();
        // 2021.0 gives 2021 and 2021.5 gives nothing. The bound lies just below 2^53, up to which
        // a double holds each whole number exactly, and it keeps the cast within range.
        if (std::isfinite(number) && number == std::trunc(number) && std::abs(number) < 9.0e15)
            return qint64(number);
        return std::nullopt;
    }
    if (value->is_string()) {
        bool ok = false;
        // The whole text has to be a number: " 7 " gives 7, "7b" gives nothing.
        const qint64 number = QString::fromStdString(value->get<std::string>()).trimmed().toLongLong(&ok);
        return ok ? std::optional(number) : std::nullopt;
    }
    return std::nullopt;
}

// The configured base address, or empty (with one diagnostic) when it is not a web address.
QString serviceBase(const QString &configured, const char *key)
{
    QString base = configured.trimmed();
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    const QUrl url(base);
    // A value without a scheme, such as "example.org", parses as a path with an empty host and is
    // refused here too.
    if (base.isEmpty() || !url.isValid() || url.host().isEmpty()) {
        reportMissingConfig(key, "Online subtitles");
        return QString();
    }
    return base;
}

// Every request must stay on the configured service: same scheme, host and port, for its
// first address and for every address it is redirected to.
bool staysOnService(const QUrl &url, const QString &base)
{
    const QUrl service(base);
    return url.isValid() && url.scheme() == service.scheme() && url.host() == service.host()
        && url.port() == service.port();
}

bool staysOnService(const QString &address, const QString &base)
{
    // Strict mode makes a malformed address invalid, where the default mode would try to repair it
    // and compare the result.
    return staysOnService(QUrl(address, QUrl::StrictMode), base);
}

RedirectCheck onlyWithinService(const QString &base)
{
    // The base is captured by value because the check is called later, during the request, when
    // the argument may be gone.
    return [base](const QUrl &target) { return staysOnService(target, base); };
}

QCoro::Task<std::optional<json>> fetchPageData(QString address, QString base, RequestOwner owner)
{
    if (!staysOnService(address, base)) {
        qCWarning(lcPlayer).noquote() << "subtitle address refused:" << redact(address);
        co_return std::nullopt;
    }
    // Named, not a temporary inside the co_await: GCC 12 destroys such temporaries twice.
    RedirectCheck withinService = onlyWithinService(base);
    const ApiResponse page = co_await fetchText(address, FetchTimeouts{}, kSubtitlePageMaxBytes, std::move(owner),
                                                std::move(withinService));
    if (page.statusCode != 200 || !page.body)
        co_return std::nullopt;
    // Named, not a temporary inside the co_await: GCC 12 destroys such temporaries twice.
    const QByteArray html = page.body->bytes();
    // The lambda keeps its own reference to the shared bytes, so they last as long as the parsing
    // does, wherever that runs.
    auto read = [html] { return nextDataOfPage(html); };
    QCoro::Task<json> reading = readInBackgroundWhenLarge(html.size(), std::move(read));
    json data = co_await std::move(reading);
    // A page without the data element comes back as a discarded value, which is not an object and
    // so ends here as well.
    if (!data.is_object())
        co_return std::nullopt;
    co_return data;
}

// The releases in the order they are tried: five named kinds, then each of the language's own
// members in its place, so that no kind is looked up by name among thousands.
std::vector<const json *> releaseOrder(const json &language)
{
    std::vector<const json *> releases;
    for (const char *kind : {"bluray", "webdl", "dvd", "dvdrip", "hdtv"}) {
        if (const json *release = member(language, kind))
            releases.push_back(release);
    }
    // A named kind can appear twice: members hdtv, webrip, bluray give bluray, hdtv, hdtv, webrip,
    // bluray. The second visit changes nothing, since the caller stops at the first release with a
    // subtitle and one that had none has none again.
    for (auto it = language.begin(); it != language.end(); ++it)
        releases.push_back(&*it);
    return releases;
}

// The subtitle of one release for this search, or nothing.
const json *subtitleOfRelease(const json &release, std::optional<qint64> season, std::optional<qint64> episode,
                              bool movieSearch)
{
    const json *subs = member(release, "subs");
    // This also passes over members that are not objects or are null, which releaseOrder puts in
    // the list unchecked.
    if (!subs || !subs->is_array() || subs->empty())
        return nullptr;
    const json *chosen = nullptr;
    if (movieSearch) {
        chosen = &subs->front();
    } else {
        for (const json &sub : *subs) {
            // Two absent values compare equal: a search with season 2 and no episode takes only an
            // entry of season 2 whose episode is missing or unreadable. A season given as the text
            // "2" matches the number 2.
            if (wholeNumber(member(sub, "season")) == season && wholeNumber(member(sub, "episode")) == episode) {
                chosen = &sub;
                break;
            }
        }
    }
    // An entry without a link gives up this release, not the search: the caller goes on to the
    // next release, and later entries of this one are not tried.
    return chosen && member(*chosen, "link") ? chosen : nullptr;
}

// A result's "subtitles_count": missing counts as 0; a value of another kind than a number
// cannot be read and ends the search.
double subtitleCount(const json &result)
{
    const json *count = member(result, "subtitles_count");
    if (!count)
        return 0;
    // The exception is a json one, so the handler around the search page's reading catches it and
    // the try ends without a subtitle.
    if (!count->is_number())
        throw json::type_error::create(302, "\"subtitles_count\" is not a number", count);
    return count->get<double>();
}

struct ZipClose {
    // Discarding closes the archive without writing anything back, and it also frees the source
    // that the archive took over.
    void operator()(zip_t *archive) const { zip_discard(archive); }
};
struct ZipFileClose {
    void operator()(zip_file_t *file) const { zip_fclose(file); }
};

} // namespace

std::optional<qint64> releaseYear(const std::optional<QString> &releaseDate)
{
    if (!releaseDate)
        return std::nullopt;
    // The first run of four digits is taken wherever it stands: "2019-05-03" and "03.05.2019" both
    // give 2019. Text without one gives no year, and the year is then not compared.
    static const QRegularExpression fourDigits(QStringLiteral("[0-9]{4}"));
    const QRegularExpressionMatch match = fourDigits.match(*releaseDate);
    return match.hasMatch() ? std::optional(match.captured().toLongLong()) : std::nullopt;
}

bool isMatchingSearchResult(const json &result, bool movieSearch, std::optional<qint64> year)
{
    const json *type = member(result, "type");
    // Whatever is not exactly "movie", a missing type included, counts as a series.
    const bool isMovie = type && type->is_string() && type->get<std::string>() == "movie";
    if (isMovie != movieSearch)
        return false;
    // Once a year is known, a result without a readable year is refused too.
    if (year && wholeNumber(member(result, "year")) != year)
        return false;
    return subtitleCount(result) > 0;
}

bool bySubtitleCountDescending(const json &a, const json &b)
{
    // A strict "greater than" leaves equal counts unordered, as sorting requires, and lets the
    // stable sort keep the page's order among them.
    return subtitleCount(a) > subtitleCount(b);
}

namespace {

bool isAsciiLetter(char c)
{
    // Plain ranges are used because isalpha depends on the locale and is undefined for negative
    // char values, which UTF-8 bytes can be.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isHtmlSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

char asciiLower(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    // The sizes are compared first, so std::equal does not read past the end of the shorter text.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return asciiLower(x) == asciiLower(y);
           });
}

// Where "</name" starts at or after `from`, in any case; npos when it never comes.
std::size_t endTagAt(std::string_view html, std::size_t from, std::string_view name)
{
    // "</" was found at this place, so at + 2 is at most the page's size and substr cannot throw;
    // a name cut off by the page's end simply compares unequal.
    for (std::size_t at = html.find("</", from); at != std::string_view::npos; at = html.find("</", at + 2)) {
        if (equalsIgnoringCase(html.substr(at + 2, name.size()), name))
            return at;
    }
    return std::string_view::npos;
}

// One start tag: its name, its first "id" value, and where its content begins.
struct StartTag {
    // The views point into the page's bytes and hold only as long as those do.
    std::string_view name;
    std::optional<std::string_view> id;
    std::size_t contentStart = std::string_view::npos; // npos: the tag never ends
};

// Reads the start tag whose name begins at `at` (just after "<"). Each attribute is read once
// and only the first "id" is kept, as the browser does, so a tag of any number of attributes
// costs its length.
StartTag readStartTag(std::string_view html, std::size_t at)
{
    StartTag tag;
    std::size_t i = at;
    while (i < html.size() && !isHtmlSpace(html[i]) && html[i] != '/' && html[i] != '>')
        ++i;
    // For script id="a" type=b> the name is "script", the first round below stores id "a", the
    // second passes over type, and the ">" then sets where the content begins.
    tag.name = html.substr(at, i - at);
    while (i < html.size()) {
        while (i < html.size() && (isHtmlSpace(html[i]) || html[i] == '/'))
            ++i;
        if (i >= html.size())
            break;
        if (html[i] == '>') {
            tag.contentStart = i + 1;
            return tag;
        }
        const std::size_t nameStart = i;
        while (i < html.size() && !isHtmlSpace(html[i]) && html[i] != '/' && html[i] != '>' && html[i] != '=')
            ++i;
        // A lone "=" is taken as a name of one character and stepped over. Without that the
        // position would stay put and the loop would not end.
        const std::string_view attribute = html.substr(nameStart, std::max<std::size_t>(i - nameStart, 1));
        if (i == nameStart)
            ++i; // a lone "=" names nothing
        while (i < html.size() && isHtmlSpace(html[i]))
            ++i;
        std::optional<std::string_view> value;
        if (i < html.size() && html[i] == '=') {
            ++i;
            while (i < html.size() && isHtmlSpace(html[i]))
                ++i;
            if (i < html.size() && (html[i] == '"' || html[i] == '\'')) {
                const std::size_t close = html.find(html[i], i + 1);
                // A quote that never closes swallows the rest of the page, so the tag is returned
                // without a content start and the caller stops scanning.
                if (close == std::string_view::npos)
                    return tag;
                value = html.substr(i + 1, close - i - 1);
                i = close + 1;
            } else {
                const std::size_t valueStart = i;
                // An unquoted value may contain "/": href=/a/b gives "/a/b", so only a space or
                // ">" ends it.
                while (i < html.size() && !isHtmlSpace(html[i]) && html[i] != '>')
                    ++i;
                value = html.substr(valueStart, i - valueStart);
            }
        }
        // An id without a value is stored as an empty one, so it still counts as the first and
        // blocks a later id.
        if (!tag.id && equalsIgnoringCase(attribute, "id"))
            tag.id = value.value_or(std::string_view());
    }
    return tag;
}

// The text of an element that is not a script: its descendants' text up to its end tag, tags
// and comments left out, the character references of JSON's own signs read.
std::string elementText(std::string_view html, std::size_t from, std::string_view name)
{
    const std::size_t end = endTagAt(html, from, name);
    // Without an end tag the element runs to the end of the page.
    const std::string_view content = html.substr(from, end == std::string_view::npos ? html.size() - from : end - from);
    std::string text;
    text.reserve(content.size());
    for (std::size_t i = 0; i < content.size();) {
        // compare clips its range at the end of the text, so a tail shorter than the four
        // characters is just unequal.
        if (content.compare(i, 4, "<!--") == 0) {
            const std::size_t close = content.find("-->", i + 4);
            i = close == std::string_view::npos ? content.size() : close + 3;
        } else if (content[i] == '<' && i + 1 < content.size()
                   && (isAsciiLetter(content[i + 1]) || content[i + 1] == '/' || content[i + 1] == '!')) {
            // Only "<" before a letter, "/" or "!" opens a tag; in "a < b" it stays part of the
            // text.
            const std::size_t close = content.find('>', i);
            i = close == std::string_view::npos ? content.size() : close + 1;
        } else if (content[i] == '&') {
            static const std::array<std::pair<std::string_view, char>, 5> named{
                {{"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}}};
            const auto entity = std::find_if(named.begin(), named.end(), [&](const auto &e) {
                return content.compare(i, e.first.size(), e.first) == 0;
            });
            if (entity != named.end()) {
                // Reading goes on behind the reference, so each one is decoded once: "&amp;lt;"
                // becomes "&lt;" and not "<".
                text += entity->second;
                i += entity->first.size();
                continue;
            }
            // A numeric reference ends within ten characters: the ";" is looked for there
            // only, so that a page of bare "&" costs its length, not its length squared.
            const std::size_t within =
                content.compare(i, 2, "&#") == 0 ? content.substr(i, 11).find(';') : std::string_view::npos;
            if (within != std::string_view::npos) {
                const std::size_t semicolon = i + within;
                // For "&#x22;" the semicolon is at offset 5 and the digits start at 3, so "22" is
                // read as hexadecimal and gives a double quote. For "&#34;" it is at offset 4, the
                // digits start at 2, and decimal 34 gives the same sign.
                const bool hex = i + 2 < semicolon && asciiLower(content[i + 2]) == 'x';
                const QByteArray digits = QByteArray(content.data() + i + (hex ? 3 : 2), qsizetype(semicolon - i - (hex ? 3 : 2)));
                bool ok = false;
                const uint code = digits.toUInt(&ok, hex ? 16 : 10);
                // Zero, surrogate halves and values above 0x10FFFF are no characters to insert;
                // such a reference stays in the text as written.
                if (ok && code > 0 && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF)) {
                    const char32_t point = char32_t(code);
                    text += QString::fromUcs4(&point, 1).toStdString();
                    i = semicolon + 1;
                    continue;
                }
            }
            text += content[i++];
        } else {
            text += content[i++];
        }
    }
    return text;
}

} // namespace

json nextDataOfPage(const QByteArray &html)
{
    // The view copies nothing, so the caller's bytes must stay alive until the parsing returns.
    const std::string_view page(html.constData(), std::size_t(html.size()));
    std::size_t i = 0;
    while ((i = page.find('<', i)) != std::string_view::npos) {
        if (page.compare(i, 4, "<!--") == 0) {
            const std::size_t close = page.find("-->", i + 4);
            if (close == std::string_view::npos)
                break;
            i = close + 3;
            continue;
        }
        if (i + 1 >= page.size())
            break;
        const char next = page[i + 1];
        if (next == '!' || next == '?' || next == '/') {
            // Declarations and end tags carry nothing needed here and are skipped up to their ">".
            const std::size_t close = page.find('>', i);
            if (close == std::string_view::npos)
                break;
            i = close + 1;
            continue;
        }
        // A "<" before a space or a digit, as in "3 < 4", is text and only it is stepped over.
        if (!isAsciiLetter(next)) {
            ++i;
            continue;
        }
        const StartTag tag = readStartTag(page, i + 1);
        if (tag.contentStart == std::string_view::npos)
            break;
        // Scripts and styles hold raw text up to their end tag: nothing in them is a tag.
        const bool rawText = equalsIgnoringCase(tag.name, "script") || equalsIgnoringCase(tag.name, "style");
        // The comparison is exact in case, and a tag without an id has no value and so never
        // matches.
        if (tag.id == std::string_view("__NEXT_DATA__")) {
            if (!rawText)
                return parseJsonText(elementText(page, tag.contentStart, tag.name));
            // A script's body is parsed as it stands, without decoding references, since HTML does
            // not decode them there either. A missing end tag leaves the rest of the page as the
            // body.
            const std::size_t end = endTagAt(page, tag.contentStart, tag.name);
            return parseJsonText(page.substr(tag.contentStart, end == std::string_view::npos
                                                                   ? std::string_view::npos
                                                                   : end - tag.contentStart));
        }
        i = tag.contentStart;
        if (rawText) {
            // The position is left on the end tag itself, which the next round skips like any
            // other.
            i = endTagAt(page, i, tag.name);
            if (i == std::string_view::npos)
                break;
        }
    }
    // Discarded stands for "no such element", which callers can tell from real data by asking
    // whether it is an object.
    return json(json::value_t::discarded);
}

std::optional<QString> servicePathSegment(const json &value, bool allowSlashes)
{
    QString text;
    // The id may come as a number or as text; 123 and "123" give the same segment.
    if (value.is_number_integer())
        text = QString::number(value.get<qint64>());
    else if (value.is_string())
        text = QString::fromStdString(value.get<std::string>());
    else
        return std::nullopt;
    // ".." could climb out of the path, while "?" and "#" would start a query or a fragment and
    // cut the path short. The test for ".." covers the whole text, so "a..b" is refused as well.
    if (text.isEmpty() || text.contains(QStringLiteral("..")) || text.contains(QLatin1Char('?'))
        || text.contains(QLatin1Char('#')) || text.contains(QLatin1Char('\\'))
        || (!allowSlashes && text.contains(QLatin1Char('/'))))
        return std::nullopt;
    for (const QChar c : text) {
        if (c.category() == QChar::Other_Control)
            return std::nullopt;
    }
    QStringList segments;
    for (const QString &segment : text.split(QLatin1Char('/'))) {
        // With slashes allowed, this refuses "/a", "a/" and "a//b", each of which splits into an
        // empty segment.
        if (segment.isEmpty() || segment == QStringLiteral("."))
            return std::nullopt;
        // The segments are encoded one by one, so a slash between them remains a separator.
        segments << encodePathSegment(segment);
    }
    return segments.join(QLatin1Char('/'));
}

std::optional<QString> subtitleOfArchive(const QByteArray &archive)
{
    if (archive.isEmpty())
        return std::nullopt;
    zip_error_t error;
    zip_error_init(&error);
    // The source reads the caller's bytes in place and does not free them.
    zip_source_t *source = zip_source_buffer_create(archive.constData(), zip_uint64_t(archive.size()), 0, &error);
    if (!source) {
        zip_error_fini(&error);
        return std::nullopt;
    }
    // On success the archive owns the source and frees it with itself; on failure the source still
    // belongs to this function, hence the zip_source_free below.
    const std::unique_ptr<zip_t, ZipClose> zip(zip_open_from_source(source, ZIP_RDONLY, &error));
    zip_error_fini(&error);
    if (!zip) {
        zip_source_free(source);
        return std::nullopt;
    }
    const zip_int64_t count = zip_get_num_entries(zip.get(), 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const char *name = zip_get_name(zip.get(), zip_uint64_t(i), 0);
        // The match is exact in case and may stand anywhere in the name. The first entry that
        // passes decides: if reading it fails, no later entry is tried.
        if (!name || !QByteArray(name).contains(".srt"))
            continue;
        // The entry's name is only looked at, never used as a path: nothing goes to disk.
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(zip.get(), zip_uint64_t(i), 0, &stat) != 0)
            return std::nullopt;
        // The size means something only when libzip marks it as known. An entry that states too
        // much is refused here, before any of it is inflated.
        if ((stat.valid & ZIP_STAT_SIZE) && stat.size > zip_uint64_t(kSubtitleEntryMaxBytes)) {
            qCWarning(lcPlayer) << "subtitle entry too large:" << stat.size << "bytes";
            return std::nullopt;
        }
        // Declared after the archive, so it is destroyed first and the entry is closed before its
        // archive is discarded.
        const std::unique_ptr<zip_file_t, ZipFileClose> file(zip_fopen_index(zip.get(), zip_uint64_t(i), 0));
        if (!file)
            return std::nullopt;
        QByteArray bytes;
        std::array<char, 64 * 1024> chunk{};
        // The stated size may lie: the cap holds while inflating too.
        for (;;) {
            const zip_int64_t got = zip_fread(file.get(), chunk.data(), chunk.size());
            if (got < 0)
                return std::nullopt;
            // zip_fread returns 0 at the end of the entry and a negative number on an error, so a
            // damaged entry does not pass for a short one.
            if (got == 0)
                break;
            // The sum is checked before appending, so the buffer never grows past the cap, not
            // even by one chunk.
            if (bytes.size() + got > kSubtitleEntryMaxBytes) {
                qCWarning(lcPlayer) << "subtitle entry larger than it said";
                return std::nullopt;
            }
            bytes.append(chunk.data(), qsizetype(got));
        }
        // Bytes that are not valid UTF-8 give no subtitle, where a plain conversion would put
        // replacement characters into the text.
        QStringDecoder decoder(QStringDecoder::Utf8);
        QString text = decoder(bytes);
        if (decoder.hasError())
            return std::nullopt;
        return text;
    }
    return std::nullopt;
}

QCoro::Task<std::optional<QString>> downloadSubtitleArchive(QString address, RequestOwner owner)
{
    const QString base = serviceBase(AppConfig::instance().subtitleDownloadAddress, "subtitleDownloadAddress");
    // The first address is checked here; the check handed to the request covers the addresses it
    // is redirected to.
    if (base.isEmpty() || !staysOnService(address, base)) {
        qCWarning(lcPlayer).noquote() << "subtitle download refused:" << redact(address);
        co_return std::nullopt;
    }
    RedirectCheck withinService = onlyWithinService(base);
    const BytesResponse archive =
        co_await fetchBytes(address, kSubtitleArchiveMaxBytes, {}, std::move(owner), std::move(withinService));
    if (archive.statusCode != 200)
        co_return std::nullopt;
    co_return subtitleOfArchive(archive.body);
}

QCoro::Task<std::optional<QString>> searchSubtitle(std::optional<qint64> episode, QString language,
                                                   std::optional<QString> releaseDate, std::optional<qint64> season,
                                                   QString title, RequestOwner owner)
{
    // Both bases are read before the first request, so no page is fetched when the archive could
    // not be downloaded afterwards.
    const QString site = serviceBase(AppConfig::instance().subtitleSiteAddress, "subtitleSiteAddress");
    const QString download = serviceBase(AppConfig::instance().subtitleDownloadAddress, "subtitleDownloadAddress");
    if (site.isEmpty() || download.isEmpty())
        co_return std::nullopt;

    // A season or an episode alone already makes this a series search.
    const bool movieSearch = !season && !episode;
    const std::optional<qint64> year = releaseYear(releaseDate);
    const std::string languageKey = language.toLower().toStdString();
    // Dots are taken out before encoding, so "E.T." is searched as "ET".
    const QString query = encodeUriComponent(QString(title).remove(QLatin1Char('.')));

    const std::optional<json> searchPage = co_await fetchPageData(site + QStringLiteral("/search?query=") + query, site, owner);
    if (!searchPage)
        co_return std::nullopt;

    QString titleAddress;
    try {
        const json *searchList = pageProp(*searchPage, "searchList");
        const json *results = searchList ? member(*searchList, "results") : nullptr;
        if (!results || !results->is_array() || results->empty())
            co_return std::nullopt;
        // The results are copied because sorting moves them and the page's data is const.
        std::vector<json> ordered(results->begin(), results->end());
        // Every count is read once before ordering, so the ordering itself never throws.
        for (const json &result : ordered)
            subtitleCount(result);
        std::stable_sort(ordered.begin(), ordered.end(), bySubtitleCountDescending);
        // Counts of 5, 40 and 12 are tried as 40, 12, 5, and the first result of the right kind
        // and year wins, so the title with the most subtitles comes first.
        const auto match = std::find_if(ordered.begin(), ordered.end(), [&](const json &result) {
            return isMatchingSearchResult(result, movieSearch, year);
        });
        if (match == ordered.end())
            co_return std::nullopt;
        const json *sdId = member(*match, "sd_id");
        const json *slug = member(*match, "slug");
        const std::optional<QString> id = sdId ? servicePathSegment(*sdId) : std::nullopt;
        const std::optional<QString> name = slug ? servicePathSegment(*slug) : std::nullopt;
        if (!id || !name) {
            qCWarning(lcPlayer) << "subtitle search result refused: unusable sd_id or slug";
            co_return std::nullopt;
        }
        // With id 12 and slug "a-b" the address ends in "/subtitle/12/a-b".
        titleAddress = site + QStringLiteral("/subtitle/") + *id + QLatin1Char('/') + *name;
    } catch (const json::exception &error) {
        qCWarning(lcPlayer) << "subtitle search page not readable:" << error.what();
        co_return std::nullopt;
    }

    const std::optional<json> titlePage = co_await fetchPageData(titleAddress, site, owner);
    if (!titlePage)
        co_return std::nullopt;

    QString archiveAddress;
    try {
        const json *items = pageProp(*titlePage, "subtitlesItems");
        if (!items || !items->is_object() || items->empty())
            co_return std::nullopt;
        // The lower-cased language name is the key here; a language the title has no subtitles in
        // is simply missing.
        const json *languageSubs = member(*items, languageKey.c_str());
        if (!languageSubs || !languageSubs->is_object())
            co_return std::nullopt;
        for (const json *release : releaseOrder(*languageSubs)) {
            const json *subtitle = subtitleOfRelease(*release, season, episode, movieSearch);
            if (!subtitle)
                continue;
            // at() does not throw for a missing link here, because subtitleOfRelease returns only
            // entries that have one. The link may be a path of several segments, so slashes are
            // allowed.
            const std::optional<QString> link = servicePathSegment(subtitle->at("link"), /*allowSlashes=*/true);
            if (!link) {
                qCWarning(lcPlayer) << "subtitle link refused";
                co_return std::nullopt;
            }
            archiveAddress = download + QStringLiteral("/subtitle/") + *link;
            break;
        }
    } catch (const json::exception &error) {
        qCWarning(lcPlayer) << "subtitle title page not readable:" << error.what();
        co_return std::nullopt;
    }
    // Still empty when no release had an entry for this film or episode.
    if (archiveAddress.isEmpty())
        co_return std::nullopt;
    // The first subtitle found ends the search, whatever its download gives.
    co_return co_await downloadSubtitleArchive(archiveAddress, owner);
}

QCoro::Task<std::optional<QString>> findSubtitle(SubtitleSearchInput input, QString language, bool showProgress,
                                                 RequestOwner owner)
{
    // The overlay is the newest search's: an older one ending (or abandoned) leaves it shown.
    static quint64 progressSearches = 0;
    // Searches with an overlay get 1, 2 and so on. If 2 starts while 1 runs, 1 ends and finds the
    // counter at 2, so it leaves the overlay alone, and 2 removes it.
    const quint64 search = showProgress ? ++progressSearches : 0;
    if (showProgress) {
        showLoading(true, QStringLiteral("Downloading subtitle..."));
        // The wait is begun only for a search that has an owner to end it; the same condition
        // guards the matching end below, so the two calls stay paired.
        if (owner.given)
            beginAbandonableWait();
    }
    std::optional<QString> text =
        co_await searchSubtitle(input.episode, language, input.releaseDate, input.season, input.title, owner);
    // The second try is left out when the owner is gone or the metadata title is the same, as it
    // would only repeat the first search.
    if (!text && !owner.gone() && input.metadataTitle && *input.metadataTitle != input.title)
        text = co_await searchSubtitle(input.episode, language, input.releaseDate, input.season, *input.metadataTitle,
                                       owner);
    if (showProgress) {
        if (owner.given)
            endAbandonableWait();
        if (search == progressSearches)
            showLoading(false);
        // An abandoned search says nothing: its page is gone or its panel closed.
        if (owner.gone())
            co_return std::nullopt;
        // A silent search skips this whole block, so its failure shows no message and the caller
        // just gets no text.
        if (!text) {
            MessageOptions message;
            message.message = QStringLiteral("No subtitle found.");
            showMessage(message);
        }
    }
    co_return text;
}

} // namespace tarnovelle
