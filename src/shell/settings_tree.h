#pragma once

#include "catalog/playlist.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tarnovelle {

struct SettingsNode;
using SettingsNodePtr = std::shared_ptr<const SettingsNode>;

// One entry of the settings menu tree. A node with an action runs it when chosen; a node
// without one opens its children in the next column.
struct SettingsNode {
    QString title;
    std::optional<uint> icon;        // Material Icons code point
    bool mirroredIcon = false;       // mirrored in right-to-left text
    std::function<void()> onTap;
    std::vector<SettingsNodePtr> children;
    QStringList infoLines;           // shown under the rows of the column listing the children
};

// The six actions of a playlist's card, each given the playlist.
struct PlaylistCardActions {
    std::function<void(PlaylistPtr)> refresh;
    std::function<void(PlaylistPtr)> changeLogin;
    std::function<void(PlaylistPtr)> manageCategories;
    std::function<void(PlaylistPtr)> clearFavourites;
    std::function<void(PlaylistPtr)> clearContinueWatching;
    std::function<void(PlaylistPtr)> deletePlaylist;
};

// The playlist's node: its title and its six action rows with its information lines.
SettingsNodePtr buildPlaylistCard(const PlaylistPtr &playlist, int position, const PlaylistCardActions &actions);

// The lines under a playlist's actions, fixed when the node is built.
QStringList playlistInfoLines(const Playlist &playlist);

// "yyyy-MM-dd HH:mm:ss" in local time; "-" for a missing date.
QString settingsDateTimeText(const std::optional<QDateTime> &dateTime);

// Each element with its position from 0, through `fn`, in list order.
template <typename T, typename Fn>
auto mapWithIndex(const std::vector<T> &list, Fn fn)
{
    std::vector<decltype(fn(list.front(), 0))> result;
    result.reserve(list.size());
    for (std::size_t i = 0; i < list.size(); ++i)
        result.push_back(fn(list[i], int(i)));
    return result;
}

} // namespace tarnovelle
