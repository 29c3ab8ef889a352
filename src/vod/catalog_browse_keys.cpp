// The browse page's keys: which focus area or overlay each navigation key reaches, the item
// menu of a long select, and the refilter after a watch mark or a favourite went away.
#include "vod/catalog_browse_screen_state.h"

#include "catalog/playlist_preference_ops.h"
#include "shell/navigator.h"
#include "shell/route_arguments.h"
#include "views/option_menu_controller.h"
#include "vod/logging.h"

#include <QTimer>

namespace tarnovelle {

namespace {

// Forgets the item's watch mark (a series also its last season and episode).
QCoro::Task<void> dropWatchMark(CatalogStore &store, PlaylistPtr playlist, bool series, CategoryPtr continueWatching,
                                CatalogItemPtr item)
{
    // Series marks live in preferences.s and movie marks in preferences.m, so the flag must fit
    // the item. The playlist is taken by value, which keeps it and its preferences alive in the
    // coroutine frame until the awaited work ends.
    if (series) {
        auto forgetting = recordWatchProgress(store, playlist->preferences.s, std::move(continueWatching), std::nullopt,
                                              std::dynamic_pointer_cast<Series>(item));
        co_await std::move(forgetting);
        co_return;
    }
    auto forgetting = recordWatchProgress(store, playlist->preferences.m, std::move(continueWatching), std::nullopt,
                                          std::move(item));
    co_await std::move(forgetting);
}

} // namespace

void CatalogBrowseScreenState::selectHeader()
{
    // The header's select acts on the focused header column: the category button, then the
    // four sort options.
    const int column = m_focusColumn;
    // Column 1 picks the first sort name, "Added time", and column 4 the last, "Default". Picking
    // the sort already in use turns its direction round, see changeSortOrder.
    if (column == 0)
        toggleCategoryPicker();
    else if (column >= 1 && column <= lastHeaderColumn)
        changeSortOrder(sortOptionNames()[column - 1]);
}

void CatalogBrowseScreenState::leaveSideMenu()
{
    // With items on the page the row is at least 0, so the focus comes back to the cards even when
    // the menu was opened from the header. An empty page allows the header row.
    const int row = std::max(m_focusRow, m_items.empty() ? headerRow : 0);
    // Where the focus was: the header's own column, or the card, when it is still there.
    int column = m_columnBeforeMenu;
    // A saved column may no longer exist. The All view falls back to the last slot of the row, the
    // grid to the first column: with 5 columns and 12 items, row 2 and column 3 make index 13, so
    // the column becomes 0.
    if (row == headerRow)
        column = std::min(column, lastHeaderColumn);
    else if (allView())
        column = rowAt(row) ? std::min(column, std::max(rowAt(row)->slotCount() - 1, 0)) : 0;
    else if (row * m_columnCount + column >= int(m_items.size()))
        column = 0;
    setFocus(column, row);
    focusGridCell(m_focusColumn, m_focusRow);
}

QCoro::Task<bool> CatalogBrowseScreenState::contentUp(int step)
{
    // Row 0 leads to the header's category button; in the header itself Up changes nothing.
    if (m_focusRow == 0) {
        setFocus(0, headerRow);
    } else if (m_focusRow > 0) {
        // The row above can be shorter in the All view, so the column is pulled back to its last
        // slot. In the grid every row above another one is full, and the column can stay.
        int column = m_focusColumn;
        if (allView())
            if (const CategoryRowContent *row = rowAt(m_focusRow - 1))
                column = std::min(column, std::max(row->slotCount() - 1, 0));
        setFocus(column, m_focusRow - 1);
        scrollToFocusedRow(step, false);
    }
    focusGridCell(m_focusColumn, m_focusRow);
    co_return true;
}

QCoro::Task<bool> CatalogBrowseScreenState::contentDown(int step)
{
    if (m_focusRow == headerRow) {
        setFocus(0, 0);
    } else if (contentFocused() && !m_items.empty()) {
        // m_rowCount counts grid rows, computed from the number of items, so the All view takes
        // its last row from the row categories instead. On the last row the clamp keeps the focus
        // where it is.
        const int lastRow = allView() ? int(m_rowCategories.size()) - 1 : m_rowCount - 1;
        const int row = std::clamp(m_focusRow + 1, 0, std::max(lastRow, 0));
        int column = m_focusColumn;
        if (allView()) {
            if (const CategoryRowContent *content = rowAt(row))
                column = std::min(column, std::max(content->slotCount() - 1, 0));
        } else if (row == m_rowCount - 1 && row * m_columnCount + column >= int(m_items.size())) {
            // The last grid row may be partly filled. With 5 columns and 12 items, Down from row
            // 1, column 4 would reach index 14; the column becomes 12 - 10 - 1 = 1, the last card.
            column = int(m_items.size()) - row * m_columnCount - 1;
        }
        setFocus(column, row);
        scrollToFocusedRow(step, true);
    }
    focusGridCell(m_focusColumn, m_focusRow);
    co_return true;
}

QCoro::Task<bool> CatalogBrowseScreenState::contentLeft(int)
{
    // From the category button the menu is entered with row 0 instead of the header row, so
    // leaveSideMenu starts from the first row of cards.
    if (m_focusRow == headerRow) {
        if (m_focusColumn == 0)
            setFocus(sideMenuColumn, 0);
        else
            setFocus(m_focusColumn - 1, headerRow);
    } else if (contentFocused() && !m_items.empty() && m_focusColumn > 0) {
        setFocus(m_focusColumn - 1, m_focusRow);
    } else if (contentFocused()) {
        // Left on the first column reaches the menu bar, as from the header.
        setFocus(sideMenuColumn, m_focusRow);
    }
    focusGridCell(m_focusColumn, m_focusRow);
    co_return true;
}

QCoro::Task<bool> CatalogBrowseScreenState::contentRight(int)
{
    if (m_focusRow == headerRow) {
        setFocus(std::min(m_focusColumn + 1, lastHeaderColumn), headerRow);
    } else if (contentFocused() && !m_items.empty()) {
        // A row of the All view ends at its last slot, the More card included; Right does not go
        // on to the next row.
        if (allView()) {
            const CategoryRowContent *row = rowAt(m_focusRow);
            if (row && m_focusColumn + 1 < row->slotCount())
                setFocus(m_focusColumn + 1, m_focusRow);
        } else {
            // The grid reads on like text: with 5 columns and 12 items, Right from row 1, column 4
            // goes to row 2, column 0, as 10 < 12. On row 2, column 1 the index is 11 and no card
            // follows, so the focus stays.
            const int index = m_focusRow * m_columnCount + m_focusColumn;
            if (m_focusColumn < m_columnCount - 1) {
                if (index + 1 < int(m_items.size()))
                    setFocus(m_focusColumn + 1, m_focusRow);
            } else if ((m_focusRow + 1) * m_columnCount < int(m_items.size())) {
                setFocus(0, m_focusRow + 1);
            }
            scrollToFocusedRow(1, false);
        }
    }
    focusGridCell(m_focusColumn, m_focusRow);
    co_return true;
}

QCoro::Task<bool> CatalogBrowseScreenState::contentSelect()
{
    if (m_focusRow == headerRow) {
        selectHeader();
        co_return true;
    }
    if (!contentFocused())
        co_return true;
    // The More card has to be tested first: focusing it leaves m_selectedItem at the item selected
    // before, which would open otherwise. moreCardFocused is true only for an existing row, so
    // rowAt gives no null here. The task of selectCategory is not awaited and runs on by itself.
    if (moreCardFocused()) {
        selectCategory(rowAt(m_focusRow)->category, true, true);
    } else if (m_selectedItem) {
        openItemDetails(m_selectedItem);
    }
    co_return true;
}

QCoro::Task<bool> CatalogBrowseScreenState::contentLongSelect()
{
    if (contentFocused())
        showItemMenu();
    co_return true;
}

// The row is kept and setFocus saves the column, so leaveSideMenu can find the way back to the
// same card.
QCoro::Task<BackAnswer> CatalogBrowseScreenState::contentBack()
{
    // Back with nothing open reaches the menu bar, from the header and the content alike.
    setFocus(sideMenuColumn, m_focusRow);
    co_return BackAnswer::Stay;
}

QCoro::Task<bool> CatalogBrowseScreenState::refocus()
{
    // The row is read when the timer fires, so a focus moved in the meantime is the one scrolled
    // to, with duration 0. Passing this as context drops the call when the state is destroyed
    // first.
    QTimer::singleShot(jumpDelayMs, this, [this] {
        if (m_focusRow >= 0)
            Q_EMIT scrollRequested(m_focusRow, 0, 0.0);
    });
    co_return true;
}

void CatalogBrowseScreenState::showItemMenu()
{
    CatalogItemPtr item = m_selectedItem;
    if (!item || !playlist())
        return;
    // The menu's entries can run after this page is gone, so they hold a guarded pointer and test
    // it. The item is held by its shared pointer: an entry acts on the item the menu was opened
    // for, even if the selection has moved since.
    QPointer<CatalogBrowseScreenState> self(this);
    QList<MenuAction> entries;
    // Only movies get a Play entry; the player route expects the item cast to Movie, which would
    // give null for a series.
    if (!m_series) {
        entries.append({QStringLiteral("Play"), [self, item] {
                            if (!self)
                                return;
                            self->pushRoute(QStringLiteral("/movie/play"),
                                            {{QStringLiteral("stream"), routeValue(std::dynamic_pointer_cast<Movie>(item))},
                                             {QStringLiteral("playlist"), routeValue(self->playlist())},
                                             {QStringLiteral("continueToWatch"),
                                              QVariant::fromValue(self->pseudoCategory(kContinueWatchingCategoryId))}});
                        }});
    }
    entries.append({QStringLiteral("More info"), [self, item] {
                        if (self)
                            self->openItemDetails(item);
                    }});
    if (item->continueToWatch > 0) {
        entries.append({QStringLiteral("Remove from 'continue to watch'"), [self, item] {
                            if (!self)
                                return;
                            // The pointer and the item are parameters of this coroutine, not
                            // captures. Parameters are copied into the coroutine frame, whereas
                            // captures would go with the closure object at the end of this
                            // statement, while the coroutine may still be suspended.
                            [](QPointer<CatalogBrowseScreenState> self, CatalogItemPtr item) -> QCoro::Task<void> {
                                try {
                                    auto forgetting = dropWatchMark(self->store(), self->playlist(), self->m_series,
                                                                    self->pseudoCategory(kContinueWatchingCategoryId),
                                                                    item);
                                    co_await std::move(forgetting);
                                } catch (const std::exception &e) {
                                    qCWarning(lcVod) << "dropping the watch mark failed:" << e.what();
                                }
                                // The page may have closed during the await, so the pointer is
                                // tested again. After a failure the list is filtered too, by
                                // whatever marks the items then carry.
                                if (self)
                                    self->refilterItems();
                            }(self, item);
                        }});
    }
    entries.append({(item->favorite ? QStringLiteral("Remove from") : QStringLiteral("Add to")) + QStringLiteral(" favorites"),
                    [self, item] {
                        if (!self || !self->preferences())
                            return;
                        [](QPointer<CatalogBrowseScreenState> self, CatalogItemPtr item) -> QCoro::Task<void> {
                            try {
                                // The new value comes from the item's flag at the moment of
                                // choosing, not from the label, which was made when the menu
                                // opened.
                                auto marking = setItemFavourite(self->store(), *self->preferences(),
                                                                self->pseudoCategory(kFavouritesCategoryId),
                                                                !item->favorite, item);
                                co_await std::move(marking);
                            } catch (const std::exception &e) {
                                qCWarning(lcVod) << "changing the favourite failed:" << e.what();
                            }
                            if (!self)
                                co_return;
                            // In the Favorites list an item that lost its flag has to leave, so
                            // the list is filtered again. Elsewhere the item stays and its card or
                            // the rows are refreshed.
                            if (self->selectedCategory() && self->selectedCategory()->category_id == kFavouritesCategoryId)
                                self->refilterItems();
                            else
                                self->refreshCards(item.get());
                        }(self, item);
                    }});
    entries.append({QStringLiteral("Hide category"), [self] {
                        // This hides the category the page shows, not the category the item
                        // belongs to.
                        if (!self || !self->preferences() || !self->selectedCategory())
                            return;
                        [](QPointer<CatalogBrowseScreenState> self) -> QCoro::Task<void> {
                            CategoryPtr category = self->selectedCategory();
                            // Looked up before the await, so that dropHiddenCategories is told the
                            // place the category had before it was hidden.
                            const std::optional<std::size_t> position = categoryPosition(self->categories(), category);
                            try {
                                auto hiding = setCategoryHidden(*self->preferences(), category, !category->hidden);
                                co_await std::move(hiding);
                            } catch (const std::exception &e) {
                                qCWarning(lcVod) << "hiding the category failed:" << e.what();
                                co_return;
                            }
                            if (!self)
                                co_return;
                            // The shown list follows from the whole one, without the category now hidden.
                            CategoryList listed = self->categories();
                            // The category that dropHiddenCategories returns becomes the shown one
                            // and its items are then loaded. If it returns none, selectCategory
                            // ends at once.
                            self->setSelectedCategory(dropHiddenCategories(listed, position, category));
                            auto selecting = self->selectCategory(self->selectedCategory(), true, true);
                            co_await std::move(selecting);
                        }(self);
                    }});
    openOptionMenu(entries, item->name);
}

void CatalogBrowseScreenState::refilterItems()
{
    const CategoryPtr category = selectedCategory();
    if (!category)
        return;
    // Filters the items already in memory, without a store query, so this can drop items but not
    // bring in new ones. The category's counter follows the result, because selectCategory and the
    // choice of the All view's rows go by it.
    std::vector<CatalogItemPtr> items = itemsOfCategory(m_items, category->category_id);
    category->counter = qint64(items.size());
    setItems(std::move(items));
    if (m_items.empty()) {
        setFocus(sideMenuColumn, m_focusRow);
        return;
    }
    if (contentFocused() && !allView()) {
        // When the last card went away, the focus moves to the new last one. With 5 columns and
        // the focus on row 2, column 1 (index 11), 11 items left give moved = 10, which is row 2,
        // column 0.
        const int index = m_focusRow * m_columnCount + m_focusColumn;
        if (index >= int(m_items.size())) {
            const int moved = int(m_items.size()) - 1;
            setFocus(moved % m_columnCount, moved / m_columnCount);
        }
    }
    // The card under the focus becomes the selected one: the next item where one went away.
    focusGridCell(m_focusColumn, m_focusRow);
}

} // namespace tarnovelle
