/*
 * Keeps the state of the movie and series browse pages: the shown category's items, their sort
 * order, the focus position and the selected item. A load is a coroutine that takes a request
 * number and asks the store through queryCategory; after the await it goes on only if the page
 * still exists and no newer request was made. It then sets the selected category and hands the
 * items to applyItems, which fills either the grid or the category rows. The focus is a column and
 * a row, and focusGridCell turns it into the selected item, so it has to follow each change of
 * focus or items.
 */
#include "vod/catalog_browse_screen_state.h"

#include "vod/logging.h"
#include "catalog/last_opened.h"
#include "catalog/playlist_preference_ops.h"
#include "player/wake_lock.h"
#include "shell/navigator.h"
#include "shell/root_app_state.h"
#include "shell/route_arguments.h"
#include "views/theme_state.h"
#include "vod/catalog_item_queries.h"
#include "vod/catalog_search_panel_state.h"

#include <QTimer>

#include <algorithm>
#include <cmath>

namespace tarnovelle {

namespace {

// Rounds up: 11 items in 5 columns need (11 + 4) / 5 = 3 rows, 10 items need 2 and no items 0. The
// columns must be at least 1, which setColumnCount ensures.
int rowsFor(int items, int columns)
{
    return (items + columns - 1) / columns;
}

} // namespace

// A single instance for the whole process, so a column count fixed by one browse page holds for
// those opened later.
BrowseColumns &browseColumns()
{
    static BrowseColumns columns;
    return columns;
}

namespace {

struct SortOption {
    const char *name;
    uint icon;   // Material Icons code point
};
// The order is also the order of the header columns: selectHeader takes entry column - 1. The
// names serve as sort keys as well, since a chosen name goes into the store query, so changing one
// changes more than a label.
constexpr SortOption sortOptionTable[] = {{"Added time", 0xE03A}, {"Rating", 0xE5FC}, {"Title", 0xE649}, {"Default", 0xF5ED}};

std::vector<LabelRow> sortOptionRows()
{
    std::vector<LabelRow> rows;
    for (const SortOption &option : sortOptionTable)
        rows.push_back({QString::fromLatin1(option.name), iconGlyph(IconFont::Material, option.icon)});
    return rows;
}

} // namespace

QStringList CatalogBrowseScreenState::sortOptionNames()
{
    QStringList names;
    for (const SortOption &option : sortOptionTable)
        names << QString::fromLatin1(option.name);
    return names;
}

// Any route other than "/series", and a missing page too, makes this the movie page. The base
// class is built first, so route() can already decide m_series. m_forceVodTitle keeps the setting
// as last seen, which lets reactivate notice a change.
CatalogBrowseScreenState::CatalogBrowseScreenState(const ScreenContext &context, QObject *parent)
    : SectionScreenState(context,
                         context.page && context.page->routeName() == QLatin1String("/series")
                             ? QStringLiteral("/series")
                             : QStringLiteral("/movie"),
                         parent),
      m_settings(globalSettings()),
      m_series(route() == QLatin1String("/series")),
      m_forceVodTitle(m_settings.forceVodTitle)
{
    m_sortOptions.setRows(sortOptionRows());
    m_search = new CatalogSearchPanelState(store(), &playlists().list(), m_series, this);
    connect(m_search, &CatalogSearchPanelState::resultChosen, this, [this](PlaylistPtr playlist, CatalogItemPtr item) {
        openItemDetails(std::move(item), std::move(playlist));
    });
    connect(m_search, &CatalogSearchPanelState::closeRequested, this, &CatalogBrowseScreenState::toggleSearch);

    // A player full screen, or one whose release failed, may have left the screen kept awake;
    // this page shows no video, here and each time a page above it closes.
    screenWakeLock().setEnabled(false);
    // Another playlist starts in its own item sort; the All view's rows follow the categories.
    connect(this, &SectionScreenState::playlistChanged, this, [this] {
        // Only the name and its signal change here; the items are not loaded again by this
        // handler.
        if (!preferences() || m_sortName == preferences()->ss)
            return;
        m_sortName = preferences()->ss;
        Q_EMIT sortChanged();
    });
    connect(this, &SectionScreenState::categoriesChanged, this,
            [this] { m_rowCategories = rowCategoriesOf(categories()); });
    // The shown playlist stays as it is while it is loaded.
    connect(&playlists(), &LoadedPlaylists::playlistsChanged, this, [this] {
        if (playlist())
            openPlaylist({.listId = playlist()->account.list_id});
    });
    // The base installs the keys again when the page above closes; the page also refreshes.
    if (context.routeObserver)
        connect(context.routeObserver, &RouteObserver::uncovered, this, [this](Page *uncovered) {
            // The signal can name another page of the stack, so the page compares it with its own
            // before it refreshes.
            if (uncovered && uncovered == page()) {
                screenWakeLock().setEnabled(false);
                reactivate();
            }
        });
}

CatalogBrowseScreenState::~CatalogBrowseScreenState() = default;

bool CatalogBrowseScreenState::hasContent(const CategoryList &categories) const
{
    // All counts every item of the playlist, hidden categories' included, so it alone does not
    // make a playlist worth opening: a row of the All view does.
    return std::any_of(categories.begin(), categories.end(), [](const CategoryPtr &c) {
        return c && !c->hidden && c->counter > 0 && c->category_id != kAllCategoryId;
    });
}

// The slot's width is two thirds of the poster height. With displayScale 1, a base size of 150
// gives slots of 100, and a page 1000 wide holds 10 columns. The negated comparisons also catch
// NaN. The result may be one above the cap, which tells openFirst that the page is too wide for
// posters of this size.
int CatalogBrowseScreenState::columnsForWidth(double pageWidth, double cardBaseSize)
{
    const double slot = cardBaseSize * AppTheme::displayScale * 2.0 / 3.0;
    if (!(slot > 0) || !(pageWidth > 0))
        return 1;
    // A narrow window still shows one column (and never divides by zero).
    return std::clamp(int(std::floor(pageWidth / slot)), 1, BrowseColumns::cap + 1);
}

QCoro::Task<void> CatalogBrowseScreenState::openFirst()
{
    QPointer<CatalogBrowseScreenState> self(this);
    // The columns are measured first, so the first load lays its rows out once.
    BrowseColumns &shared = browseColumns();
    // Once the count is fixed, a later page takes it over instead of measuring: the poster unit
    // was enlarged for it, and both belong together.
    if (!shared.fixed && m_pageWidth > 0) {
        int columns = columnsForWidth(m_pageWidth, AppTheme::instance().posterUnit());
        if (columns > BrowseColumns::cap) {
            columns = BrowseColumns::cap;
            // Ten slots fill the page: the poster height follows the slot's width.
            AppTheme::instance().setPosterUnit(m_pageWidth / BrowseColumns::cap * 3.0 / 2.0 / AppTheme::displayScale);
            // The new unit is the inverse of the formula in columnsForWidth. With displayScale 1,
            // a page 1500 wide has slots of 150 and a unit of 225, and measuring it again gives 10
            // columns.
            shared.count = BrowseColumns::cap;
            shared.fixed = true;
        }
        setColumnCount(columns);
    } else if (shared.fixed) {
        setColumnCount(shared.count);
    }

    std::optional<QString> listId;
    if (page()) {
        const QVariant value = page()->arguments().value(QStringLiteral("playlist_id"));
        if (value.isValid() && !value.isNull() && value.canConvert<QString>())
            listId = value.toString();
    }
    // Without a playlist_id argument the page opens the last used playlist or the first one.
    // Nothing of this object is touched after that await, so no test of self is needed, unlike
    // below.
    if (!listId) {
        auto opening = openLastOrFirst(lastOpened());
        co_await std::move(opening);
        co_return;
    }
    auto opening = openPlaylist({.listId = listId});
    co_await std::move(opening);
    if (self)
        leaveForSettingsWhenEmpty();
}

QCoro::Task<bool> CatalogBrowseScreenState::restoreLastOpened()
{
    return openLastOpened(lastOpened());
}

// Two results look alike but differ for the callers: an empty list, also given without category or
// playlist, replaces the shown items, while nullopt after a failed query leaves them in place. The
// sort is read before the query starts, so a change during the await affects the next load.
QCoro::Task<std::optional<std::vector<CatalogItemPtr>>> CatalogBrowseScreenState::queryCategory(CategoryPtr category,
                                                                                                 PlaylistPtr playlist)
{
    if (!category || !playlist)
        co_return std::vector<CatalogItemPtr>();
    PlaylistQuery query;
    query.categoryId = category->category_id;
    query.sort = m_sortName;
    query.descending = m_descending;
    try {
        auto querying = queryCatalogItems(store(), std::move(playlist), m_series, std::move(query));
        co_return co_await std::move(querying);
    } catch (const std::exception &e) {
        // The page keeps what it shows; the next choice asks again.
        qCWarning(lcVod) << "loading the items failed:" << e.what();
    }
    co_return std::nullopt;
}

// Loads items without moving the focus, as needed after a change of sort. A null category stands
// for the selected one.
QCoro::Task<void> CatalogBrowseScreenState::loadCategoryItems(CategoryPtr category, PlaylistPtr playlist)
{
    QPointer<CatalogBrowseScreenState> self(this);
    const quint64 request = newRequest();
    CategoryPtr target = category ? category : selectedCategory();
    auto querying = queryCategory(target, playlist);
    std::optional<std::vector<CatalogItemPtr>> items = co_await std::move(querying);
    // An older load may finish after a newer one; its request number is no longer current then,
    // and its items are dropped. The selected category changes only past this point, so a failed
    // load keeps category and items in step.
    if (!self || !isCurrent(request) || !items)
        co_return;
    setSelectedCategory(target);
    applyItems(std::move(*items));
    if (target && playlist)
        rememberCategory(target->category_id);
}

// Like loadCategoryItems, but it also places the focus on the new content. resetRow and
// resetColumn start it at the first row and column; otherwise the old position is kept as far as
// the new items allow.
QCoro::Task<void> CatalogBrowseScreenState::selectCategory(CategoryPtr category, bool resetRow, bool resetColumn)
{
    if (!category)
        co_return;
    QPointer<CatalogBrowseScreenState> self(this);
    const quint64 request = newRequest();
    auto querying = queryCategory(category, playlist());
    std::optional<std::vector<CatalogItemPtr>> items = co_await std::move(querying);
    if (!self || !isCurrent(request) || !items)
        co_return;
    setSelectedCategory(category);
    applyItems(std::move(*items));

    int column = resetColumn ? 0 : m_focusColumn;
    int row = m_focusRow;
    // The category's counter decides here, not the number of loaded items: a category with counter
    // 0 sends the focus to the header in either case.
    if (resetRow)
        row = category->counter > 0 ? 0 : headerRow;
    else if (category->counter == 0)
        row = headerRow;
    setFocus(column, row);
    // The first item is a default for when the focus is not on a card. With the focus in the
    // content, focusGridCell below replaces it by the card at that position.
    setSelectedItem(m_items.empty() ? nullptr : m_items.front());
    if (contentFocused() && !m_items.empty()) {
        // The selected item is the card under the focus, so Select opens what is highlighted.
        const int reach = allView() ? (rowAt(row) ? rowAt(row)->slotCount() : 0)
                                    : std::min(m_columnCount, int(m_items.size()) - row * m_columnCount);
        // reach is the number of slots in the focused row. With 5 columns and 12 items, row 2 has
        // min(5, 12 - 10) = 2 slots, so a kept column 4 becomes 1. For a row past the end reach is
        // 0 or less and the focus is left alone.
        if (reach > 0 && column >= reach)
            setFocus(reach - 1, row);
        focusGridCell(m_focusColumn, m_focusRow);
    } else {
        m_cardFocus.focusItem(m_selectedItem.get());
    }
    scrollToFocusedRow(5, false);
    if (playlist())
        rememberCategory(category->category_id);
}

QCoro::Task<void> CatalogBrowseScreenState::changeSortOrder(QString sortName)
{
    // Choosing the active sort again turns its direction round, and another sort starts ascending:
    // "Title" twice in a row from "Rating" gives ascending, then descending. The old name must be
    // compared before it is overwritten. The signal goes out before the load, so the header does
    // not wait for the store.
    m_descending = sortName == m_sortName ? !m_descending : false;
    m_sortName = sortName;
    Q_EMIT sortChanged();
    auto loading = loadCategoryItems(selectedCategory(), playlist());
    co_await std::move(loading);
}

void CatalogBrowseScreenState::setItems(std::vector<CatalogItemPtr> items)
{
    // The items have to be in place before rebuildRows, which reads m_items. The row count is
    // worked out as for a grid, in the All view too, and signalled only when it differs.
    m_items = std::move(items);
    const int rows = rowsFor(int(m_items.size()), m_columnCount);
    rebuildRows();
    Q_EMIT itemsChanged();
    if (rows != m_rowCount) {
        m_rowCount = rows;
        Q_EMIT rowCountChanged();
    }
}

void CatalogBrowseScreenState::applyItems(std::vector<CatalogItemPtr> items)
{
    // Cleared first, so an item of the former list does not stay selected when the focused
    // position has no card in the new one.
    setSelectedItem(nullptr);
    setItems(std::move(items));
    qCInfo(lcVod) << "browse page:" << m_items.size() << "items shown";
    // The card under the focus is the one Select and the item menu act on, from the first
    // frame on, not only after the first move.
    focusGridCell(m_focusColumn, m_focusRow);
}

void CatalogBrowseScreenState::rebuildRows()
{
    // One of the two models is filled and the other emptied, so the hidden view holds no cards of
    // the former category.
    if (allView()) {
        m_gridItems.setItems({});
        m_categoryRows.setRows(buildCategoryRows(m_rowCategories, m_items, m_columnCount));
    } else {
        m_categoryRows.setRows({});
        m_gridItems.setItems(m_items);
    }
}

void CatalogBrowseScreenState::refreshCards(const CatalogItem *item)
{
    if (allView())
        // The Favorites and Continue-to-watch rows change with one item's marks.
        m_categoryRows.setRows(buildCategoryRows(m_rowCategories, m_items, m_columnCount));
    else
        m_gridItems.refreshItem(item);
}

void CatalogBrowseScreenState::setColumnCount(int columns)
{
    // At least one column, because rowsFor divides by the count and the grid positions are
    // computed from it.
    columns = std::max(columns, 1);
    if (columns == m_columnCount)
        return;
    m_columnCount = columns;
    Q_EMIT columnCountChanged();
    // The rows depend on the column count, so the same items are laid out again. They move into
    // the parameter first and back from there, which avoids a move of the vector onto itself.
    setItems(std::move(m_items));
}

void CatalogBrowseScreenState::rememberCategory(qint64 categoryId)
{
    if (!playlist())
        return;
    rememberLastOpened(m_settings, categoryId, playlist()->account.list_id, routePath());
}

// Empty and hidden categories get no row, and neither does All, which would repeat the whole page
// as one of its rows. hasContent applies the same conditions.
CategoryList CatalogBrowseScreenState::rowCategoriesOf(const CategoryList &categories)
{
    CategoryList rows;
    for (const CategoryPtr &c : categories)
        if (c->counter > 0 && c->category_id != kAllCategoryId && !c->hidden)
            rows.push_back(c);
    return rows;
}

void CatalogBrowseScreenState::setFocus(int column, int row)
{
    if (column == m_focusColumn && row == m_focusRow)
        return;
    // Both former states are read before the fields change, since the signals and the menu cursor
    // go by the difference. The column is saved only on entering the menu; saving it while already
    // there would lose the way back.
    const bool wasContent = contentFocused();
    const bool wasMenu = m_focusColumn == sideMenuColumn;
    // The menu bar hands the focus back to the column it came from.
    if (column == sideMenuColumn && !wasMenu)
        m_columnBeforeMenu = std::max(m_focusColumn, 0);
    m_focusColumn = column;
    m_focusRow = row;
    // The new position is already stored here, so the menu cursor and the listeners of the signals
    // see the new focus when they ask for it.
    if ((column == sideMenuColumn) != wasMenu)
        placeSideMenuCursor(column == sideMenuColumn);
    Q_EMIT focusChanged();
    if (wasContent != contentFocused())
        Q_EMIT contentFocusedChanged();
}

void CatalogBrowseScreenState::setSelectedItem(CatalogItemPtr item)
{
    if (item == m_selectedItem)
        return;
    m_selectedItem = std::move(item);
    Q_EMIT selectedItemChanged();
}

// Gives nullptr for the header row and for rows that do not exist, which the callers use as their
// range check. The pointer is good until the next setRows replaces the rows.
const CategoryRowContent *CatalogBrowseScreenState::rowAt(int row) const
{
    const auto &rows = m_categoryRows.rows();
    return row >= 0 && row < int(rows.size()) ? &rows[std::size_t(row)] : nullptr;
}

bool CatalogBrowseScreenState::moreCardFocused() const
{
    const CategoryRowContent *row = allView() ? rowAt(m_focusRow) : nullptr;
    // A row with a More card shows exactly columns - 1 items, so the card stands in the last
    // column: with 5 columns the items take 0 to 3 and the More card 4.
    return row && row->more && m_focusColumn == m_columnCount - 1;
}

// Makes the card at a position the selected item and tells the cards where the focus is. It does
// not move the focus itself, so callers run setFocus first and pass the fields it has set.
void CatalogBrowseScreenState::focusGridCell(int column, int row)
{
    if (column < 0 || row < 0)
        return;
    if (!allView()) {
        // A position past the last item keeps the former selection, and its card is announced
        // again.
        const qint64 index = qint64(row) * m_columnCount + column;
        if (index < qint64(m_items.size()))
            setSelectedItem(m_items[std::size_t(index)]);
        m_cardFocus.focusItem(m_selectedItem.get());
        return;
    }
    const CategoryRowContent *content = rowAt(row);
    if (!content)
        return;
    // The More card leaves the selected item as it was, which is why contentSelect asks for the
    // More card first. An empty slot matches neither branch and sends no signal.
    if (column == m_columnCount - 1 && content->more) {
        m_cardFocus.focusMoreCard(content->category->category_id);
    } else if (column < int(content->shown.size())) {
        setSelectedItem(content->shown[std::size_t(column)]);
        m_cardFocus.focusItem(m_selectedItem.get());
    }
}

// Fast repeated steps far from both ends jump, with a duration of 1 ms: step 5 on row 20 of 200
// items. Near the start, on row 4, the same step takes 350 / 5 = 70 ms, and a single step takes
// 350 ms. A step of 0 counts as 1, which avoids a division by zero.
int CatalogBrowseScreenState::scrollDurationMs(int step, int focusRow, int itemCount)
{
    if (step > 3 && itemCount > focusRow + 8 && focusRow - 8 > 0)
        return 1;
    return 350 / std::max(step, 1);
}

void CatalogBrowseScreenState::scrollToFocusedRow(int step, bool downwards)
{
    // No scroll is asked for while the focus row is negative, while no list is attached, or when
    // the page has no items.
    Q_UNUSED(downwards)
    if (m_focusRow < 0 || !m_listAttached || m_items.empty())
        return;
    Q_EMIT scrollRequested(m_focusRow, scrollDurationMs(step, m_focusRow, int(m_items.size())), 0.0);
}

void CatalogBrowseScreenState::pushRoute(const QString &route, const QVariantMap &arguments)
{
    if (Navigator *nav = navigator())
        nav->push(route, arguments);
}

// Without a playlist argument the item belongs to the shown playlist; a search result brings its
// own. The item becomes the selected one, so the item menu and the focus marks refer to it on the
// way back.
void CatalogBrowseScreenState::openItemDetails(CatalogItemPtr item, PlaylistPtr playlist)
{
    if (!item)
        return;
    setSelectedItem(item);
    PlaylistPtr owner = playlist ? playlist : this->playlist();
    if (!owner)
        return;
    // The pseudo-categories belong to the item's own playlist: a search result may come from
    // another one than the page shows.
    CategoryPtr favourites = pseudoCategory(kFavouritesCategoryId);
    CategoryPtr watching = pseudoCategory(kContinueWatchingCategoryId);
    if (owner != this->playlist()) {
        // The shown playlist's categories must not go along with another playlist's item. If that
        // playlist has no cached categories, both stay null and the details page gets null for
        // them.
        favourites = watching = nullptr;
        if (const auto &cached = owner->categoriesOf(m_series ? ContentType::series : ContentType::vods))
            for (const CategoryPtr &c : *cached) {
                if (c->category_id == kFavouritesCategoryId)
                    favourites = c;
                else if (c->category_id == kContinueWatchingCategoryId)
                    watching = c;
            }
    }
    QVariantMap arguments{{QStringLiteral("playlist"), routeValue(owner)},
                          {QStringLiteral("favorite"), QVariant::fromValue(favourites)},
                          {QStringLiteral("continueToWatch"), QVariant::fromValue(watching)}};
    // The stream argument has the concrete type, Series or Movie, so the cast must match the kind
    // of page.
    if (m_series)
        arguments.insert(QStringLiteral("stream"), routeValue(std::dynamic_pointer_cast<Series>(item)));
    else
        arguments.insert(QStringLiteral("stream"), routeValue(std::dynamic_pointer_cast<Movie>(item)));
    qCInfo(lcVod).noquote() << "details of" << item->name << "from focus" << m_focusColumn << m_focusRow;
    pushRoute(routePath() + QStringLiteral("/info"), arguments);
}

// Brings the page up to date without asking the store: the items are the same shared records, so
// changed marks are already in them. The All view builds its rows anew, as marks decide which
// items stand in the pseudo rows. The grid sends dataChanged for all its cards instead of a reset,
// and skips that when empty, where the last index would be -1.
void CatalogBrowseScreenState::reactivate()
{
    qCInfo(lcVod) << "browse page on top again, focus" << m_focusColumn << m_focusRow;
    if (!playlist())
        return;
    // The preferences and the shown categories afresh from the playlist.
    setShown(playlist(), allCategories(), selectedCategory());
    // The page above may have changed an item's favourite or progress.
    if (allView())
        m_categoryRows.setRows(buildCategoryRows(m_rowCategories, m_items, m_columnCount));
    else if (!m_items.empty())
        Q_EMIT m_gridItems.dataChanged(m_gridItems.index(0), m_gridItems.index(int(m_items.size()) - 1));
    if (m_forceVodTitle != m_settings.forceVodTitle) {
        m_forceVodTitle = m_settings.forceVodTitle;
        Q_EMIT forceVodTitleChanged();
    }
}

// Leaves the keyboard focus where it is; the tapped item merely becomes the selected one. An index
// outside the items is ignored.
void CatalogBrowseScreenState::tapGridItem(int index)
{
    if (index >= 0 && index < int(m_items.size()))
        openItemDetails(m_items[std::size_t(index)]);
}

void CatalogBrowseScreenState::tapRowItem(int row, int index)
{
    // The index is checked against the shown items, not against slotCount, so the position of the
    // More card opens nothing here.
    const CategoryRowContent *content = rowAt(row);
    if (content && index >= 0 && index < int(content->shown.size()))
        openItemDetails(content->shown[std::size_t(index)]);
}

// Opens the category with the focus on its first card, just as Select on the row's More card does.
void CatalogBrowseScreenState::tapRowCategory(int row)
{
    if (const CategoryRowContent *content = rowAt(row))
        selectCategory(content->category, true, true);
}

void CatalogBrowseScreenState::tapSortOption(const QString &sortName)
{
    // The option itself waits 50 ms after the tap, so that the press shows.
    changeSortOrder(sortName);
}

} // namespace tarnovelle
