#pragma once

#include "catalog/account.h"
#include "catalog/record_map.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

namespace tarnovelle::recordmap {

// A record kind with a map form names its members once, in the map's order, in one function
// template over the direction, so its writer and its reader cannot drift apart:
//
//     template <class Fields, class R>
//     void categoryFields(Fields &f, R &category) { f("list_id", category.list_id); ... }
//
// MapWriter puts the members into a map, MapReader takes them from one with the strict readers
// above. By the member's type: a text, a number or a date-time must be there (a third argument
// is the value a missing one reads as), an optional one may be missing or null; a flag is 1 or
// 0 and reads as true only when it is 1; a date-time is whole seconds since the epoch; a list
// of texts is written as its JSON text.
class MapWriter {
public:
    RecordMap map = RecordMap::object();

    void operator()(const char *key, const QString &value) { map[key] = text(value); }
    void operator()(const char *key, const std::optional<QString> &value) { map[key] = optionalTextValue(value); }
    void operator()(const char *key, qint64 value) { map[key] = value; }
    void operator()(const char *key, int value) { map[key] = value; }
    void operator()(const char *key, const std::optional<qint64> &value) { map[key] = optionalIntValue(value); }
    void operator()(const char *key, bool value) { map[key] = flagValue(value); }
    // An unset flag is written as 0.
    void operator()(const char *key, const std::optional<bool> &value) { map[key] = flagValue(value.value_or(false)); }
    void operator()(const char *key, const QDateTime &value) { map[key] = secondsSinceEpoch(value); }
    void operator()(const char *key, const std::optional<QDateTime> &value);
    void operator()(const char *key, const std::optional<QStringList> &value);
    void operator()(const char *key, AccountStatus value) { map[key] = static_cast<int>(value); }
    template <class V, class Fallback>
    void operator()(const char *key, const V &value, const Fallback &)
    {
        (*this)(key, value);
    }
};

class MapReader {
public:
    // Reads a list of texts under a key: a missing or null one gives no list.
    using ListReader = std::optional<QStringList> (*)(const RecordMap &map, const char *key);

    // Throws RecordReadError, naming `what`, unless the map is an object.
    MapReader(const RecordMap &map, const char *what, ListReader readList = listFromText);

    void operator()(const char *key, QString &value) { value = requireText(m_map, key); }
    void operator()(const char *key, std::optional<QString> &value) { value = optionalText(m_map, key); }
    void operator()(const char *key, qint64 &value) { value = requireInt(m_map, key); }
    void operator()(const char *key, int &value) { value = int(requireInt(m_map, key)); }
    void operator()(const char *key, std::optional<qint64> &value) { value = optionalInt(m_map, key); }
    void operator()(const char *key, bool &value) { value = flag(m_map, key); }
    void operator()(const char *key, std::optional<bool> &value) { value = flag(m_map, key); }
    void operator()(const char *key, QDateTime &value) { value = dateTimeFromSeconds(requireInt(m_map, key)); }
    void operator()(const char *key, std::optional<QDateTime> &value)
    {
        value = dateTimeFromSeconds(optionalInt(m_map, key));
    }
    void operator()(const char *key, std::optional<QStringList> &value) { value = m_readList(m_map, key); }
    // A missing status is one of no supported value.
    void operator()(const char *key, AccountStatus &value);
    void operator()(const char *key, qint64 &value, qint64 fallback) { value = intOr(m_map, key, fallback); }

    // The list readers: a list kept as its JSON text (a stored row), or a JSON list (a panel's
    // answer).
    static std::optional<QStringList> listFromText(const RecordMap &map, const char *key);
    static std::optional<QStringList> listMember(const RecordMap &map, const char *key);

private:
    const RecordMap &m_map;
    ListReader m_readList;
};

} // namespace tarnovelle::recordmap
