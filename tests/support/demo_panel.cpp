/*
 * Builds a playable panel out of a PanelFixture, a CatalogueFixture and a MetadataFixture.
 * Generated lists are parsed, their stream and picture addresses are replaced by routes of the
 * loopback panel, and the result is handed to the CatalogueFixture, which answers from it. The
 * same panel serves the clips and pictures behind those addresses, so the paths written by
 * serveCatalogue and serveDetails must match the routes set in serveMedia. Base addresses hold the
 * ports the servers got at construction, so a configuration text fits only the DemoPanel that made
 * it.
 */
#include "support/demo_panel.h"

#include "support/media_clip.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>

using json = nlohmann::ordered_json;

namespace testsupport {

namespace {

// Rewrites every element's addresses so that nothing leaves this machine; "{id}" in the
// stream address becomes the element's stream id.
QByteArray pointAt(const std::string &answer, const char *streamKey, const QString &stream, const char *pictureKey,
                   const QString &picture)
{
    // The answer must be a JSON array of objects, as the loop writes keys into each element; text
    // that is not JSON throws here.
    json list = json::parse(answer);
    for (json &item : list) {
        // A null streamKey leaves the elements without a stream address and changes the pictures
        // only, as for series, whose episodes carry the address instead.
        if (streamKey) {
            QString address = stream;
            if (item.contains("stream_id"))
                address.replace(QStringLiteral("{id}"), QString::fromStdString(item["stream_id"].dump()));
            // With stream_id 17, an address ending in "/{id}.ts" ends in "/17.ts"; an address
            // without the mark is the same for every element.
            item[streamKey] = address.toStdString();
        }
        item[pictureKey] = picture.toStdString();
        if (item.contains("backdrop_path"))
            item["backdrop_path"] = json::array();
        if (item.contains("youtube_trailer"))
            item["youtube_trailer"] = "";
        // The made-up titles are found by the demo metadata service's search, not by an id.
        item.erase("tmdb");
    }
    return QByteArray::fromStdString(list.dump());
}

} // namespace

// The CatalogueFixture must exist before serveCatalogue runs, because that hands its lists to it.
// The other steps only register handlers and files.
DemoPanel::DemoPanel(PanelCatalogSize size, EpgIds epgIds) : m_size(size), m_epgIds(epgIds)
{
    m_fixture.acceptSignIn();
    m_catalogue = std::make_unique<CatalogueFixture>(m_fixture);
    serveMedia();
    serveCatalogue(size);
    serveEpg();
    serveDetails();
}

void DemoPanel::serveCatalogue(PanelCatalogSize size, std::uint64_t seed)
{
    // Kept in step with the lists, since channelCount and catalogueSize report this value.
    m_size = size;
    const QString base = m_fixture.panel().baseUrl();
    const PanelCatalogGenerator generator(size, seed);
    // The category lists stay as generated; the three item lists are replaced below by rewritten
    // ones.
    PanelCatalogue catalogue = generatedCatalogue(generator);
    // Channels have the panel's own address form (account and stream id in the path), from which
    // the player makes the catch-up address of a past programme.
    const QString live = base + QStringLiteral("/live/%1/%2/{id}.ts").arg(m_fixture.username, m_fixture.password);
    catalogue.liveStreams = pointAt(generator.liveStreams(), "direct_source", live,
                                    "stream_icon", base + QStringLiteral("/demo/logo.png"));
    // Replaces the shared ids after the addresses are set, working on the rewritten list: the
    // channel with stream_id 17 gets "ch17.demo". Stream ids that differ thus give EPG ids that
    // differ.
    if (m_epgIds == EpgIds::OnePerChannel) {
        json channels = json::parse(catalogue.liveStreams.toStdString());
        for (json &channel : channels)
            channel["epg_channel_id"] = "ch" + channel["stream_id"].dump() + ".demo";
        catalogue.liveStreams = QByteArray::fromStdString(channels.dump());
    }
    catalogue.vodStreams = pointAt(generator.vodStreams(), "direct_source", base + QStringLiteral("/demo/movie.mkv"),
                                   "stream_icon", base + QStringLiteral("/demo/poster.png"));
    catalogue.series = pointAt(generator.seriesList(), nullptr, QString(), "cover", base + QStringLiteral("/demo/poster.png"));
    // Replaces the whole catalogue at once, so the next request for any list is answered from the
    // new one.
    m_catalogue->setCatalogue(catalogue);
}

void DemoPanel::serveDetails()
{
    const QString clip = m_fixture.panel().baseUrl() + QStringLiteral("/demo/movie.mkv");
    // The panel's own description of every movie: its people and running time.
    m_fixture.panel().onAction(QStringLiteral("get_movie_info"),
                               jsonResponse(json{{"info",
                                                  {{"director", "Nora Field"},
                                                   {"actors", "Ada Stone, Ben Hale, Cleo Marsh"},
                                                   {"cast", "Ada Stone, Ben Hale"},
                                                   {"runtime", 104},
                                                   {"country", "Demo Land"}}}}));
    // Every series has two seasons of episodes that play the test clip.
    json episodes = json::object();
    // The inner bound 5 - season gives season 1 four episodes, ids 101 to 104, and season 2 three,
    // ids 201 to 203. The metadata seasons below are made with the same 4 and 3, so a change here
    // needs one there.
    for (int season = 1; season <= 2; ++season) {
        json list = json::array();
        for (int e = 1; e <= 5 - season; ++e) {
            list.push_back({{"id", std::to_string(season * 100 + e)},
                            {"episode_num", e},
                            {"season", season},
                            {"container_extension", "mkv"},
                            {"direct_source", clip.toStdString()},
                            {"info", {{"duration_secs", 600}, {"rating", "7.6"}}}});
        }
        // Episodes are grouped in an object keyed by the season number as text, "1" and "2".
        episodes[std::to_string(season)] = list;
    }
    m_fixture.panel().onAction(QStringLiteral("get_series_info"), jsonResponse(json{{"episodes", episodes}}));

    // Whatever the title, the metadata service knows it.
    json movie = MetadataFixture::movieDetails(4242, QStringLiteral("Demo Movie"));
    movie["videos"]["results"] = json::array();
    json series = MetadataFixture::seriesDetails(4343, QStringLiteral("Demo Series"));
    series["videos"]["results"] = json::array();
    m_metadata.answerEveryTitle(movie, series, {{1, MetadataFixture::season(1, 4)}, {2, MetadataFixture::season(2, 3)}});
}

void DemoPanel::serveMedia()
{
    FixtureServer &panel = m_fixture.panel();
    const MediaClip live = mediaClip(ClipKind::LiveTs);
    // Without a valid clip the routes are not set and its addresses answer 404, while the
    // catalogue still lists them. The prefix covers every account and stream id, so
    // "/live/name/word/17.ts" gets the clip.
    if (live.isValid()) {
        // Every channel and every programme of its archive plays the same clip.
        panel.serveFilesUnder(QStringLiteral("/live/"), live.mainPath(), "video/mp2t");
        panel.serveFilesUnder(QStringLiteral("/timeshift/"), live.mainPath(), "video/mp2t");
    }
    const MediaClip movie = mediaClip(ClipKind::Matroska);
    if (movie.isValid())
        panel.serveFile(QStringLiteral("/demo/movie.mkv"), movie.mainPath(), "video/x-matroska");
    const QString images = QStringLiteral(TARNOVELLE_SOURCE_DIR "/assets/images/");
    panel.serveFile(QStringLiteral("/demo/logo.png"), images + QStringLiteral("logo.png"), "image/png");
    panel.serveFile(QStringLiteral("/demo/poster.png"), images + QStringLiteral("nologo.png"), "image/png");
}

// Gives the programmes of one channel after those of another, in the order of the asked ids. A
// request that is not an object, or has no "epg_ids", gives an empty array.
json hourlyProgrammes(const json &request)
{
    json programmes = json::array();
    const json &ids = request.is_object() ? request.value("epg_ids", json::array()) : json::array();
    // The date is in seconds and is read as a double, so a whole or a fractional number will do;
    // the fraction is cut off. Without a date the first programme starts at the current second.
    const qint64 day = request.is_object() && request.contains("date") ? qint64(request["date"].get<double>())
                                                                       : QDateTime::currentSecsSinceEpoch();
    for (const json &id : ids) {
        if (!id.is_string())
            continue;
        for (int hour = 0; hour < 24; ++hour) {
            // Each programme stops where the next one starts: hour 0 runs from day to day + 3600,
            // and hour 23 stops at day + 86400, so the day has no gaps.
            const qint64 start = day + hour * 3600;
            programmes.push_back({{"id", id},
                                  {"title", "Programme " + std::to_string(hour + 1)},
                                  {"description", "An hour of " + id.get<std::string>() + "."},
                                  {"start", start},
                                  {"stop", start + 3600}});
        }
    }
    return programmes;
}

void DemoPanel::serveEpg()
{
    // The lambda captures nothing, so both servers can share it, and it computes the answer from
    // each request's own body.
    auto epg = [](const RecordedRequest &request) { return jsonResponse(hourlyProgrammes(request.json)); };
    m_fixture.panel().onAction(QStringLiteral("get_epg_tn"), epg);
    m_fixture.service().onAction(QStringLiteral("get_epg_tn"), epg);
}

QString DemoPanel::configText() const
{
    // The const_cast reaches accessors that are not const; only the address is read through them,
    // so the method still changes nothing.
    const QString metadata = const_cast<MetadataFixture &>(m_metadata).server().baseUrl();
    return QStringLiteral("[General]\nplaylistServiceAddress=%1\nmetadataServiceKey=%2\nmetadataApiAddress=%3\n"
                          "metadataImageAddress=%3\nupdateEndpoint=\nsubtitleSiteAddress=\nsubtitleDownloadAddress=\n")
        .arg(const_cast<PanelFixture &>(m_fixture).service().baseUrl(), m_metadata.key(), metadata);
}

// Gives false when the file cannot be opened, for instance in a folder that does not exist. An
// existing file is replaced, not added to.
bool DemoPanel::writeConfig(const QString &path) const
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    file.write(configText().toUtf8());
    return true;
}

} // namespace testsupport
