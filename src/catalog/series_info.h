#pragma once

#include "catalog/account.h"
#include "catalog/api_client.h"
#include "catalog/catalog_item.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace tarnovelle {

// The episode fields that both the panel and the metadata service can give; all optional.
struct TmdbEpisode {
    std::optional<QString> title;           // an empty text counts as none
    std::optional<qint64> season;
    std::optional<qint64> episodeNumber;
    std::optional<QString> plot;
    std::optional<QString> image;
    std::optional<QString> airDate;
    std::optional<double> rating;           // five-point scale
    std::optional<qint64> durationMinutes;
};

// An episode as something the player can play: a catalogue item with the episode's name and
// address, every other field empty.
class EpisodeStream : public CatalogItem {
public:
    EpisodeStream() = default;
    EpisodeStream(QString list_id, QString name, QString url);
};
using EpisodeStreamPtr = std::shared_ptr<EpisodeStream>;

// One episode of a series as the panel reported it. Screens find "the current episode" in a
// series' list by identity, so episodes are shared, never copied.
struct Episode : TmdbEpisode {
    QString url;
    EpisodeStreamPtr stream;
};
using EpisodePtr = std::shared_ptr<Episode>;

// The seasons and episodes of one series, kept on the series record for the rest of the run.
struct SeriesInfo {
    std::vector<EpisodePtr> episodes;   // answer order: map keys in order, then list order
    std::vector<qint64> seasons;        // one per key of the answer's episode map (repeats kept)
};
using SeriesInfoPtr = std::shared_ptr<SeriesInfo>;

SeriesInfoPtr emptySeriesInfo();

// The episodes of one season, in the info's order.
std::vector<EpisodePtr> episodesOfSeason(const SeriesInfo &info, qint64 season);

// Fills an empty info from a `get_series_info` answer. Each field is read on its own: a value
// of an unexpected kind counts as absent and the episode is still kept (numbers may come as
// numbers or as numeric texts). Text that is not a JSON object leaves the info empty.
void parseSeriesInfo(SeriesInfo &info, const QByteArray &text, const Account &account);
// Fills one episode from its answer object and builds its stream.
void parseEpisode(Episode &episode, const nlohmann::ordered_json &object, const Account &account);

// The panel's own address of an episode when the answer gives no "direct_source": the
// account's panel, "/series/", the credentials and "<id>.<extension>", each part encoded as
// one path segment. Empty when the account has no panel address or the id is missing.
QString panelEpisodeAddress(const Account &account, const QString &id, const QString &extension);

// A series' seasons and episodes: the cached info, or one `get_series_info` request whose
// answer is cached on the series. Settles the series' last season and episode watched and
// gives the last watched episode's stream the series' progress. A failed request gives an
// empty info that is not cached, or nothing when the panel's own message was shown for it.
QCoro::Task<SeriesInfoPtr> fetchSeriesInfo(SeriesPtr series, Account account, RequestOwner owner = {});

} // namespace tarnovelle
