#pragma once

#include "core/app_config.h"
#include "support/fixture_server.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <nlohmann/json.hpp>

#include <zip.h>

namespace playertest {

// A ZIP archive built in memory: entries in the given order, deflated.
inline QByteArray makeZip(const QList<QPair<QByteArray, QByteArray>> &entries)
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t *target = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_source_keep(target);
    zip_t *archive = zip_open_from_source(target, ZIP_TRUNCATE, &error);
    for (const auto &[name, data] : entries) {
        zip_source_t *entry = zip_source_buffer_create(data.constData(), zip_uint64_t(data.size()), 0, &error);
        zip_file_add(archive, name.constData(), entry, ZIP_FL_OVERWRITE);
    }
    zip_close(archive);
    QByteArray bytes;
    if (zip_source_open(target) == 0) {
        zip_source_seek(target, 0, SEEK_END);
        bytes.resize(qsizetype(zip_source_tell(target)));
        zip_source_seek(target, 0, SEEK_SET);
        zip_source_read(target, bytes.data(), zip_uint64_t(bytes.size()));
        zip_source_close(target);
    }
    zip_source_free(target);
    zip_error_fini(&error);
    return bytes;
}

// A page as the service sends it: its data as JSON in the "__NEXT_DATA__" script element.
inline QByteArray nextDataPage(const nlohmann::ordered_json &pageProps)
{
    const nlohmann::ordered_json data{{"props", {{"pageProps", pageProps}}}, {"page", "/x"}};
    return QByteArray("<!DOCTYPE html><html><head><title>t</title></head><body><div id=\"__next\"><p>x</p></div>"
                      "<script id=\"__NEXT_DATA__\" type=\"application/json\">")
        + QByteArray::fromStdString(data.dump()) + QByteArray("</script></body></html>");
}

// The subtitle service on loopback: its site and download addresses are installed in the
// configuration for the fixture's lifetime.
class SubtitleServiceFixture {
public:
    SubtitleServiceFixture()
    {
        auto &config = tarnovelle::AppConfig::instance();
        m_previousSite = config.subtitleSiteAddress;
        m_previousDownload = config.subtitleDownloadAddress;
        config.subtitleSiteAddress = site.baseUrl();
        config.subtitleDownloadAddress = download.baseUrl() + QStringLiteral("/");
    }
    ~SubtitleServiceFixture()
    {
        auto &config = tarnovelle::AppConfig::instance();
        config.subtitleSiteAddress = m_previousSite;
        config.subtitleDownloadAddress = m_previousDownload;
    }
    SubtitleServiceFixture(const SubtitleServiceFixture &) = delete;
    SubtitleServiceFixture &operator=(const SubtitleServiceFixture &) = delete;

    static nlohmann::ordered_json result(const char *type, qint64 year, qint64 count, const char *sdId,
                                         const char *slug)
    {
        return {{"type", type}, {"name", "x"}, {"year", year}, {"subtitles_count", count}, {"sd_id", sdId},
                {"slug", slug}};
    }

    // The search page answers every query with these results.
    void searchResults(const nlohmann::ordered_json &results)
    {
        site.on("GET", QStringLiteral("/search"),
                testsupport::textResponse(nextDataPage({{"searchList", {{"results", results}}}}), 200, "text/html"));
    }
    // The title page of one result: the language key's release kinds.
    void titlePage(const QString &path, const nlohmann::ordered_json &subtitlesItems)
    {
        site.on("GET", path,
                testsupport::textResponse(nextDataPage({{"subtitlesItems", subtitlesItems}}), 200, "text/html"));
    }
    void archive(const QString &path, const QByteArray &zip)
    {
        download.on("GET", path, testsupport::textResponse(zip, 200, "application/zip"));
    }

    // Paths the site and the download server were asked for, with the query when there was one.
    QStringList sitePaths() const { return paths(site); }
    QStringList downloadPaths() const { return paths(download); }

    testsupport::FixtureServer site;
    testsupport::FixtureServer download;

private:
    static QStringList paths(const testsupport::FixtureServer &server)
    {
        QStringList out;
        for (const auto &request : server.requests()) {
            const QString query = request.query.toString(QUrl::FullyEncoded);
            out << (query.isEmpty() ? request.path : request.path + QLatin1Char('?') + query);
        }
        return out;
    }

    QString m_previousSite;
    QString m_previousDownload;
};

} // namespace playertest
