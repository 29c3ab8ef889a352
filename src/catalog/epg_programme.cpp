#include "catalog/epg_programme.h"

#include "catalog/account.h"
#include "catalog/json_value_check.h"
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

// Reading one element of the answer: Skip marks an element that is JSON but no programme
// (a member missing or of another kind), Abort a body that is no valid JSON, after which
// nothing of it is used.
enum class ElementResult { Ok, Skip, Abort };

QString toQString(std::string_view text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// A value that could not be read as its member's kind: an element that cannot be read when it
// is JSON all the same (a text where a number belongs, 1.5 or an integer past 64 bits for a
// whole number), else a damaged body (tru, nul, 01, -, 1x2).
ElementResult unreadable(od::value &value)
{
    return checkJsonValue(value) ? ElementResult::Abort : ElementResult::Skip;
}

// Reads a text member; null leaves the target unset.
ElementResult readText(od::value &value, std::optional<QString> &target)
{
    bool isNull = false;
    if (value.is_null().get(isNull))
        return unreadable(value);
    if (isNull)
        return ElementResult::Ok;
    std::string_view text;
    if (value.get_string().get(text))
        return unreadable(value);
    target = toQString(text);
    return ElementResult::Ok;
}

ElementResult readInt(od::value &value, std::optional<qint64> &target)
{
    bool isNull = false;
    if (value.is_null().get(isNull))
        return unreadable(value);
    if (isNull)
        return ElementResult::Ok;
    int64_t number = 0;
    if (value.get_int64().get(number))
        return unreadable(value);
    target = number;
    return ElementResult::Ok;
}

// A list of texts; an item of another kind makes the element unreadable, and the items after
// it are still checked.
ElementResult readList(od::value &value, std::optional<QStringList> &target)
{
    bool isNull = false;
    if (value.is_null().get(isNull))
        return unreadable(value);
    if (isNull)
        return ElementResult::Ok;
    od::array array;
    if (value.get_array().get(array))
        return unreadable(value);
    QStringList texts;
    ElementResult result = ElementResult::Ok;
    for (auto itemResult : array) {
        od::value item;
        if (std::move(itemResult).get(item))
            return ElementResult::Abort;
        std::string_view text;
        if (result == ElementResult::Ok && !item.get_string().get(text)) {
            texts.append(toQString(text));
            continue;
        }
        if (unreadable(item) == ElementResult::Abort)
            return ElementResult::Abort;
        result = ElementResult::Skip;
    }
    if (result == ElementResult::Ok)
        target = std::move(texts);
    return result;
}

// The members every programme has, read before they are known to be there.
struct RequiredMembers {
    std::optional<QString> id, title;
    std::optional<qint64> start, stop;
};

ElementResult readMember(std::string_view key, od::value &value, EpgProgramme &p, RequiredMembers &required)
{
    if (key == "id")
        return readText(value, required.id);
    if (key == "title")
        return readText(value, required.title);
    if (key == "description")
        return readText(value, p.description);
    if (key == "start")
        return readInt(value, required.start);
    if (key == "stop")
        return readInt(value, required.stop);
    if (key == "sub_title")
        return readText(value, p.sub_title);
    if (key == "icon")
        return readText(value, p.icon);
    if (key == "actors")
        return readList(value, p.actors);
    if (key == "directors")
        return readList(value, p.directors);
    if (key == "producers")
        return readList(value, p.producers);
    if (key == "writers")
        return readList(value, p.writers);
    if (key == "season")
        return readInt(value, p.season);
    if (key == "episode")
        return readInt(value, p.episode);
    if (key == "rating")
        return readText(value, p.rating);
    if (key == "release_date")
        return readText(value, p.release_date);
    if (key == "categories")
        return readList(value, p.categories);
    // Members no programme uses are only checked: the reader would step over them unread.
    return checkJsonValue(value) ? ElementResult::Abort : ElementResult::Ok;
}

ElementResult readElement(od::value &element, EpgProgramme &p)
{
    od::object object;
    if (element.get_object().get(object))
        return unreadable(element);
    RequiredMembers required;
    // Once the element cannot be a programme, its other members are still checked as JSON.
    ElementResult result = ElementResult::Ok;
    for (auto fieldResult : object) {
        od::field field;
        std::string_view key;
        if (std::move(fieldResult).get(field) || field.unescaped_key().get(key))
            return ElementResult::Abort;
        od::value &value = field.value();
        if (result == ElementResult::Skip) {
            if (checkJsonValue(value))
                return ElementResult::Abort;
            continue;
        }
        result = readMember(key, value, p, required);
        if (result == ElementResult::Abort)
            return result;
    }
    if (result == ElementResult::Skip || !required.id || !required.title || !required.start || !required.stop)
        return ElementResult::Skip;
    p.id = std::move(*required.id);
    p.title = std::move(*required.title);
    try {
        p.start = dateTimeFromSeconds(*required.start);
        p.stop = dateTimeFromSeconds(*required.stop);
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
        if (std::move(item).get(element))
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
    // Anything after the list but white space makes the body no JSON.
    if (!onlyJsonSpaceAfter(document, std::string_view(padded.data(), padded.size())))
        return {};
    return programmes;
}

} // namespace tarnovelle
