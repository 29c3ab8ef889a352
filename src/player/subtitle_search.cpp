#include "player/subtitle_search.h"

#include "catalog/api_client.h"
#include "catalog/json_text.h"
#include "core/app_config.h"
#include "core/app_hooks.h"
#include "player/logging.h"
#include "catalog/url_encoding.h"

#include <QRegularExpression>
#include <QStringDecoder>
#include <QUrl>

#include <libxml/HTMLparser.h>
#include <libxml/tree.h>
#include <zip.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <memory>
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
        if (std::isfinite(number) && number == std::trunc(number) && std::abs(number) < 9.0e15)
            return qint64(number);
        return std::nullopt;
    }
    if (value->is_string()) {
        bool ok = false;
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
    if (base.isEmpty() || !url.isValid() || url.host().isEmpty()) {
        reportMissingConfig(key, "Online subtitles");
        return QString();
    }
    return base;
}

// Every request must stay on the configured service: same scheme, host and port.
bool staysOnService(const QString &address, const QString &base)
{
    const QUrl url(address, QUrl::StrictMode);
    const QUrl service(base);
    return url.isValid() && url.scheme() == service.scheme() && url.host() == service.host()
        && url.port() == service.port();
}

QCoro::Task<std::optional<json>> fetchPageData(QString address, QString base)
{
    if (!staysOnService(address, base)) {
        qCWarning(lcPlayer).noquote() << "subtitle address refused:" << redact(address);
        co_return std::nullopt;
    }
    const ApiResponse page = co_await fetchText(address, FetchTimeouts{}, kSubtitlePageMaxBytes);
    if (page.statusCode != 200 || !page.body)
        co_return std::nullopt;
    json data = nextDataOfPage(page.body->bytes());
    if (!data.is_object())
        co_return std::nullopt;
    co_return data;
}

// The release kinds in the order they are tried: five named ones, then the language's own keys.
std::vector<std::string> releaseKindOrder(const json &language)
{
    std::vector<std::string> kinds{"bluray", "webdl", "dvd", "dvdrip", "hdtv"};
    for (const auto &[key, value] : language.items())
        kinds.push_back(key);
    return kinds;
}

// The subtitle of one release kind for this search, or nothing.
const json *subtitleOfKind(const json &language, const std::string &kind, std::optional<qint64> season,
                           std::optional<qint64> episode, bool movieSearch)
{
    const json *release = member(language, kind.c_str());
    const json *subs = release ? member(*release, "subs") : nullptr;
    if (!subs || !subs->is_array() || subs->empty())
        return nullptr;
    const json *chosen = nullptr;
    if (movieSearch) {
        chosen = &subs->front();
    } else {
        for (const json &sub : *subs) {
            if (wholeNumber(member(sub, "season")) == season && wholeNumber(member(sub, "episode")) == episode) {
                chosen = &sub;
                break;
            }
        }
    }
    return chosen && member(*chosen, "link") ? chosen : nullptr;
}

// A result's "subtitles_count": missing counts as 0; a value of another kind than a number
// cannot be read and ends the search.
double subtitleCount(const json &result)
{
    const json *count = member(result, "subtitles_count");
    if (!count)
        return 0;
    if (!count->is_number())
        throw json::type_error::create(302, "\"subtitles_count\" is not a number", count);
    return count->get<double>();
}

struct XmlDocFree {
    void operator()(xmlDoc *doc) const { xmlFreeDoc(doc); }
};
struct ZipClose {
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
    static const QRegularExpression fourDigits(QStringLiteral("[0-9]{4}"));
    const QRegularExpressionMatch match = fourDigits.match(*releaseDate);
    return match.hasMatch() ? std::optional(match.captured().toLongLong()) : std::nullopt;
}

bool isMatchingSearchResult(const json &result, bool movieSearch, std::optional<qint64> year)
{
    const json *type = member(result, "type");
    const bool isMovie = type && type->is_string() && type->get<std::string>() == "movie";
    if (isMovie != movieSearch)
        return false;
    if (year && wholeNumber(member(result, "year")) != year)
        return false;
    return subtitleCount(result) > 0;
}

bool bySubtitleCountDescending(const json &a, const json &b)
{
    return subtitleCount(a) > subtitleCount(b);
}

json nextDataOfPage(const QByteArray &html)
{
    const int options = HTML_PARSE_NONET | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_RECOVER;
    const std::unique_ptr<xmlDoc, XmlDocFree> doc(
        htmlReadMemory(html.constData(), int(std::min<qsizetype>(html.size(), INT_MAX)), nullptr, "UTF-8", options));
    if (!doc)
        return json(json::value_t::discarded);
    // Walks the tree without recursion: a page may nest deeply.
    xmlNode *node = xmlDocGetRootElement(doc.get());
    while (node) {
        if (node->type == XML_ELEMENT_NODE) {
            xmlChar *id = xmlGetProp(node, BAD_CAST "id");
            const bool found = id && xmlStrcmp(id, BAD_CAST "__NEXT_DATA__") == 0;
            xmlFree(id);
            if (found) {
                xmlChar *content = xmlNodeGetContent(node);
                const std::string text = content ? reinterpret_cast<const char *>(content) : "";
                xmlFree(content);
                return parseJsonText(text);
            }
            if (node->children) {
                node = node->children;
                continue;
            }
        }
        while (node && !node->next)
            node = node->parent && node->parent->type != XML_DOCUMENT_NODE
                       && node->parent->type != XML_HTML_DOCUMENT_NODE ? node->parent : nullptr;
        if (node)
            node = node->next;
    }
    return json(json::value_t::discarded);
}

