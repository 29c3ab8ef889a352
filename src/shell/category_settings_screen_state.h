#pragma once

#include "catalog/category.h"
#include "catalog/content_type.h"
#include "catalog/playlist.h"
#include "catalog/playlist_preferences.h"
#include "shell/screen_state.h"
#include "views/key_receiver.h"
#include "views/label_rows_model.h"

#include <QCoroTask>
#include <QObject>
#include <QAbstractListModel>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <vector>

namespace tarnovelle {

class Navigator;
class Page;

class CategorySettingsScreenState;

// The list of the category settings screen: the four option rows, then the chosen type's
// categories with their shown ticks. Roles: `title`, `category` (a category row), `checked`
// (the category is shown), `divider` (a line below the row).
class CategorySettingsRowsModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the category settings screen")
public:
    enum Role { TitleRole = Qt::UserRole + 1, CategoryRole, CheckedRole, DividerRole };

    explicit CategorySettingsRowsModel(const CategorySettingsScreenState &screen, QObject *parent = nullptr)
        : QAbstractListModel(parent), m_screen(screen)
    {
    }
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // `change` replaces the screen's categories.
    template <typename Change> void reload(Change &&change)
    {
        beginResetModel();
        change();
        endResetModel();
    }
    // Which categories are hidden changed.
    void refreshTicks();

private:
    const CategorySettingsScreenState &m_screen;
};

// "/settings/categories": the content-type tabs of one playlist and the category list of the
// chosen type, with the sort choices and showing and hiding categories.
class CategorySettingsScreenState : public tarnovelle::ScreenState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("built by the route table")
    Q_PROPERTY(bool hasPlaylist READ hasPlaylist NOTIFY playlistChanged)
    Q_PROPERTY(tarnovelle::CategorySettingsScreenState::FocusArea focusArea READ focusArea NOTIFY focusAreaChanged)
    // The content-type tabs; each row's value is its type: 1 live TV, 2 movies, 3 series.
    Q_PROPERTY(tarnovelle::LabelRowsModel *tabs READ tabs CONSTANT)
    Q_PROPERTY(int tabCursor READ tabCursor NOTIFY tabCursorChanged)
    Q_PROPERTY(tarnovelle::CategorySettingsRowsModel *rows READ rows CONSTANT)
    Q_PROPERTY(int focusedRow READ focusedRow NOTIFY focusedRowChanged)
    Q_PROPERTY(bool listShown READ listShown NOTIFY listShownChanged)

public:
    static constexpr int scrollMs = 350;
    static constexpr int optionRows = 4;
    // The focus areas: the back button above the tabs, the tabs, the category list.
    enum class FocusArea { BackButton = -1, Tabs, List };
    Q_ENUM(FocusArea)

    explicit CategorySettingsScreenState(const ScreenContext &context, QObject *parent = nullptr);

    // The view calls this after its first frame: takes the playlist from the route arguments.
    void firstFrame() override;

    bool hasPlaylist() const { return bool(m_playlist); }
    PlaylistPtr playlist() const { return m_playlist; }
    FocusArea focusArea() const { return m_focusArea; }
    LabelRowsModel *tabs() { return &m_tabs; }
    const LabelRowsModel &tabs() const { return m_tabs; }
    int tabCursor() const { return m_tabCursor; }
    const CategoryList &typeCategories() const { return m_typeCategories; }
    ContentPreferences *typePreferences() const { return m_typePreferences; }
    CategorySettingsRowsModel *rows() { return &m_rows; }
    const CategorySettingsRowsModel &rows() const { return m_rows; }
    int rowCount() const { return int(m_typeCategories.size()) + optionRows; }
    int focusedRow() const { return m_focusedRow; }
    bool listShown() const { return !m_typeCategories.empty(); }
    // Whether the category is hidden in the chosen type's preferences (by its record without them).
    bool isHidden(const Category &category) const;

    // Choosing a tab (select on the tabs, or a tap).
    Q_INVOKABLE void chooseTab(int index);
    QCoro::Task<void> chooseType(int tabIndex);
    // The back button: leaves the page.
    Q_INVOKABLE void tapBack() { closePage(); }
    // Activating a row (select on the list, or a tap).
    Q_INVOKABLE void activateRow(int row);
    // The rows "Show all categories" and "Hide all categories": every category of the chosen type.
    QCoro::Task<void> setAllCategoriesHidden(bool hidden);
    QCoro::Task<void> switchCategory(int index);

    // The screen's key handlers (public for the tests).
    TARNOVELLE_RECEIVES_KEYS
    void stepRight();
    void stepLeft();
    bool stepBack();

Q_SIGNALS:
    void playlistChanged();
    void focusAreaChanged();
    void tabCursorChanged();
    void focusedRowChanged();
    void listShownChanged();
    // The list brings `row` to its top over `durationMs` (0: at once).
    void scrollRequested(int row, int durationMs, qreal alignment);

private:
    void setPlaylist(PlaylistPtr playlist);
    // The tabs' keys, once the playlist is set, and the list's, once it has rows.
    void tabUp();
    void tabDown();
    void listUp(int step);
    void listDown(int step);
    void setFocusedRow(int row, int step);
    void setFocusArea(FocusArea area);
    void setTabCursor(int cursor);
    void openSortMenu(bool streams);
    void closePage();
    std::optional<ContentType> chosenType() const;

    FocusArea m_focusArea = FocusArea::Tabs;
    PlaylistPtr m_playlist;
    ContentPreferences *m_typePreferences = nullptr;
    bool m_tabKeysReady = false;
    bool m_listKeysReady = false;
    CategoryList m_typeCategories;
    LabelRowsModel m_tabs;
    CategorySettingsRowsModel m_rows{*this};
    int m_tabCursor = 0;
    int m_focusedRow = 0;
    int m_loadGeneration = 0;
};

} // namespace tarnovelle
