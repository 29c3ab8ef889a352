#include "catalog/epg_programme.h"

#include "catalog/account.h"
#include "catalog/json_text.h"

#include <simdjson.h>

#include <string_view>

namespace tarnovelle {

using namespace recordmap;

namespace {

RecordMap listText(const std::optional<QStringList> &list)
{
    if (!list)
        return nullptr;
    RecordMap array = RecordMap::array();
    for (const QString &item : *list)
        array.push_back(item.toStdString());
    return array.dump();
}

QStringList textsOf(const RecordMap &array, const char *key)
{
    if (!array.is_array())
        throw RecordReadError(std::string("value of \"") + key + "\" must be a list of texts");
    QStringList texts;
    texts.reserve(qsizetype(array.size()));
    for (const RecordMap &item : array) {
        if (!item.is_string())
            throw RecordReadError(std::string("value of \"") + key + "\" must be a list of texts");
        texts.append(QString::fromStdString(item.get_ref<const std::string &>()));
    }
    return texts;
}

// A list column holds the JSON text of the list, or null.
std::optional<QStringList> listFromText(const RecordMap &row, const char *key)
{
    const std::optional<QString> text = optionalText(row, key);
    if (!text)
        return std::nullopt;
    const RecordMap parsed = parseJsonText(text->toStdString());
    if (parsed.is_discarded())
        throw RecordReadError(std::string("value of \"") + key + "\" is not JSON");
    return textsOf(parsed, key);
}

std::optional<QStringList> listMember(const RecordMap &object, const char *key)
{
    const RecordMap *value = jsonMember(object, key);
    if (!value)
        return std::nullopt;
    return textsOf(*value, key);
}

} // namespace

RecordMap epgProgrammeToRow(const EpgProgramme &p)
{
    RecordMap row = RecordMap::object();
    row["id"] = text(p.id);
    row["title"] = text(p.title);
    row["description"] = optionalTextValue(p.description);
    row["start"] = secondsSinceEpoch(p.start);
    row["stop"] = secondsSinceEpoch(p.stop);
    row["sub_title"] = optionalTextValue(p.sub_title);
    row["icon"] = optionalTextValue(p.icon);
    row["actors"] = listText(p.actors);
    row["directors"] = listText(p.directors);
    row["producers"] = listText(p.producers);
    row["writers"] = listText(p.writers);
    row["season"] = optionalIntValue(p.season);
    row["episode"] = optionalIntValue(p.episode);
    row["rating"] = optionalTextValue(p.rating);
    row["release_date"] = optionalTextValue(p.release_date);
    row["categories"] = listText(p.categories);
    return row;
}

namespace {

// A programme from a stored row or a panel's object: the same members, but a row keeps each
// list as its JSON text and the panel as a JSON list.
EpgProgramme programmeFromMap(const RecordMap &map, const char *what,
                              std::optional<QStringList> (*readList)(const RecordMap &, const char *))
{
    requireObject(map, what);
    EpgProgramme p;
    p.id = requireText(map, "id");
    p.title = requireText(map, "title");
    p.description = optionalText(map, "description");
    p.start = dateTimeFromSeconds(requireInt(map, "start"));
    p.stop = dateTimeFromSeconds(requireInt(map, "stop"));
    p.sub_title = optionalText(map, "sub_title");
    p.icon = optionalText(map, "icon");
    p.actors = readList(map, "actors");
    p.directors = readList(map, "directors");
    p.producers = readList(map, "producers");
    p.writers = readList(map, "writers");
    p.season = optionalInt(map, "season");
    p.episode = optionalInt(map, "episode");
    p.rating = optionalText(map, "rating");
    p.release_date = optionalText(map, "release_date");
    p.categories = readList(map, "categories");
    return p;
}

} // namespace

EpgProgramme epgProgrammeFromRow(const RecordMap &row)
{
    EpgProgramme p = programmeFromMap(row, "epg row", listFromText);
    // A stored programme without a description reads as one with an empty description.
    p.description = p.description.value_or(QString());
    return p;
}

EpgProgramme epgProgrammeFromPanelJson(const RecordMap &object)
{
    return programmeFromMap(object, "EPG programme", listMember);
}

namespace {

namespace od = simdjson::ondemand;

// Reading one element of the answer: Skip marks an element that cannot be read, Abort a
// body that is no valid JSON, after which nothing of it is used.
enum class ElementResult { Ok, Skip, Abort };

ElementResult classify(simdjson::error_code error)
{
    switch (error) {
    case simdjson::SUCCESS:
        return ElementResult::Ok;
    case simdjson::INCORRECT_TYPE:
    case simdjson::NUMBER_OUT_OF_RANGE:
    case simdjson::NUMBER_ERROR:
        return ElementResult::Skip;
    default:
        return ElementResult::Abort;
    }
}

QString toQString(std::string_view text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// Reads a text member; null leaves the target unset.
ElementResult readText(od::value value, std::optional<QString> &target)
{
    bool isNull = false;
    if (auto error = value.is_null().get(isNull))
        return classify(error);
    if (isNull)
        return ElementResult::Ok;
    std::string_view text;
    if (auto error = value.get_string().get(text))
        return classify(error);
    target = toQString(text);
    return ElementResult::Ok;
}

ElementResult readInt(od::value value, std::optional<qint64> &target)
{
    bool isNull = false;
    if (auto error = value.is_null().get(isNull))
        return classify(error);
    if (isNull)
        return ElementResult::Ok;
    int64_t number = 0;
    if (auto error = value.get_int64().get(number))
        return classify(error);
    target = number;
    return ElementResult::Ok;
}

ElementResult readList(od::value value, std::optional<QStringList> &target)
{
    bool isNull = false;
    if (auto error = value.is_null().get(isNull))
        return classify(error);
    if (isNull)
        return ElementResult::Ok;
    od::array array;
    if (auto error = value.get_array().get(array))
        return classify(error);
    QStringList texts;
    for (auto item : array) {
        std::string_view text;
        if (auto error = item.get_string().get(text))
            return classify(error);
        texts.append(toQString(text));
    }
    target = std::move(texts);
    return ElementResult::Ok;
}

ElementResult readElement(od::value element, EpgProgramme &p)
{
    od::object object;
    if (auto error = element.get_object().get(object))
        return classify(error);
    std::optional<QString> id, title;
    std::optional<qint64> start, stop;
    for (auto field : object) {
        std::string_view key;
        if (auto error = field.unescaped_key().get(key))
            return classify(error);
        od::value value;
        if (auto error = field.value().get(value))
            return classify(error);
        ElementResult result = ElementResult::Ok;
        if (key == "id")
            result = readText(value, id);
        else if (key == "title")
            result = readText(value, title);
        else if (key == "description")
            result = readText(value, p.description);
        else if (key == "start")
            result = readInt(value, start);
        else if (key == "stop")
            result = readInt(value, stop);
        else if (key == "sub_title")
            result = readText(value, p.sub_title);
        else if (key == "icon")
            result = readText(value, p.icon);
        else if (key == "actors")
            result = readList(value, p.actors);
        else if (key == "directors")
            result = readList(value, p.directors);
        else if (key == "producers")
            result = readList(value, p.producers);
        else if (key == "writers")
            result = readList(value, p.writers);
        else if (key == "season")
            result = readInt(value, p.season);
        else if (key == "episode")
            result = readInt(value, p.episode);
        else if (key == "rating")
            result = readText(value, p.rating);
        else if (key == "release_date")
            result = readText(value, p.release_date);
        else if (key == "categories")
            result = readList(value, p.categories);
        if (result != ElementResult::Ok)
            return result;
    }
    if (!id || !title || !start || !stop)
        return ElementResult::Skip;
    p.id = std::move(*id);
    p.title = std::move(*title);
    try {
        p.start = dateTimeFromSeconds(*start);
        p.stop = dateTimeFromSeconds(*stop);
    } catch (const RecordFormatError &) {
        return ElementResult::Skip;
    }
    return ElementResult::Ok;
}

} // namespace

EpgProgrammeList parseEpgAnswer(const QByteArray &body)
{
    od::parser parser;
    const simdjson::padded_string padded(body.constData(), size_t(body.size()));
    od::document document;
    if (parser.iterate(padded).get(document))
        return {};
    od::array array;
    if (document.get_array().get(array))
        return {};
    EpgProgrammeList programmes;
    for (auto item : array) {
        od::value element;
        if (item.get(element))
            return {};
        EpgProgramme programme;
        switch (readElement(element, programme)) {
        case ElementResult::Ok:
            programmes.push_back(std::move(programme));
            break;
        case ElementResult::Skip:
            break;
        case ElementResult::Abort:
            return {};
        }
    }
    return programmes;
}

} // namespace tarnovelle
