#pragma once

#include <QString>

#include <optional>
#include <string_view>

namespace tarnovelle {

// The three kinds of catalogue content. Table names in SQL text are only ever built from this
// enum, never from a word that arrived from outside.
enum class ContentType { channels, vods, series };

// "channels", "vods" or "series": the item table's name and the stored type word.
constexpr const char *tableWord(ContentType type)
{
    switch (type) {
    case ContentType::channels: return "channels";
    case ContentType::vods: return "vods";
    case ContentType::series: return "series";
    }
    return "channels";
}

// The category table of a type: "channels_categories", "vods_categories", "series_categories".
constexpr const char *categoryTable(ContentType type)
{
    switch (type) {
    case ContentType::channels: return "channels_categories";
    case ContentType::vods: return "vods_categories";
    case ContentType::series: return "series_categories";
    }
    return "channels_categories";
}

// Maps a type word back to the enum; any other word gives nothing.
inline std::optional<ContentType> contentTypeFromWord(std::string_view word)
{
    if (word == "channels")
        return ContentType::channels;
    if (word == "vods")
        return ContentType::vods;
    if (word == "series")
        return ContentType::series;
    return std::nullopt;
}

inline std::optional<ContentType> contentTypeFromWord(const QString &word)
{
    return contentTypeFromWord(std::string_view(word.toStdString()));
}

} // namespace tarnovelle
