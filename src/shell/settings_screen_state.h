#pragma once

#include "catalog/playlist.h"
#include "catalog/settings.h"
#include "shell/screen_state.h"
#include "shell/settings_panel_state.h"
#include "shell/settings_tree.h"
#include "shell/side_menu_state.h"
#include "views/key_receiver.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>
#include <vector>

namespace tarnovelle {

class Navigator;
class Page;

// What the settings screen runs beyond its store; bound by the application.
struct SettingsServices {
    // Switches the screen wake lock (the player's); unbound, nothing happens.
    std::function<void(bool on)> setWakeLock{};
};

// "/settings": the three columns of sections, their entries and a playlist's actions under
// the menu bar, the playlist actions, the general and subtitle options, and the keys that
// move through the columns (up, down, select and right in a column; left and back one column
// back; left on the first column reaches the menu bar).
class SettingsScreenState : public tarnovelle::ScreenState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("built by the route table")
    Q_PROPERTY(tarnovelle::SideMenuState *sideMenu READ sideMenu CONSTANT)
    Q_PROPERTY(tarnovelle::SettingsPanelState *sectionsColumn READ sectionsColumn CONSTANT)
    Q_PROPERTY(tarnovelle::SettingsPanelState *entriesColumn READ entriesColumn CONSTANT)
    Q_PROPERTY(tarnovelle::SettingsPanelState *actionsColumn READ actionsColumn CONSTANT)
    Q_PROPERTY(int focusedColumn READ focusedColumn NOTIFY focusChanged)

public:
    static constexpr int menuRefreshMs = 100;
    static constexpr int menuBarFocus = -1;

    SettingsScreenState(const ScreenContext &context, SettingsServices services, QObject *parent = nullptr);
    // The view calls this after its first frame: the page fades in 100 ms later.
    void firstFrame() override;

    SideMenuState *sideMenu() { return &m_sideMenu; }
    SettingsPanelState *sectionsColumn() { return &m_columns[0]; }
    SettingsPanelState *entriesColumn() { return &m_columns[1]; }
    SettingsPanelState *actionsColumn() { return &m_columns[2]; }
    SettingsPanelState &column(int i) { return m_columns[i]; }
    int focusedColumn() const { return m_focusedColumn; }

    const std::vector<PlaylistPtr> &menuPlaylists() const { return m_menuPlaylists; }
    SettingsNodePtr tree() const { return m_tree; }
    std::optional<int> sectionIndex() const { return m_sectionIndex; }
    std::optional<int> entryIndex() const { return m_entryIndex; }

    // What the tree's actions report back.
    void reportPlaylists(std::vector<PlaylistPtr> list);
    void rebuildSettingsTree();
    void applyPlaylistChange(std::vector<PlaylistPtr> list);
    void refreshSideMenu();

    // The playlist card's actions.
    QCoro::Task<void> refreshPlaylistFromSettings(PlaylistPtr playlist);
    void clearFavourites(PlaylistPtr playlist);
    void clearContinueWatching(PlaylistPtr playlist);
    void deletePlaylist(PlaylistPtr playlist);

    // The general and subtitle options: each opens the option menu.
    void chooseTextSize();
    void chooseShowChannelNumbers();
    void chooseTitleDisplay();
    void chooseClockFormat();
    void chooseSubtitleSize();
    void chooseSubtitleOpacity();

    // A pointer tap on a row of a column.
    Q_INVOKABLE void tapRow(int column, int row);

    // The key handlers (public for the tests).
    TARNOVELLE_RECEIVES_KEYS
    void stepLeft();
    void stepRight();
    bool stepBack();

Q_SIGNALS:
    void focusChanged();

protected:
    // Fills the seven navigation slots of the page's set.

private:
    void releaseWakeLock();
    SettingsNodePtr buildSettingsTree(const std::vector<PlaylistPtr> &list);
    void showColumns();
    void setFocusedColumn(int column);
    void handToRoot(const std::vector<PlaylistPtr> &list);
    void push(const QString &route, const QVariantMap &arguments = {});
    void reopenSettings();
    void openPercentMenu(const QString &title, int first, int stepSize, int count, int Settings::*field,
                         bool textSize);
    void openTwoWayMenu(const QString &title, const QString &yes, const QString &no, bool Settings::*field,
                        bool yesValue);

    SettingsServices m_services;
    std::vector<PlaylistPtr> m_menuPlaylists;
    SettingsNodePtr m_tree;
    QTimer m_menuRefreshTimer;
    std::optional<int> m_sectionIndex;
    std::optional<int> m_entryIndex;
    SideMenuState m_sideMenu;
    SettingsPanelState m_columns[3];
    int m_focusedColumn = 0;
    bool m_reporting = false;   // the list changes because this screen changed it
};

} // namespace tarnovelle