std::optional<QString> servicePathSegment(const json &value, bool allowSlashes)
{
    QString text;
    if (value.is_number_integer())
        text = QString::number(value.get<qint64>());
    else if (value.is_string())
        text = QString::fromStdString(value.get<std::string>());
    else
        return std::nullopt;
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
        if (segment.isEmpty() || segment == QStringLiteral("."))
            return std::nullopt;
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
    const std::unique_ptr<zip_t, ZipClose> zip(zip_open_from_source(source, ZIP_RDONLY, &error));
    zip_error_fini(&error);
    if (!zip) {
        zip_source_free(source);
        return std::nullopt;
    }
    const zip_int64_t count = zip_get_num_entries(zip.get(), 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const char *name = zip_get_name(zip.get(), zip_uint64_t(i), 0);
        if (!name || !QByteArray(name).contains(".srt"))
            continue;
        // The entry's name is only looked at, never used as a path: nothing goes to disk.
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(zip.get(), zip_uint64_t(i), 0, &stat) != 0)
            return std::nullopt;
        if ((stat.valid & ZIP_STAT_SIZE) && stat.size > zip_uint64_t(kSubtitleEntryMaxBytes)) {
            qCWarning(lcPlayer) << "subtitle entry too large:" << stat.size << "bytes";
            return std::nullopt;
        }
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
            if (got == 0)
                break;
            if (bytes.size() + got > kSubtitleEntryMaxBytes) {
                qCWarning(lcPlayer) << "subtitle entry larger than it said";
                return std::nullopt;
            }
            bytes.append(chunk.data(), qsizetype(got));
        }
        QStringDecoder decoder(QStringDecoder::Utf8);
        QString text = decoder(bytes);
        if (decoder.hasError())
            return std::nullopt;
        return text;
    }
    return std::nullopt;
}

QCoro::Task<std::optional<QString>> downloadSubtitleArchive(QString address)
{
    const QString base = serviceBase(AppConfig::instance().subtitleDownloadAddress, "subtitleDownloadAddress");
    if (base.isEmpty() || !staysOnService(address, base)) {
        qCWarning(lcPlayer).noquote() << "subtitle download refused:" << redact(address);
        co_return std::nullopt;
    }
    const BytesResponse archive = co_await fetchBytes(address, kSubtitleArchiveMaxBytes);
    if (archive.statusCode != 200)
        co_return std::nullopt;
    co_return subtitleOfArchive(archive.body);
}

QCoro::Task<std::optional<QString>> searchSubtitle(std::optional<qint64> episode, QString language,
                                                   std::optional<QString> releaseDate, std::optional<qint64> season,
                                                   QString title)
{
    const QString site = serviceBase(AppConfig::instance().subtitleSiteAddress, "subtitleSiteAddress");
    const QString download = serviceBase(AppConfig::instance().subtitleDownloadAddress, "subtitleDownloadAddress");
    if (site.isEmpty() || download.isEmpty())
        co_return std::nullopt;

    const bool movieSearch = !season && !episode;
    const std::optional<qint64> year = releaseYear(releaseDate);
    const std::string languageKey = language.toLower().toStdString();
    const QString query = encodeUriComponent(QString(title).remove(QLatin1Char('.')));

    const std::optional<json> searchPage = co_await fetchPageData(site + QStringLiteral("/search?query=") + query, site);
    if (!searchPage)
        co_return std::nullopt;

    QString titleAddress;
    try {
        const json *searchList = pageProp(*searchPage, "searchList");
        const json *results = searchList ? member(*searchList, "results") : nullptr;
        if (!results || !results->is_array() || results->empty())
            co_return std::nullopt;
        std::vector<json> ordered(results->begin(), results->end());
        // Every count is read once before ordering, so the ordering itself never throws.
        for (const json &result : ordered)
            subtitleCount(result);
        std::stable_sort(ordered.begin(), ordered.end(), bySubtitleCountDescending);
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
        titleAddress = site + QStringLiteral("/subtitle/") + *id + QLatin1Char('/') + *name;
    } catch (const json::exception &error) {
        qCWarning(lcPlayer) << "subtitle search page not readable:" << error.what();
        co_return std::nullopt;
    }

    const std::optional<json> titlePage = co_await fetchPageData(titleAddress, site);
    if (!titlePage)
        co_return std::nullopt;

    QString archiveAddress;
    try {
        const json *items = pageProp(*titlePage, "subtitlesItems");
        if (!items || !items->is_object() || items->empty())
            co_return std::nullopt;
        const json *languageSubs = member(*items, languageKey.c_str());
        if (!languageSubs || !languageSubs->is_object())
            co_return std::nullopt;
        for (const std::string &kind : releaseKindOrder(*languageSubs)) {
            const json *subtitle = subtitleOfKind(*languageSubs, kind, season, episode, movieSearch);
            if (!subtitle)
                continue;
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
    if (archiveAddress.isEmpty())
        co_return std::nullopt;
    // The first subtitle found ends the search, whatever its download gives.
    co_return co_await downloadSubtitleArchive(archiveAddress);
}

QCoro::Task<std::optional<QString>> findSubtitle(SubtitleSearchInput input, QString language, bool showProgress)
{
    if (showProgress)
        showLoading(true, QStringLiteral("Downloading subtitle..."));
    std::optional<QString> text =
        co_await searchSubtitle(input.episode, language, input.releaseDate, input.season, input.title);
    if (!text && input.metadataTitle && *input.metadataTitle != input.title)
        text = co_await searchSubtitle(input.episode, language, input.releaseDate, input.season, *input.metadataTitle);
    if (showProgress) {
        showLoading(false);
        if (!text) {
            MessageOptions message;
            message.message = QStringLiteral("No subtitle found.");
            showMessage(message);
        }
    }
    co_return text;
}

} // namespace tarnovelle
