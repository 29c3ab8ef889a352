#include "catalog/epg_programme.h"

#include "catalog/account.h"
#include "catalog/map_fields.h"

#include <simdjson.h>

#include <string_view>

namespace tarnovelle {

using namespace recordmap;

namespace {

// A programme's members, alike in a stored row and a panel's object, but a row keeps each list
// as its JSON text and the panel as a JSON list.
template <class Fields, class P>
void programmeFields(Fields &f, P &p)
{
    f("id", p.id);
    f("title", p.title);
    f("description", p.description);
    f("start", p.start);
    f("stop", p.stop);
    f("sub_title", p.sub_title);
    f("icon", p.icon);
    f("actors", p.actors);
    f("directors", p.directors);
    f("producers", p.producers);
    f("writers", p.writers);
    f("season", p.season);
    f("episode", p.episode);
    f("rating", p.rating);
    f("release_date", p.release_date);
    f("categories", p.categories);
}

EpgProgramme programmeFromMap(const RecordMap &map, const char *what, MapReader::ListReader readList)
{
    MapReader reader(map, what, readList);
    EpgProgramme p;
    programmeFields(reader, p);
    return p;
}

} // namespace

RecordMap epgProgrammeToRow(const EpgProgramme &p)
{
    MapWriter writer;
    programmeFields(writer, p);
    return std::move(writer.map);
}

EpgProgramme epgProgrammeFromRow(const RecordMap &row)
{
    EpgProgramme p = programmeFromMap(row, "epg row", MapReader::listFromText);
    // A stored programme without a description reads as one with an empty description.
    p.description = p.description.value_or(QString());
    return p;
}

EpgProgramme epgProgrammeFromPanelJson(const RecordMap &object)
{
    return programmeFromMap(object, "EPG programme", MapReader::listMember);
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
