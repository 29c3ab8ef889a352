#pragma once

#include "catalog/category.h"
#include "catalog/playlist.h"
#include "shell/picker_state.h"
#include "shell/screen_state.h"
#include "shell/side_menu_state.h"
#include "views/key_receiver.h"

#include <QCoroTask>
#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace tarnovelle {

// The base of the section screens (live TV, the guide, movies and series): one playlist and one
// of its categories on show, with the chrome every section carries the same way — the menu bar,
// the category and playlist pickers and the search panel's open state, their toggles and the
// keys that reach them. The screen keeps its content, its own search panel and where its focus
// is; it says through the hooks what a choice in the chrome does.
class SectionScreenState : public tarnovelle::ScreenState {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(bool searchOpen READ searchOpen NOTIFY searchOpenChanged)
    Q_PROPERTY(bool categoryPickerOpen READ categoryPickerOpen NOTIFY categoryPickerOpenChanged)
    Q_PROPERTY(bool playlistPickerOpen READ playlistPickerOpen NOTIFY playlistPickerOpenChanged)
    Q_PROPERTY(tarnovelle::SideMenuState *sideMenu READ sideMenu CONSTANT)
    Q_PROPERTY(tarnovelle::CategoryPickerState *categoryPicker READ categoryPicker CONSTANT)
    Q_PROPERTY(tarnovelle::PlaylistPickerState *playlistPicker READ playlistPicker CONSTANT)

public:
    SectionScreenState(const ScreenContext &context, QString route, QObject *parent = nullptr);

    Q_INVOKABLE void toggleSearch();
    Q_INVOKABLE void toggleCategoryPicker();
    Q_INVOKABLE void togglePlaylistPicker();

    QString route() const { return m_route; }
    bool searchOpen() const { return m_searchOpen; }
    bool categoryPickerOpen() const { return m_categoryPickerOpen; }
    bool playlistPickerOpen() const { return m_playlistPickerOpen; }
    bool pickerOpen() const { return m_categoryPickerOpen || m_playlistPickerOpen; }
    SideMenuState *sideMenu() { return &m_sideMenu; }
    CategoryPickerState *categoryPicker() { return &m_categoryPicker; }
    PlaylistPickerState *playlistPicker() { return &m_playlistPicker; }

    PlaylistPtr playlist() const { return m_playlist; }
    ContentPreferences *preferences() const { return m_preferences; }
    CategoryPtr selectedCategory() const { return m_selectedCategory; }
    // The categories the pickers list: the shown ones, in the viewer's order.
    const CategoryList &categories() const { return m_categories; }
    // A pseudo-category (Favorites, Continue to watch) from the playlist's whole category list:
    // found there also while the viewer has hidden it, so a mark set then still counts.
    CategoryPtr pseudoCategory(qint64 id) const;
    CategoryPtr favouritesCategory() const;

Q_SIGNALS:
    void searchOpenChanged();
    void categoryPickerOpenChanged();
    void playlistPickerOpenChanged();
    // The search or a picker opened or closed, or the pickers listed the playlist again: what
    // the screen shows under them may change.
    void overlaysChanged();

protected:
    // What a choice in the chrome does.
    virtual void categoryChosen(CategoryPtr category) = 0;
    virtual void playlistChosen(const QString &listId, CategoryPtr category) = 0;
    // The search panel opens or closes with the search's open state.
    virtual void showSearchPanel(bool open) = 0;
    // The screen's search panel, which takes the keys while the search is open.
    virtual KeyReceiver *searchReceiver() = 0;
    // Whether the menu bar has the focus, and handing the focus back to the content.
    virtual bool sideMenuFocused() const = 0;
    virtual void leaveSideMenu() = 0;

    // The menu bar's cursor for a change of focus: off when the content has the focus, on the
    // section's own entry when the bar takes it.
    void placeSideMenuCursor(bool focused);
    // The pickers list the current playlist and categories again.
    void updatePickers();
    // The keys the chrome takes before the content: an open picker takes the arrows, select and
    // back for its rows, the open search its keys, the focused menu bar its own. Empty when the
    // content is to have the key.
    QCoro::Task<std::optional<bool>> chromeKey(KeySlot slot, int step = 1);

    PlaylistPtr m_playlist;
    // The shown categories, and the playlist's whole list (hidden and pseudo-categories too).
    CategoryList m_categories;
    CategoryList m_allCategories;
    CategoryPtr m_selectedCategory;
    // The playlist's preferences of this section's content type.
    ContentPreferences *m_preferences = nullptr;
    SideMenuState m_sideMenu;
    CategoryPickerState m_categoryPicker;
    PlaylistPickerState m_playlistPicker;

private:
    void focusContent();

    QString m_route;
    bool m_searchOpen = false;
    bool m_categoryPickerOpen = false;
    bool m_playlistPickerOpen = false;
};

} // namespace tarnovelle
