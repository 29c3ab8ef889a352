#pragma once

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>
#include <stdexcept>

namespace tarnovelle {

// The player's picture modes; stored in the settings as their index.
enum class VideoAspectRatio { AUTO, R_1_1, R_4_3, R_16_9, R_21_9, COVER, FILL, FIT_HEIGHT, FIT_WIDTH };

// Stored settings that cannot be read: a value of the wrong kind, an unknown picture mode,
// a last-opened entry without its playlist or category.
class SettingsFormatError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

// What the viewer opened last in one section.
struct LastOpened {
    QString list_id;
    qint64 category = 0;                // category id, pseudo ids included
    std::optional<qint64> stream;       // stream id of the item opened last

    bool operator==(const LastOpened &) const = default;
};

// The one global settings record. Member defaults are the values at construction; stored
// JSON that lacks a key decodes as settingsFromJson says.
struct Settings {
    bool useEmbeddedTracks = false;
    // Player volume on the player's 0..100 scale; 100 so that a first playback is audible.
    double volume = 100.0;
    bool useSubtitle = false;
    bool amPm = false;
    bool forceVodTitle = true;
    VideoAspectRatio videoAspectRatio = VideoAspectRatio::AUTO;
    bool showChannelsNumber = true;
    bool externalPlayerChannels = false;
    bool externalPlayerVods = false;
    int textSizeScale = 100;
    int subtitleTextSizeScale = 100;
    int subtitleBackgroundOpacity = 60;
    std::optional<LastOpened> channelLastOpened;
    std::optional<LastOpened> movieLastOpened;
    std::optional<LastOpened> seriesLastOpened;
    std::optional<QString> lastModeOpened = QStringLiteral("/channel");
    std::optional<QString> lastPlaylistOpened;

    bool operator==(const Settings &) const = default;
};

// The process-wide settings, created with the construction values on first use. Every screen
// reads and changes this one record; tests may assign a fresh Settings{} to it.
Settings &globalSettings();

nlohmann::ordered_json settingsToJson(const Settings &settings);
// Throws SettingsFormatError when the object cannot be read as a whole.
Settings settingsFromJson(const nlohmann::ordered_json &object);

nlohmann::ordered_json lastOpenedToJson(const LastOpened &lastOpened);
LastOpened lastOpenedFromJson(const nlohmann::ordered_json &object);

// Nothing for a null value, the picture mode of a stored index 0..8; throws for anything else.
std::optional<VideoAspectRatio> decodeEnumIndex(const nlohmann::ordered_json &value);

// The preferences key under which the settings are stored.
inline constexpr const char *settingsPreferencesKey = "settings";

// Writes the global settings whole under "settings"; throws PreferencesError when the write
// fails (the record in memory keeps its values).
void saveSettings();

// Reads "settings" from the preferences store and, when the key exists, replaces the global
// settings with it. Returns whether a stored copy was found; throws SettingsFormatError when
// the stored text cannot be read, leaving the global settings as they were.
bool loadStoredSettings();

// Sets the playlist selected last and saves; a failing save is logged, not raised.
void setLastPlaylistOpened(Settings &settings, const QString &listId);

} // namespace tarnovelle
