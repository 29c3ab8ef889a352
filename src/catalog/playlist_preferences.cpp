/*
 * Turns a playlist's preferences into JSON and back, and keeps the watch progress entries they
 * hold. Writing starts at a toJson() method, passes through the matching free function and ends in
 * writeContent, which the channel, movie and series records share. Reading goes the other way: the
 * text is parsed, checked to be an object, and each part is filled by readContent. A
 * RecordReadError thrown at any depth leaves the caller with no partial record. Change callbacks
 * are not part of the JSON, so a record that was just read has none until one is hooked up.
 */
#include "catalog/playlist_preferences.h"

#include "catalog/json_text.h"

#include <charconv>

namespace tarnovelle {

using namespace recordmap;

const RecordMap *WatchProgressEntries::find(qint64 streamId) const
{
    for (const Entry &entry : m_entries)
        if (entry.first == streamId)
            return &entry.second;
    return nullptr;
}

// The pointer leads into the vector, so it must not be kept across a set() that inserts or across
// an erase().
RecordMap *WatchProgressEntries::find(qint64 streamId)
{
    for (Entry &entry : m_entries)
        if (entry.first == streamId)
            return &entry.second;
    return nullptr;
}

// Replacing keeps the entry's place, so setting ids 5, 9, 5 leaves the order 5, 9 with the newer
// value under 5.
void WatchProgressEntries::set(qint64 streamId, RecordMap value)
{
    if (RecordMap *existing = find(streamId))
        *existing = std::move(value);
    else
        m_entries.emplace_back(streamId, std::move(value));
}

bool WatchProgressEntries::erase(qint64 streamId)
{
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
        if (it->first == streamId) {
            // Erasing invalidates the iterator, so the loop must end here; set() keeps one entry
            // per id, so no second match is left behind.
            m_entries.erase(it);
            return true;
        }
    }
    return false;
}

ContentPreferences::ContentPreferences(QString list_id_, QString type_)
    : list_id(std::move(list_id_)), type(std::move(type_))
{
}

PlaylistPreferences::PlaylistPreferences(const QString &list_id_)
    : list_id(list_id_), c(list_id_, QString::fromLatin1(tableWord(ContentType::channels))),
      m(list_id_, QString::fromLatin1(tableWord(ContentType::vods))),
      s(list_id_, QString::fromLatin1(tableWord(ContentType::series)))
{
}

RecordMap ContentPreferences::toJson() const { return contentPreferencesToJson(*this); }
RecordMap SeriesPreferences::toJson() const { return seriesPreferencesToJson(*this); }
RecordMap PlaylistPreferences::toJson() const { return playlistPreferencesToJson(*this); }

ContentPreferences &PlaylistPreferences::forType(ContentType type)
{
    switch (type) {
    case ContentType::channels: return c;
    case ContentType::vods: return m;
    case ContentType::series: return s;
    }
    // Reached only by a value outside the enumeration, which is treated as channels.
    return c;
}

const ContentPreferences &PlaylistPreferences::forType(ContentType type) const
{
    // Casting const away is sound here because the other overload only picks a member and writes
    // nothing.
    return const_cast<PlaylistPreferences *>(this)->forType(type);
}

