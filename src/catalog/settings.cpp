/*
 * Converts the global settings record to and from one JSON object and keeps that object as text in
 * the preferences store. Saving runs settingsToJson on the global record; loading parses the text
 * and lets settingsFromJson build a whole new record before it replaces the old one. The small
 * readers share one rule: a missing or null member takes a fallback or stays empty, while a member
 * of another kind throws and ends the load. Both directions must use the same key names.
 */
#include "catalog/settings.h"

#include "catalog/json_text.h"
#include "catalog/logging.h"
#include "catalog/preferences_store.h"

#include <string>

namespace tarnovelle {

using json = nlohmann::ordered_json;

namespace {

// Must equal the number of VideoAspectRatio modes, now AUTO to FIT_WIDTH; a mode added without
// raising it would be saved but refused on load.
constexpr int aspectRatioCount = 9;

[[noreturn]] void wrongKind(const char *key, const json &value)
{
    throw SettingsFormatError(std::string("settings value \"") + key + "\" has the wrong kind: " + value.dump());
}

// The member under the key as a T when it is of the kind `isKind` tells; missing or null gives
// no value, another kind throws.
template <class T>
std::optional<T> readMember(const json &object, const char *key, bool (json::*isKind)() const noexcept)
{
    const json *value = jsonMember(object, key);
    if (!value)
        return std::nullopt;
    // Checked before get, which would quietly turn a stored 2.7 into the integer 2.
    if (!(value->*isKind)())
        wrongKind(key, *value);
    return value->get<T>();
}

bool readFlag(const json &object, const char *key, bool fallback)
{
    return readMember<bool>(object, key, &json::is_boolean).value_or(fallback);
}

qint64 readInteger(const json &object, const char *key, qint64 fallback)
{
    return readMember<qint64>(object, key, &json::is_number_integer).value_or(fallback);
}

std::optional<QString> readText(const json &object, const char *key)
{
    const std::optional<std::string> text = readMember<std::string>(object, key, &json::is_string);
    if (!text)
        return std::nullopt;
    return QString::fromStdString(*text);
}

json optionalText(const std::optional<QString> &text)
{
    // An empty optional is written as null, which readText reads back as empty, so the key is
    // present either way.
    return text ? json(text->toStdString()) : json(nullptr);
}

json optionalLastOpened(const std::optional<LastOpened> &lastOpened)
{
    return lastOpened ? lastOpenedToJson(*lastOpened) : json(nullptr);
}

std::optional<LastOpened> readLastOpened(const json &object, const char *key)
{
    const json *value = jsonMember(object, key);
    if (!value)
        return std::nullopt;
    return lastOpenedFromJson(*value);
}

} // namespace

Settings &globalSettings()
{
    static Settings settings;
    return settings;
}

json lastOpenedToJson(const LastOpened &lastOpened)
{
    json object = json::object();
    object["list_id"] = lastOpened.list_id.toStdString();
    object["category"] = lastOpened.category;
    object["stream"] = lastOpened.stream ? json(*lastOpened.stream) : json(nullptr);
    return object;
}

LastOpened lastOpenedFromJson(const json &object)
{
    if (!object.is_object())
        wrongKind("LastOpened", object);
    const json *listId = jsonMember(object, "list_id");
    const json *category = jsonMember(object, "category");
    // Playlist and category are required, while a missing or null "stream" just leaves the
    // optional empty. One bad entry fails the whole settings load, as readLastOpened lets the
    // exception pass.
    if (!listId || !listId->is_string())
        throw SettingsFormatError("last opened entry without a text \"list_id\": " + object.dump());
    if (!category || !category->is_number_integer())
        throw SettingsFormatError("last opened entry without an integer \"category\": " + object.dump());
    LastOpened lastOpened;
    lastOpened.list_id = QString::fromStdString(listId->get<std::string>());
    lastOpened.category = category->get<qint64>();
    if (const json *stream = jsonMember(object, "stream")) {
        if (!stream->is_number_integer())
            wrongKind("stream", *stream);
        lastOpened.stream = stream->get<qint64>();
    }
    return lastOpened;
}

std::optional<VideoAspectRatio> decodeEnumIndex(const json &value)
{
    if (value.is_null())
        return std::nullopt;
    if (value.is_number_integer()) {
        const auto index = value.get<qint64>();
        // Index 3 gives R_16_9; 9, -1 and the non-integer 3.0 fall through to the error below.
        if (index >= 0 && index < aspectRatioCount)
            return static_cast<VideoAspectRatio>(index);
    }
    std::string supported;
    for (int i = 0; i < aspectRatioCount; ++i)
        supported += (i ? ", " : "") + std::to_string(i);
    // A text is shown bare, since dump would add quotes inside the backquotes.
    const std::string shown = value.is_string() ? value.get<std::string>() : value.dump();
    throw SettingsFormatError("`" + shown + "` is not one of the supported values: " + supported);
}

json settingsToJson(const Settings &s)
{
    json object = json::object();
    object["useEmbeddedTracks"] = s.useEmbeddedTracks;
    object["volume"] = s.volume;
    object["useSubtitle"] = s.useSubtitle;
    object["amPm"] = s.amPm;
    object["forceVodTitle"] = s.forceVodTitle;
    // The number is the mode's place in the enum, so reordering the modes would change what stored
    // settings mean.
    object["videoAspectRatio"] = static_cast<int>(s.videoAspectRatio);
    object["showChannelsNumber"] = s.showChannelsNumber;
    object["externalPlayerChannels"] = s.externalPlayerChannels;
    object["externalPlayerVods"] = s.externalPlayerVods;
    object["textSizeScale"] = s.textSizeScale;
    object["subtitleTextSizeScale"] = s.subtitleTextSizeScale;
    object["subtitleBackgroundOpacity"] = s.subtitleBackgroundOpacity;
    object["channelLastOpened"] = optionalLastOpened(s.channelLastOpened);
    object["movieLastOpened"] = optionalLastOpened(s.movieLastOpened);
    object["seriesLastOpened"] = optionalLastOpened(s.seriesLastOpened);
    object["lastModeOpened"] = optionalText(s.lastModeOpened);
    object["lastPlaylistOpened"] = optionalText(s.lastPlaylistOpened);
    return object;
}

Settings settingsFromJson(const json &object)
{
    if (!object.is_object())
        throw SettingsFormatError("stored settings are not a JSON object");
    Settings s;
    s.useEmbeddedTracks = readFlag(object, "useEmbeddedTracks", false);
    s.useSubtitle = readFlag(object, "useSubtitle", false);
    s.amPm = readFlag(object, "amPm", false);
    // A stored object without this key gives false, although a newly constructed Settings has
    // true.
    s.forceVodTitle = readFlag(object, "forceVodTitle", false);
    s.externalPlayerChannels = readFlag(object, "externalPlayerChannels", false);
    s.externalPlayerVods = readFlag(object, "externalPlayerVods", false);
    s.showChannelsNumber = readFlag(object, "showChannelsNumber", true);

    // is_number takes integers and fractions alike, so 80 and 80.5 both load.
    s.volume = readMember<double>(object, "volume", &json::is_number).value_or(Settings{}.volume);

    // Looked up directly because decodeEnumIndex handles null itself; a missing key is passed as
    // null, and both end as AUTO.
    const auto it = object.find("videoAspectRatio");
    s.videoAspectRatio = decodeEnumIndex(it == object.end() ? json(nullptr) : *it).value_or(VideoAspectRatio::AUTO);

    s.textSizeScale = int(readInteger(object, "textSizeScale", 100));
    s.subtitleTextSizeScale = int(readInteger(object, "subtitleTextSizeScale", 100));
    s.subtitleBackgroundOpacity = int(readInteger(object, "subtitleBackgroundOpacity", 60));

    s.channelLastOpened = readLastOpened(object, "channelLastOpened");
    s.movieLastOpened = readLastOpened(object, "movieLastOpened");
    s.seriesLastOpened = readLastOpened(object, "seriesLastOpened");
    // A missing or null mode ends up empty here, not at the "/channel" of a constructed record.
    s.lastModeOpened = readText(object, "lastModeOpened");
    s.lastPlaylistOpened = readText(object, "lastPlaylistOpened");
    return s;
}

void saveSettings()
{
    // The text is complete before the store is touched, so a failure while building it leaves the
    // stored copy alone.
    const std::string text = settingsToJson(globalSettings()).dump();
    PreferencesStore::instance().setString(QLatin1String(settingsPreferencesKey), QString::fromStdString(text));
}

bool loadStoredSettings()
{
    const std::optional<QString> text = PreferencesStore::instance().getString(QLatin1String(settingsPreferencesKey));
    if (!text)
        return false;
    const json object = parseJsonText(text->toStdString());
    // Text that parses to something other than an object gets past this check and is refused by
    // settingsFromJson.
    if (object.is_discarded())
        throw SettingsFormatError("stored settings are not JSON");
    globalSettings() = settingsFromJson(object);
    return true;
}

void setLastPlaylistOpened(Settings &settings, const QString &listId)
{
    // saveSettings writes globalSettings(), so the choice reaches the store only when `settings`
    // is that record. The value in memory stays set even if the save fails.
    settings.lastPlaylistOpened = listId;
    try {
        saveSettings();
    } catch (const std::exception &e) {
        qCWarning(lcCatalog) << "settings not saved:" << e.what();
    }
}

} // namespace tarnovelle
