#pragma once

#include "catalog/category.h"
#include "catalog/content_type.h"
#include "catalog/last_opened.h"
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

// Declares the content keys of SectionScreenState as overridden, for a screen that takes them
// all and defines them in its own source file.
#define TARNOVELLE_CONTENT_KEYS                             \
    QCoro::Task<bool> contentUp(int step) override;         \
    QCoro::Task<bool> contentDown(int step) override;       \
    QCoro::Task<bool> contentLeft(int step) override;       \
    QCoro::Task<bool> contentRight(int step) override;      \
    QCoro::Task<bool> contentSelect() override;             \
    QCoro::Task<bool> contentLongSelect() override;         \
    QCoro::Task<BackAnswer> contentBack() override;

// What to open: a playlist by list id, and a category or a category id of it; all optional.
struct PlaylistOpenRequest {
    std::optional<QString> listId = std::nullopt;
    CategoryPtr category = nullptr;
    std::optional<qint64> categoryId = std::nullopt;
};

// The base of the section screens (live TV, the guide, movies and series): one playlist and one
// of its categories on show, with the chrome every section carries the same way — the menu bar,
// the category and playlist pickers and the search panel's open state, their toggles and the
// keys that reach them, and the opening of a playlist and its category. The screen keeps its
// content, its own search panel and where its focus is; it says through the hooks what its
// content is and what a choice in the chrome does.
class SectionScreenState : public tarnovelle::ScreenState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("the base of the section screens")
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

    // Opens a playlist and one of its categories. The playlist is the one asked for when it has
    // content, else the first loaded one that has; none leaves the screen as it is. The shown
    // playlist asked for again keeps its categories and shows the category asked for, if any.
    // Another playlist shows the category asked for, else the one of the id asked for, else the
    // selected category while its list holds it, else its first real category, else its first. The screen fades in after the first.
    QCoro::Task<void> openPlaylist(PlaylistOpenRequest request = {});
    // Opens the playlist and category of the section's last-opened record; false without one.
    QCoro::Task<bool> openLastOpened(std::optional<LastOpened> record);
    // The first opening: the last-opened record's, else the first playlist with content; with
    // nothing to show the page gives way to the settings.
    QCoro::Task<void> openLastOrFirst(std::optional<LastOpened> record);

    // The keys go to the chrome first (see chromeKey), then to the content's own keys below.
    QCoro::Task<bool> keyUp(int step) final { return sectionKey(KeySlot::Up, step); }
    QCoro::Task<bool> keyDown(int step) final { return sectionKey(KeySlot::Down, step); }
    QCoro::Task<bool> keyLeft(int step) final { return sectionKey(KeySlot::Left, step); }
    QCoro::Task<bool> keyRight(int step) final { return sectionKey(KeySlot::Right, step); }
    QCoro::Task<bool> keySelect() final { return sectionKey(KeySlot::Select, 1); }
    QCoro::Task<bool> keyLongSelect() final { return sectionKey(KeySlot::LongSelect, 1); }
    QCoro::Task<BackAnswer> keyBack() final;

    PlaylistPtr playlist() const { return m_playlist; }
    ContentPreferences *preferences() const { return m_preferences; }
    CategoryPtr selectedCategory() const { return m_selectedCategory; }
    // The categories the pickers list: the shown ones, in the viewer's order.
    const CategoryList &categories() const { return m_categories; }
    const CategoryList &allCategories() const { return m_allCategories; }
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
    void playlistChanged();
    void categoriesChanged();
    void selectedCategoryChanged();

protected:
    // The section's content: its type, whether a playlist's categories (the whole list) give
    // it something to show (by default a shown category with items), and loading a category
    // of the shown playlist and showing it.
    virtual ContentType contentType() const = 0;
    virtual bool hasContent(const CategoryList &categories) const;
    virtual QCoro::Task<void> showCategory(CategoryPtr category) = 0;
    // Whether a request naming the shown playlist takes it as it is; false reads its categories
    // again, so that a playlist that has lost its content gives way to the first that has.
    virtual bool keepsShownPlaylist() const { return true; }
    // Whether the section reads only the categories the playlist's preferences do not hide (the
    // movie and series pages); the channel screens read them all and go by each category's own
    // hidden flag.
    virtual bool readsShownOnly() const { return false; }

    // What the section shows: the playlist, its whole category list (the shown ones, in the
    // viewer's order, follow from it and the playlist's preferences) and the selected category.
    // The menu bar and the pickers list them again.
    void setShown(PlaylistPtr playlist, CategoryList allCategories, CategoryPtr selected);
    void setSelectedCategory(CategoryPtr category) { setShown(m_playlist, m_allCategories, std::move(category)); }

    // The newest request wins: opening a playlist and loading a category each take a new
    // number, and an answer is applied only while its number is still the newest.
    quint64 newRequest() { return ++m_request; }
    bool isCurrent(quint64 request) const { return request == m_request; }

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

    // Nothing could be opened: the settings replace the page, where a playlist is added.
    void leaveForSettingsWhenEmpty();
    // The menu bar's cursor for a change of focus: off when the content has the focus, on the
    // section's own entry when the bar takes it.
    void placeSideMenuCursor(bool focused);
    // The pickers list the current playlist and categories again.
    void updatePickers();
    // The content's keys, for those the chrome leaves to it; a key not taken answers false.
    virtual QCoro::Task<bool> contentUp(int step);
    virtual QCoro::Task<bool> contentDown(int step);
    virtual QCoro::Task<bool> contentLeft(int step);
    virtual QCoro::Task<bool> contentRight(int step);
    virtual QCoro::Task<bool> contentSelect();
    virtual QCoro::Task<bool> contentLongSelect();
    virtual QCoro::Task<BackAnswer> contentBack();
    // Whether the chrome has the key before the content; a screen whose content lies over the
    // chrome at times (live TV's full screen and programme details) says no then.
    virtual bool chromeFirst(KeySlot slot) const
    {
        Q_UNUSED(slot);
        return true;
    }

    SideMenuState m_sideMenu;
    CategoryPickerState m_categoryPicker;
    PlaylistPickerState m_playlistPicker;

private:
    // The keys the chrome takes before the content: an open picker takes the arrows, select and
    // back for its rows, the open search its keys, the focused menu bar its own. Empty when the
    // content is to have the key.
    QCoro::Task<std::optional<bool>> chromeKey(KeySlot slot, int step);
    QCoro::Task<bool> sectionKey(KeySlot slot, int step);
    QCoro::Task<bool> contentKey(KeySlot slot, int step);
    void focusContent();
    // The categories the section lists: with readsShownOnly, those the playlist's preferences of
    // the section's type do not hide; else all.
    CategoryList visibleOf(const Playlist &playlist, const CategoryList &categories) const;
    // The playlist's whole category list of the section's type; empty when it cannot be read.
    QCoro::Task<CategoryList> loadCategories(PlaylistPtr playlist);

    PlaylistPtr m_playlist;
    // The shown categories, and the playlist's whole list (hidden and pseudo-categories too).
    CategoryList m_categories;
    CategoryList m_allCategories;
    CategoryPtr m_selectedCategory;
    // The playlist's preferences of this section's content type.
    ContentPreferences *m_preferences = nullptr;
    quint64 m_request = 0;

    QString m_route;
    bool m_searchOpen = false;
    bool m_categoryPickerOpen = false;
    bool m_playlistPickerOpen = false;
};

} // namespace tarnovelle
