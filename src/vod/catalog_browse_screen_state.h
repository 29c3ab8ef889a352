#pragma once

#include "catalog/category.h"
#include "catalog/catalog_item.h"
#include "catalog/playlist.h"
#include "catalog/settings.h"
#include "catalog/store_queries.h"
#include "shell/section_screen_state.h"
#include "views/key_receiver.h"
#include "views/label_rows_model.h"
#include "vod/browse_models.h"
#include "vod/catalog_search_panel_state.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>
#include <vector>

namespace tarnovelle {

// The columns of a browse page, shared by every browse page of the run: once a page measured
// more than the cap, every later page uses the cap without measuring again.
struct BrowseColumns {
    static constexpr int cap = 10;
    static constexpr int startValue = 7;
    int count = startValue;
    bool fixed = false;
};
BrowseColumns &browseColumns();

// "/movie" and "/series": one category of one playlist as a poster grid, or the All view as one
// row per category; the header with the category button and the sort options; the side menu,
// the category and playlist pickers and the search panel. Which playlist and category open
// first, how the items load, the focus model and the navigation live here; the keys and the
// item menu are in catalog_browse_keys.cpp.
class CatalogBrowseScreenState : public tarnovelle::SectionScreenState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("built by the route table")
    Q_PROPERTY(bool series READ series CONSTANT)
    Q_PROPERTY(tarnovelle::CatalogBrowseScreenState::FocusArea focusArea READ focusArea NOTIFY focusChanged)
    Q_PROPERTY(int focusColumn READ focusColumn NOTIFY focusChanged)
    Q_PROPERTY(int focusRow READ focusRow NOTIFY focusChanged)
    Q_PROPERTY(bool contentFocused READ contentFocused NOTIFY contentFocusedChanged)
    Q_PROPERTY(QString sortName READ sortName NOTIFY sortChanged)
    Q_PROPERTY(bool descending READ descending NOTIFY sortChanged)
    // The header's sort options with their icons, in the order of sortOptionNames().
    Q_PROPERTY(tarnovelle::LabelRowsModel *sortOptions READ sortOptions CONSTANT)
    Q_PROPERTY(QString categoryName READ categoryName NOTIFY selectedCategoryChanged)
    Q_PROPERTY(bool hasCategory READ hasCategory NOTIFY selectedCategoryChanged)
    Q_PROPERTY(bool allView READ allView NOTIFY selectedCategoryChanged)
    Q_PROPERTY(int itemCount READ itemCount NOTIFY itemsChanged)
    Q_PROPERTY(int columnCount READ columnCount NOTIFY columnCountChanged)
    Q_PROPERTY(int rowCount READ rowCount NOTIFY rowCountChanged)
    Q_PROPERTY(double selectedItemKey READ selectedItemKey NOTIFY selectedItemChanged)
    Q_PROPERTY(bool forceVodTitle READ forceVodTitle NOTIFY forceVodTitleChanged)
    Q_PROPERTY(tarnovelle::CatalogItemsModel *gridItems READ gridItems CONSTANT)
    Q_PROPERTY(tarnovelle::CategoryRowsModel *categoryRows READ categoryRows CONSTANT)
    Q_PROPERTY(tarnovelle::CardFocusStream *cardFocus READ cardFocus CONSTANT)
    Q_PROPERTY(tarnovelle::CatalogSearchPanelState *search READ search CONSTANT)

public:
    static constexpr int jumpDelayMs = 100;
    // Where the focus is: the menu bar (column sideMenuColumn, the row kept to return to), the
    // header (row headerRow, its columns 0 to lastHeaderColumn) or the content (both 0 or more).
    enum class FocusArea { SideMenu, Header, Content };
    Q_ENUM(FocusArea)
    static constexpr int sideMenuColumn = -1;
    static constexpr int headerRow = -1;
    static constexpr int lastHeaderColumn = 4;

    // The header's sort options, in the order of their columns 1 to 4.
    static QStringList sortOptionNames();

    explicit CatalogBrowseScreenState(const ScreenContext &context, QObject *parent = nullptr);
    ~CatalogBrowseScreenState() override;

    // Loading and navigation.
    QCoro::Task<void> openFirst();
    QCoro::Task<bool> restoreLastOpened();
    QCoro::Task<void> loadCategoryItems(CategoryPtr category, PlaylistPtr playlist);
    QCoro::Task<void> selectCategory(CategoryPtr category, bool resetRow, bool resetColumn);
    QCoro::Task<void> changeSortOrder(QString sortName);
    void focusGridCell(int column, int row);
    void scrollToFocusedRow(int step, bool downwards);
    void openItemDetails(CatalogItemPtr item, PlaylistPtr playlist = nullptr);
    void showItemMenu();
    void reactivate();

    // How long the list takes to bring the focused row into view for a key's repeat step;
    // 1 ms for a held key far from both ends.
    static int scrollDurationMs(int step, int focusRow, int itemCount);
    // Columns for a page width: at least 1, at most the cap.
    static int columnsForWidth(double pageWidth, double cardBaseSize);

    // The view reports its width before its first frame; the list reports whether it is shown.
    Q_INVOKABLE void setPageWidth(double width) { m_pageWidth = width; }
    Q_INVOKABLE void setListAttached(bool attached) { m_listAttached = attached; }