namespace {

RecordMap idList(const std::vector<qint64> &ids)
{
    // Created as an array explicitly so that no ids are written as [], which readIdList accepts,
    // and not as null, which it refuses.
    RecordMap list = RecordMap::array();
    for (qint64 id : ids)
        list.push_back(id);
    return list;
}

std::vector<qint64> readIdList(const RecordMap &json, const char *key)
{
    const RecordMap &list = requireMember(json, key);
    if (!list.is_array())
        throw RecordReadError(std::string("member \"") + key + "\" must be a list");
    std::vector<qint64> ids;
    ids.reserve(list.size());
    for (const RecordMap &value : list) {
        // The element is wrapped in an object under the list's own key, so that the member reader
        // requireInt can check a bare list value.
        RecordMap holder = RecordMap::object();
        holder[key] = value;
        ids.push_back(requireInt(holder, key));
    }
    return ids;
}

qint64 parseStreamIdKey(const std::string &key)
{
    qint64 id = 0;
    const char *first = key.data();
    const char *last = key.data() + key.size();
    const auto [end, error] = std::from_chars(first, last, id);
    // Parsing stops at the first character that is not a digit, so "12a" yields 12 with `end`
    // short of `last` and is refused.
    if (key.empty() || error != std::errc() || end != last)
        throw RecordReadError("watch progress key \"" + key + "\" is not a whole number");
    return id;
}

RecordMap writeContent(const ContentPreferences &p)
{
    RecordMap json = RecordMap::object();
    json["list_id"] = text(p.list_id);
    json["type"] = text(p.type);
    json["sc"] = text(p.sc);
    json["ss"] = text(p.ss);
    json["hc"] = idList(p.hc);
    json["fs"] = idList(p.fs);
    RecordMap cw = RecordMap::object();
    // JSON member names are text, so id 42 becomes "42"; parseStreamIdKey turns it back.
    for (const auto &[streamId, value] : p.cw)
        cw[std::to_string(streamId)] = value;
    json["cw"] = std::move(cw);
    json["sl"] = optionalTextValue(p.sl);
    return json;
}

// Entries are added to `p.cw` without clearing it, so `p` must be a fresh record.
void readContent(ContentPreferences &p, const RecordMap &json)
{
    requireObject(json, "content preferences");
    p.list_id = textOr(json, "list_id", QStringLiteral("na"));
    p.type = textOr(json, "type", QStringLiteral("na"));
    p.sc = requireText(json, "sc");
    p.ss = requireText(json, "ss");
    p.hc = readIdList(json, "hc");
    p.fs = readIdList(json, "fs");
    const RecordMap &cw = requireMember(json, "cw");
    if (!cw.is_object())
        throw RecordReadError("member \"cw\" must be an object");
    for (const auto &[key, value] : cw.items())
        p.cw.set(parseStreamIdKey(key), value);
    p.sl = optionalText(json, "sl");
}

} // namespace

RecordMap contentPreferencesToJson(const ContentPreferences &preferences)
{
    return writeContent(preferences);
}

RecordMap seriesPreferencesToJson(const SeriesPreferences &preferences)
{
    return writeContent(preferences);
}

RecordMap playlistPreferencesToJson(const PlaylistPreferences &preferences)
{
    RecordMap json = RecordMap::object();
    json["list_id"] = text(preferences.list_id);
    json["c"] = preferences.c.toJson();
    json["m"] = preferences.m.toJson();
    json["s"] = preferences.s.toJson();
    json["d"] = preferences.d;
    return json;
}

ContentPreferences contentPreferencesFromJson(const RecordMap &json)
{
    ContentPreferences preferences;
    readContent(preferences, json);
    return preferences;
}

SeriesPreferences seriesPreferencesFromJson(const RecordMap &json)
{
    SeriesPreferences preferences;
    readContent(preferences, json);
    return preferences;
}

PlaylistPreferences playlistPreferencesFromJson(const RecordMap &json)
{
    requireObject(json, "playlist preferences");
    PlaylistPreferences preferences;
    preferences.list_id = textOr(json, "list_id", QStringLiteral("na"));
    preferences.c = contentPreferencesFromJson(requireMember(json, "c"));
    preferences.m = contentPreferencesFromJson(requireMember(json, "m"));
    preferences.s = seriesPreferencesFromJson(requireMember(json, "s"));
    preferences.d = intOr(json, "d", 0);
    return preferences;
}

std::optional<PlaylistPreferences> playlistPreferencesFromText(const QString &text)
{
    // Tested before parsing, so that "nothing stored" stays distinct from unreadable text, which
    // throws.
    if (text == QLatin1String("null"))
        return std::nullopt;
    RecordMap json = parseJsonText(text.toStdString());
    if (json.is_discarded())
        throw RecordReadError("preferences text is not JSON");
    return playlistPreferencesFromJson(json);
}

QString progressText(double fraction)
{
    // The 'f' format never uses an exponent: a third gives "0.333333", and 0.0000001 rounds to
    // "0.000000".
    return QString::number(fraction, 'f', 6);
}

} // namespace tarnovelle
