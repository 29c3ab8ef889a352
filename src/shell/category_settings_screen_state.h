#pragma once

#include "catalog/category.h"
#include "catalog/content_type.h"
#include "catalog/playlist.h"
#include "catalog/playlist_preferences.h"
#include "shell/screen_state.h"
#include "views/key_handler_set.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <vector>

namespace tarnovelle {

class Navigator;
class Page;

// The catalogue operations the category settings screen runs; bound by the application.
struct CategorySettingsServices {
    // The playlist's categories of one type word, without the hidden ones when `visibleOnly`.
    std::function<QCoro::Task<CategoryList>(PlaylistPtr playlist, bool visibleOnly, QString tableWord)>
        loadCategoriesOfType{};
    // Hides or shows one category in the preferences and the record, then saves them.
    std::function<QCoro::Task<void>(ContentPreferences &preferences, CategoryPtr category, bool hidden)>
        setCategoryHidden{};
};

// One content-type tab.
struct CategoryTypeTab {
    QString text;
    uint icon = 0;
    int type = 1;   // 1 live TV, 2 movies, 3 series
};

// "/settings/categories": the content-type tabs of one playlist and the category list of the
// chosen type, with the sort choices and showing and hiding categories.
class CategorySettingsScreenState : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("built by the route table")
    Q_PROPERTY(bool hasPlaylist READ hasPlaylist NOTIFY changed)
    Q_PROPERTY(int focusArea READ focusArea NOTIFY changed)
    Q_PROPERTY(QVariantList tabs READ tabsForView NOTIFY changed)
    Q_PROPERTY(int tabCursor READ tabCursor NOTIFY changed)
    Q_PROPERTY(QVariantList rows READ rowsForView NOTIFY rowsChanged)
    Q_PROPERTY(int focusedRow READ focusedRow NOTIFY changed)
    Q_PROPERTY(bool listShown READ listShown NOTIFY rowsChanged)

public:
    static constexpr int scrollMs = 350;
    static constexpr int optionRows = 4;

    CategorySettingsScreenState(const ScreenContext &context, CategorySettingsServices services,
                                QObject *parent = nullptr);

    // The view calls this after its first frame: takes the playlist from the route arguments.
    Q_INVOKABLE void firstFrameDrawn();

    bool hasPlaylist() const { return bool(m_playlist); }
    PlaylistPtr playlist() const { return m_playlist; }
    int focusArea() const { return m_focusArea; }
    const std::vector<CategoryTypeTab> &tabs() const { return m_tabs; }
    QVariantList tabsForView() const;
    int tabCursor() const { return m_tabCursor; }
    const CategoryList &typeCategories() const { return m_typeCategories; }
    ContentPreferences *typePreferences() const { return m_typePreferences; }
    QVariantList rowsForView() const;
    int rowCount() const { return int(m_typeCategories.size()) + optionRows; }
    int focusedRow() const { return m_focusedRow; }
    bool listShown() const { return !m_typeCategories.empty(); }
    KeyHandlerSet &tabKeys() { return m_tabKeys; }
    KeyHandlerSet &listKeys() { return m_listKeys; }

    // Choosing a tab (select on the tabs, or a tap).
    Q_INVOKABLE void chooseTab(int index);
    QCoro::Task<void> chooseType(int tabIndex);
    // Activating a row (select on the list, or a tap).
    Q_INVOKABLE void activateRow(int row);
    QCoro::Task<void> showAllCategories();
    QCoro::Task<void> hideAllCategories();
    QCoro::Task<void> switchCategory(int index);

    // The screen's key handlers (public for the tests).
    QCoro::Task<bool> keyUp(int step);
    QCoro::Task<bool> keyDown(int step);
    QCoro::Task<bool> keySelect();
    void keyRight();
    void keyLeft();
    bool keyBack();

Q_SIGNALS:
    void changed();
    void rowsChanged();
    void scrollToRow(int row, int durationMs);

protected:
    void installKeys(KeyHandlerSet &keys) override;

private:
    void setPlaylist(PlaylistPtr playlist);
    void fillTabKeys();
    void fillListKeys();
    void setFocusedRow(int row, int step);
    void openSortMenu(bool streams);
    void closePage();
    bool isHidden(const Category &category) const;
    std::optional<ContentType> chosenType() const;

    CategorySettingsServices m_services;
    int m_focusArea = 0;
    PlaylistPtr m_playlist;
    ContentPreferences *m_typePreferences = nullptr;
    KeyHandlerSet m_tabKeys;
    KeyHandlerSet m_listKeys;
    CategoryList m_typeCategories;
    std::vector<CategoryTypeTab> m_tabs;
    int m_tabCursor = 0;
    int m_focusedRow = 0;
    int m_loadGeneration = 0;
};

} // namespace tarnovelle
