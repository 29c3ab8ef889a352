/*
 * Supplies the QML browse page with its cards, either as one flat grid or as category rows that
 * each have a card model of their own. buildCategoryRows cuts the page's items into rows,
 * CategoryRowsModel::setRows takes them over, and data makes a row's card model when CardsRole is
 * first asked for. New content comes in through a model reset, while refreshItem repaints the
 * cards of one item, found by its address.
 */
#include "vod/browse_models.h"

#include "catalog/catalog_list.h"

#include <QHash>

namespace tarnovelle {

// A null item gives 0, the key that cardFocused uses for no item.
double catalogItemKey(const CatalogItem *item)
{
    // User-space addresses fit well inside a double's 53 exact bits.
    return double(reinterpret_cast<quintptr>(item));
}

// Under a valid parent there are no rows: the model is a flat list, and Qt expects 0 there.
int CatalogItemsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_items.size());
}

QVariant CatalogItemsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= int(m_items.size()))
        return {};
    const CatalogItem &item = *m_items[std::size_t(index.row())];
    switch (role) {
    case KeyRole:
        return catalogItemKey(&item);
    case NameRole:
        return item.name;
    case IconRole:
        return item.stream_icon.value_or(QString());
    case ProgressRole:
        return item.continueToWatch;
    case FavouriteRole:
        return item.favorite;
    default:
        return {};
    }
}

QHash<int, QByteArray> CatalogItemsModel::roleNames() const
{
    return {{KeyRole, "itemKey"},
            {NameRole, "name"},
            {IconRole, "icon"},
            {ProgressRole, "progress"},
            {FavouriteRole, "favourite"}};
}

void CatalogItemsModel::setItems(std::vector<CatalogItemPtr> items)
{
    // Compared before the move, which leaves the parameter without its items. The signal waits
    // until after the reset, so whoever reads count then gets the new size.
    const bool countChanges = items.size() != m_items.size();
    beginResetModel();
    m_items = std::move(items);
    endResetModel();
    if (countChanges)
        Q_EMIT countChanged();
}

// Goes on after a match, so an item listed twice has both cards repainted. The roles named are the
// two that a mark can change; a changed name or icon would not reach the view this way.
void CatalogItemsModel::refreshItem(const CatalogItem *item)
{
    for (std::size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i].get() == item)
            Q_EMIT dataChanged(index(int(i)), index(int(i)), {ProgressRole, FavouriteRole});
}

int CategoryRowsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant CategoryRowsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= int(m_rows.size()))
        return {};
    const std::size_t row = std::size_t(index.row());
    const CategoryRowContent &content = m_rows[row];
    switch (role) {
    case NameRole:
        return content.category->category_name;
    case CategoryIdRole:
        return double(content.category->category_id);
    case MoreRole:
        return content.more;
    case EmptySlotsRole:
        return content.emptySlots;
    case CardsRole: {
        // m_cardModels is mutable so that this const method can fill the slot on first use. The
        // model gets a copy of the shown list and stays owned by the slot; the view receives a
        // plain QObject pointer.
        auto &model = m_cardModels[row];
        if (!model) {
            model = std::make_unique<CatalogItemsModel>();
            model->setItems(content.shown);
        }
        return QVariant::fromValue(static_cast<QObject *>(model.get()));
    }
    default:
        return {};
    }
}

QHash<int, QByteArray> CategoryRowsModel::roleNames() const
{
    return {{NameRole, "name"},
            {CategoryIdRole, "categoryId"},
            {MoreRole, "more"},
            {EmptySlotsRole, "emptySlots"},
            {CardsRole, "cards"}};
}

void CategoryRowsModel::setRows(std::vector<CategoryRowContent> rows)
{
    beginResetModel();
    m_rows = std::move(rows);
    // The old card models go once the views let go of their rows (after the reset).
    for (auto &model : m_cardModels)
        if (model)
            model.release()->deleteLater();
    // One empty slot per new row, because data uses the row number as index into both vectors.
    m_cardModels.clear();
    m_cardModels.resize(m_rows.size());
    endResetModel();
}

void CategoryRowsModel::refreshItem(const CatalogItem *item)
{
    // Rows whose cards were not asked for yet have no model; theirs will read the item as it is by
    // then.
    for (auto &model : m_cardModels)
        if (model)
            model->refreshItem(item);
}

std::vector<CatalogItemPtr> itemsOfCategory(const std::vector<CatalogItemPtr> &items, qint64 categoryId)
{
    std::vector<CatalogItemPtr> kept;
    for (const CatalogItemPtr &item : items)
        if (item && detail::itemInCategory(*item, categoryId))
            kept.push_back(item);
    return kept;
}

std::vector<CategoryRowContent> buildCategoryRows(const CategoryList &rowCategories,
                                                  const std::vector<CatalogItemPtr> &items, int columns)
{
    // One pass groups the real categories' items; the pseudo rows filter the whole list.
    QHash<qint64, std::vector<CatalogItemPtr>> byCategory;
    for (const CatalogItemPtr &item : items)
        if (item)
            byCategory[item->category_id].push_back(item);
    std::vector<CategoryRowContent> rows;
    rows.reserve(rowCategories.size());
    // One slot stays free for the More card: 5 columns show at most 4 items. The lower bound keeps
    // 0 columns from becoming a huge unsigned number.
    const std::size_t shownMax = std::size_t(std::max(columns - 1, 0));
    for (const CategoryPtr &category : rowCategories) {
        CategoryRowContent row;
        row.category = category;
        // Negative ids are the pseudo-categories, whose members itemInCategory decides; other ids
        // match the item's own category_id. Both ways yield a separate vector, so cutting it below
        // leaves the groups whole.
        std::vector<CatalogItemPtr> members = category->category_id < 0
                                                  ? itemsOfCategory(items, category->category_id)
                                                  : byCategory.value(category->category_id);
        row.more = int(members.size()) >= columns;
        if (members.size() > shownMax)
            members.resize(shownMax);
        row.shown = std::move(members);
        // With 5 columns, 7 members give 4 cards, the More card and no empty slot; 4 members give
        // 4 cards and 1 empty slot; 2 members give 2 cards and 3 empty slots.
        row.emptySlots = std::max(0, columns - int(row.shown.size()) - (row.more ? 1 : 0));
        rows.push_back(std::move(row));
    }
    return rows;
}

} // namespace tarnovelle
