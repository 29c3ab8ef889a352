/*
 * Holds the conversions between records and JSON maps that need more than one call. Lists of texts
 * are the main case: MapWriter stores one as a string of JSON, while MapReader takes it back
 * through the reader chosen at construction, from such a string or from a real JSON array. Both
 * readers end in textsOf, which refuses anything but texts.
 */
#include "catalog/map_fields.h"

#include "catalog/json_text.h"

#include <string>

namespace tarnovelle::recordmap {

namespace {

QStringList textsOf(const RecordMap &array, const char *key)
{
    if (!array.is_array())
        throw RecordReadError(std::string("value of \"") + key + "\" must be a list of texts");
    QStringList texts;
    texts.reserve(qsizetype(array.size()));
    for (const RecordMap &item : array) {
        // One wrong item refuses the whole list: ["a", 1] throws instead of giving "a".
        if (!item.is_string())
            throw RecordReadError(std::string("value of \"") + key + "\" must be a list of texts");
        texts.append(QString::fromStdString(item.get_ref<const std::string &>()));
    }
    return texts;
}

} // namespace

void MapWriter::operator()(const char *key, const std::optional<QDateTime> &value)
{
    map[key] = optionalSecondsSinceEpoch(value);
}

void MapWriter::operator()(const char *key, const std::optional<QStringList> &value)
{
    // No list is written as null and an empty list as the text "[]", so the two stay distinct when
    // read back.
    if (!value) {
        map[key] = nullptr;
        return;
    }
    RecordMap array = RecordMap::array();
    for (const QString &item : *value)
        array.push_back(item.toStdString());
    map[key] = array.dump();
}

MapReader::MapReader(const RecordMap &map, const char *what, ListReader readList)
    : m_map(map), m_readList(readList)
{
    // Checked once here, so the field readers can rely on an object. The map is held by reference
    // and must outlive the reader.
    requireObject(map, what);
}

void MapReader::operator()(const char *key, AccountStatus &value)
{
    const auto member = m_map.find(key);
    // A missing status is decoded as a JSON null, which leaves the verdict to decodeAccountStatus.
    value = decodeAccountStatus(member == m_map.end() ? RecordMap() : *member);
}

std::optional<QStringList> MapReader::listFromText(const RecordMap &map, const char *key)
{
    const std::optional<QString> text = optionalText(map, key);
    if (!text)
        return std::nullopt;
    const RecordMap parsed = parseJsonText(text->toStdString());
    if (parsed.is_discarded())
        throw RecordReadError(std::string("value of \"") + key + "\" is not JSON");
    return textsOf(parsed, key);
}

std::optional<QStringList> MapReader::listMember(const RecordMap &map, const char *key)
{
    const RecordMap *value = jsonMember(map, key);
    if (!value)
        return std::nullopt;
    return textsOf(*value, key);
}

} // namespace tarnovelle::recordmap
