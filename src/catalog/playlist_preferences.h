#pragma once

#include "catalog/content_type.h"
#include "catalog/record_map.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace tarnovelle {

// Watch progress of one content type: stream id -> progress entry, in the order entries were
// first set. Movies hold the fraction as text with six decimals ("0.453000"); series hold
// {"s": season, "e": episode, "w": fraction text}. Entry values are kept as they were read,
// because the writers that apply them accept several forms and write normalised values back.
class WatchProgressEntries {
public:
    using Entry = std::pair<qint64, RecordMap>;

    const RecordMap *find(qint64 streamId) const;
    RecordMap *find(qint64 streamId);
    void set(qint64 streamId, RecordMap value);   // insert or replace
    bool erase(qint64 streamId);
    std::size_t size() const { return m_entries.size(); }
    bool empty() const { return m_entries.empty(); }

    std::vector<Entry>::const_iterator begin() const { return m_entries.begin(); }
    std::vector<Entry>::const_iterator end() const { return m_entries.end(); }
    std::vector<Entry>::iterator begin() { return m_entries.begin(); }
    std::vector<Entry>::iterator end() { return m_entries.end(); }

    bool operator==(const WatchProgressEntries &) const = default;

private:
    std::vector<Entry> m_entries;
};

// The viewer's choices for one content type of a playlist.
class ContentPreferences {
public:
    ContentPreferences() = default;
    ContentPreferences(QString list_id, QString type);
    virtual ~ContentPreferences() = default;

    // The record's JSON form (members in stored order).
    virtual RecordMap toJson() const;

    QString list_id = QStringLiteral("na");
    QString type = QStringLiteral("na");             // "channels", "vods" or "series"
    QString sc = QStringLiteral("Default");          // category sort: "Default" or "Title"
    QString ss = QStringLiteral("Default");          // stream sort: "Default", "Title", "Added time", "Rating"
    std::vector<qint64> hc;                          // hidden category ids, in the order hidden
    std::vector<qint64> fs;                          // favourite stream ids (may repeat)
    WatchProgressEntries cw;
    std::optional<QString> sl;                       // read and written back unchanged

    // Runs after every change made through the preference operations; not stored. Empty
    // until the playlist's preferences are synchronised.
    std::function<QCoro::Task<void>()> onChanged;
};

// The series form: the same members; its "cw" entries are season/episode objects.
class SeriesPreferences : public ContentPreferences {
public:
    SeriesPreferences() = default;
    SeriesPreferences(QString list_id, QString type) : ContentPreferences(std::move(list_id), std::move(type)) {}

    RecordMap toJson() const override;
};

// A playlist's favourites, hidden categories and watch progress, stored as JSON under
// "<list id>_settings".
class PlaylistPreferences {
public:
    PlaylistPreferences() = default;
    explicit PlaylistPreferences(const QString &list_id);
    virtual ~PlaylistPreferences() = default;

    virtual RecordMap toJson() const;

    ContentPreferences &forType(ContentType type);
    const ContentPreferences &forType(ContentType type) const;

    QString list_id = QStringLiteral("na");
    ContentPreferences c;        // live channels
    ContentPreferences m;        // movies
    SeriesPreferences s;         // series
    qint64 d = 0;                // last change, seconds since the epoch
};

RecordMap contentPreferencesToJson(const ContentPreferences &preferences);
RecordMap seriesPreferencesToJson(const SeriesPreferences &preferences);
RecordMap playlistPreferencesToJson(const PlaylistPreferences &preferences);

// Readers throw RecordReadError when a required member is missing or a member has another
// kind; a "cw" member name that is not a whole number cannot be read either.
ContentPreferences contentPreferencesFromJson(const RecordMap &json);
SeriesPreferences seriesPreferencesFromJson(const RecordMap &json);
PlaylistPreferences playlistPreferencesFromJson(const RecordMap &json);

// The exact text "null" gives nothing; any other text must be a JSON object of preferences
// (RecordReadError otherwise).
std::optional<PlaylistPreferences> playlistPreferencesFromText(const QString &text);

// The preferences store key of a playlist.
inline QString playlistPreferencesKey(const QString &list_id) { return list_id + QStringLiteral("_settings"); }

// A fraction written as a "cw" text: exactly six decimals.
QString progressText(double fraction);

} // namespace tarnovelle
