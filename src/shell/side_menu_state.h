#pragma once

#include "catalog/playlist.h"
#include "views/key_receiver.h"

#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>
#include <vector>

namespace tarnovelle {

class Navigator;

// One section entry of the menu bar.
struct SideMenuEntry {
    QString text;
    QString url;                 // a route, or "search"
    std::optional<uint> icon;    // Material Icons code point
    bool enabled = false;
    int index = 0;               // position among the shown entries
};

// The shown section entries of a menu bar, for its view.
class SideMenuEntriesModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by a menu bar")
public:
    enum Role { TextRole = Qt::UserRole + 1, UrlRole, IconRole, EntryIndexRole, SelectedRole };

    using QAbstractListModel::QAbstractListModel;
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void setEntries(std::vector<SideMenuEntry> entries, QString route);

private:
    std::vector<SideMenuEntry> m_entries;
    QString m_route;
};

// The menu bar across the top of the section and settings screens: which entries and buttons
// it shows for the hosting route and playlists, and what choosing them does. It also keeps the
// accent colour and the last-opened playlist in step with the screen's current playlist.
// A screen that wants it reachable by keys moves `cursor` and hands it the keys while the bar has
// the focus: left and right walk the bar's items, select runs the one under the cursor, down and
// back ask to hand the focus back (leaveRequested; back then reports that the page stays), up
// and long select do nothing. The categories and playlists buttons and the search entry tell the
// hosting screen with their signals.
class SideMenuState : public QObject, public KeyReceiver {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the hosting screen")
    Q_PROPERTY(QString route READ route CONSTANT)
    Q_PROPERTY(tarnovelle::SideMenuEntriesModel *entries READ entriesModel CONSTANT)
    Q_PROPERTY(int entryCount READ entryCount NOTIFY entriesChanged)
    Q_PROPERTY(bool showCategories READ showCategories CONSTANT)
    Q_PROPERTY(bool showPlaylists READ showPlaylists NOTIFY entriesChanged)
    Q_PROPERTY(bool settingsSelected READ settingsSelected CONSTANT)
    Q_PROPERTY(QUrl logo READ logo NOTIFY currentPlaylistChanged)
    Q_PROPERTY(int cursor READ cursor NOTIFY cursorChanged)

public:
    // Icon code points of the buttons.
    static constexpr uint searchIcon = 0xF013D;       // Material Icons
    static constexpr uint categoriesIcon = 0xF7A4;    // Font Awesome solid
    static constexpr uint settingsIcon = 0xE57F;      // Material Icons
    static constexpr uint playlistsIcon = 0xF161;     // Material Icons

    SideMenuState(std::vector<PlaylistPtr> playlists, QString route,
                  PlaylistPtr currentPlaylist = nullptr, Navigator *navigator = nullptr, QObject *parent = nullptr);

    // The hosting screen rebuilt the menu with new inputs.
    void update(std::vector<PlaylistPtr> playlists, PlaylistPtr currentPlaylist = nullptr);

    bool hasContentForRoute(const Playlist &playlist) const;
    void buildSideMenuEntries();

    const std::vector<SideMenuEntry> &entries() const { return m_entries; }
    const std::vector<PlaylistPtr> &playlistsWithContent() const { return m_playlistsWithContent; }
    const std::vector<PlaylistPtr> &playlists() const { return m_playlists; }
    PlaylistPtr currentPlaylist() const { return m_currentPlaylist; }

    QString route() const { return m_route; }
    SideMenuEntriesModel *entriesModel() { return &m_entriesModel; }
    int entryCount() const { return int(m_entries.size()); }
    bool showCategories() const;
    bool showPlaylists() const;
    bool settingsSelected() const;
    QUrl logo() const;

    // Taps.
    Q_INVOKABLE void onSideMenuEntry(int index);
    Q_INVOKABLE void tapCategories();
    Q_INVOKABLE void tapSettings();
    Q_INVOKABLE void tapPlaylists();

    // Key access for a hosting screen: the shown items left to right are the entries, then the
    // shown buttons ("categories", "settings", "playlists"); -1 is no item.
    QStringList itemKeys() const;
    int cursor() const { return m_cursor; }
    void setCursor(int cursor);
    void moveCursor(int delta);     // stays inside the shown items
    void runCursorItem();

    QCoro::Task<bool> keyUp(int) override { return keyTaken(); }
    QCoro::Task<bool> keyDown(int step) override;
    QCoro::Task<bool> keyLeft(int step) override;
    QCoro::Task<bool> keyRight(int step) override;
    QCoro::Task<bool> keySelect() override;
    QCoro::Task<bool> keyLongSelect() override { return keyTaken(); }
    QCoro::Task<BackAnswer> keyBack() override;

Q_SIGNALS:
    void categoriesRequested();
    void playlistsRequested();
    void searchRequested();
    // Down or back on the focused bar: the screen takes the focus back.
    void leaveRequested();
    void entriesChanged();
    void currentPlaylistChanged();
    void cursorChanged();

private:
    void rememberSelectedPlaylist();
    void replaceBy(const QString &route);

    std::vector<PlaylistPtr> m_playlists;
    QString m_route;
    PlaylistPtr m_currentPlaylist;
    QPointer<Navigator> m_navigator;
    std::vector<SideMenuEntry> m_entries;
    SideMenuEntriesModel m_entriesModel;
    std::vector<PlaylistPtr> m_playlistsWithContent;
    int m_cursor = -1;
};

} // namespace tarnovelle
