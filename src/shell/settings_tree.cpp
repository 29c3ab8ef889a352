/*
 * Builds the settings menu's node for one playlist. buildPlaylistCard makes the action rows as
 * child nodes and attaches the text from playlistInfoLines, which formats its dates through
 * settingsDateTimeText. No state is kept between calls, so a changed playlist needs a new card.
 */
#include "shell/settings_tree.h"

#include "shell/picker_state.h"

namespace tarnovelle {

QString settingsDateTimeText(const std::optional<QDateTime> &dateTime)
{
    if (!dateTime || !dateTime->isValid())
        return QStringLiteral("-");
    return dateTime->toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QStringList playlistInfoLines(const Playlist &playlist)
{
    const Account &account = playlist.account;
    QStringList lines;
    // The content counts appear only for status OK; the update line below is added for every
    // status.
    if (account.status == AccountStatus::OK) {
        lines << QStringLiteral("Channels: ") + QString::number(playlist.channelCount)
              << QStringLiteral("Movies: ") + QString::number(playlist.movieCount)
              << QStringLiteral("TV Series: ") + QString::number(playlist.seriesCount);
    }
    lines << QStringLiteral("Last update: ") + settingsDateTimeText(account.lastUpdate);
    // An account that was not found gets the hint in place of an expiry date. An expired one keeps
    // its date and gets a further line, so it shows last update, expiry and Account expired.
    if (account.status == AccountStatus::NOT_FOUND)
        lines << QStringLiteral("Account NOT found. Check username and password.");
    else
        lines << QStringLiteral("Expires: ") + settingsDateTimeText(account.expiry);
    if (account.status == AccountStatus::EXPIRED)
        lines << QStringLiteral("Account expired");
    return lines;
}

SettingsNodePtr buildPlaylistCard(const PlaylistPtr &playlist, int position, const PlaylistCardActions &actions)
{
    auto node = std::make_shared<SettingsNode>();
    node->title = playlistDisplayName(*playlist, position);
    auto row = [&playlist](QString title, uint icon, const std::function<void(PlaylistPtr)> &action) {
        auto child = std::make_shared<SettingsNode>();
        child->title = std::move(title);
        child->icon = icon;
        // Copies the shared pointer and the action, so the row keeps the playlist record alive
        // after this function returns. An unbound action makes the tap do nothing.
        child->onTap = [playlist, action] {
            if (action)
                action(playlist);
        };
        return SettingsNodePtr(child);
    };
    node->children = {
        row(QStringLiteral("Refresh playlist"), 0xE514, actions.refresh),
        row(QStringLiteral("Change username & password"), 0xE3AE, actions.changeLogin),
        row(QStringLiteral("Manage categories"), 0xE148, actions.manageCategories),
        row(QStringLiteral("Clear favorites"), 0xE25C, actions.clearFavourites),
        row(QStringLiteral("Clear 'continue to watch'"), 0xE4CB, actions.clearContinueWatching),
        row(QStringLiteral("Delete playlist"), 0xE1B9, actions.deletePlaylist),
    };
    node->infoLines = playlistInfoLines(*playlist);
    return node;
}

} // namespace tarnovelle