    // Pointer actions of the views.
    Q_INVOKABLE void tapGridItem(int index);
    Q_INVOKABLE void tapRowItem(int row, int index);
    Q_INVOKABLE void tapRowCategory(int row);
    Q_INVOKABLE void tapSortOption(const QString &sortName);
    Q_INVOKABLE void tapCategoryButton() { toggleCategoryPicker(); }

    bool series() const { return m_series; }
    int focusColumn() const { return m_focusColumn; }
    int focusRow() const { return m_focusRow; }
    FocusArea focusArea() const
    {
        return m_focusColumn == sideMenuColumn ? FocusArea::SideMenu
               : m_focusRow == headerRow       ? FocusArea::Header
                                               : FocusArea::Content;
    }
    bool contentFocused() const { return focusArea() == FocusArea::Content; }
    QString sortName() const { return m_sortName; }
    LabelRowsModel *sortOptions() { return &m_sortOptions; }
    bool descending() const { return m_descending; }
    QString categoryName() const { return selectedCategory() ? selectedCategory()->category_name : QString(); }
    bool hasCategory() const { return bool(selectedCategory()); }
    bool allView() const { return selectedCategory() && selectedCategory()->category_id == kAllCategoryId; }
    int itemCount() const { return int(m_items.size()); }
    int columnCount() const { return m_columnCount; }
    int rowCount() const { return m_rowCount; }
    double selectedItemKey() const { return catalogItemKey(m_selectedItem.get()); }
    bool forceVodTitle() const { return m_forceVodTitle; }

    CatalogItemsModel *gridItems() { return &m_gridItems; }
    CategoryRowsModel *categoryRows() { return &m_categoryRows; }
    CardFocusStream *cardFocus() { return &m_cardFocus; }
    CatalogSearchPanelState *search() { return m_search; }

    CatalogItemPtr selectedItem() const { return m_selectedItem; }
    const std::vector<CatalogItemPtr> &items() const { return m_items; }
    const CategoryList &rowCategories() const { return m_rowCategories; }
    const std::vector<CategoryRowContent> &rows() const { return m_categoryRows.rows(); }
    QString routePath() const { return m_series ? QStringLiteral("/series") : QStringLiteral("/movie"); }
    std::optional<LastOpened> lastOpened() const { return m_series ? m_settings.seriesLastOpened : m_settings.movieLastOpened; }

    QCoro::Task<bool> refocus() override;

protected:
    TARNOVELLE_CONTENT_KEYS
    void firstFrame() override { openFirst(); }
    ContentType contentType() const override { return m_series ? ContentType::series : ContentType::vods; }
    bool hasContent(const CategoryList &categories) const override;
    bool readsShownOnly() const override { return true; }
    QCoro::Task<void> showCategory(CategoryPtr category) override { return loadCategoryItems(std::move(category), playlist()); }
    void categoryChosen(CategoryPtr category) override { selectCategory(std::move(category), true, false); }
    void playlistChosen(const QString &listId, CategoryPtr category) override
    {
        openPlaylist({.listId = listId, .category = std::move(category)});
    }
    void showSearchPanel(bool open) override { m_search->setActive(open); }
    KeyReceiver *searchReceiver() override { return m_search; }
    bool sideMenuFocused() const override { return focusArea() == FocusArea::SideMenu; }
    void leaveSideMenu() override;

Q_SIGNALS:
    void itemsChanged();
    void columnCountChanged();
    void rowCountChanged();
    void forceVodTitleChanged();
    void focusChanged();
    void contentFocusedChanged();
    void sortChanged();
    void selectedItemChanged();
    // The list brings a row to its top: over `durationMs` (animated), or at once for 0.
    void scrollRequested(int row, int durationMs, qreal alignment);

private:
    void selectHeader();
    friend struct BrowseKeys;

    // What one load asks and gets; applied only when no newer request started meanwhile.
    QCoro::Task<std::optional<std::vector<CatalogItemPtr>>> queryCategory(CategoryPtr category, PlaylistPtr playlist);
    void applyItems(std::vector<CatalogItemPtr> items);
    // The items shown, and the grid's rows they fill.
    void setItems(std::vector<CatalogItemPtr> items);
    void rememberCategory(qint64 categoryId);
    void setFocus(int column, int row);
    void setSelectedItem(CatalogItemPtr item);
    void setColumnCount(int columns);
    void rebuildRows();
    void refreshCards(const CatalogItem *item);
    void refilterItems();
    const CategoryRowContent *rowAt(int row) const;
    bool moreCardFocused() const;
    void pushRoute(const QString &route, const QVariantMap &arguments);
    static CategoryList rowCategoriesOf(const CategoryList &categories);

    Settings &m_settings;
    bool m_series = false;
    bool m_forceVodTitle = false;
    int m_focusColumn = 0;
    int m_focusRow = 0;
    int m_columnBeforeMenu = 0;
    QString m_sortName = QStringLiteral("Default");
    bool m_descending = false;
    LabelRowsModel m_sortOptions;
    CatalogItemPtr m_selectedItem;
    std::vector<CatalogItemPtr> m_items;
    CategoryList m_rowCategories;
    int m_columnCount = browseColumns().count;
    int m_rowCount = 8;
    double m_pageWidth = 0;
    bool m_listAttached = false;

    CatalogItemsModel m_gridItems;
    CategoryRowsModel m_categoryRows;
    CardFocusStream m_cardFocus;
    CatalogSearchPanelState *m_search = nullptr;
};

} // namespace tarnovelle
