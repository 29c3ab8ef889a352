#pragma once

#include "catalog/catalog_item.h"
#include "catalog/category.h"

#include <QAbstractListModel>
#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <vector>

namespace tarnovelle {

// The key by which QML names one item record: its address. Cards compare it with the card
// focus stream's key, which is how they tell "the very object" apart from an equal copy.
double catalogItemKey(const CatalogItem *item);

// Poster cards of one list of items: the whole grid of a category, or the shown cards of one
// row of the All view. The records are shared with the page; a refresh of one item repaints
// only its card.
class CatalogItemsModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by a browse screen")
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Role { KeyRole = Qt::UserRole + 1, NameRole, IconRole, ProgressRole, FavouriteRole };

    using QAbstractListModel::QAbstractListModel;
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void setItems(std::vector<CatalogItemPtr> items);
    const std::vector<CatalogItemPtr> &items() const { return m_items; }
    int count() const { return int(m_items.size()); }
    // The item's favourite flag or progress changed: repaints its card only.
    void refreshItem(const CatalogItem *item);

Q_SIGNALS:
    void countChanged();

private:
    std::vector<CatalogItemPtr> m_items;
};

// One category row of the All view: its category, the cards it shows (at most columns - 1),
// whether the More card closes it, and the empty slots after them.
struct CategoryRowContent {
    CategoryPtr category;
    std::vector<CatalogItemPtr> shown;
    bool more = false;
    int emptySlots = 0;
    // Cards and the More card: the positions a key can reach in the row.
    int slotCount() const { return int(shown.size()) + (more ? 1 : 0); }
};

// The rows of the All view. Each row's cards are a model of their own, made when a row's
// view first asks for it, so 1,500 categories cost only the rows in view.
class CategoryRowsModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by a browse screen")
public:
    enum Role { NameRole = Qt::UserRole + 1, CategoryIdRole, MoreRole, EmptySlotsRole, CardsRole };

    using QAbstractListModel::QAbstractListModel;
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void setRows(std::vector<CategoryRowContent> rows);
    const std::vector<CategoryRowContent> &rows() const { return m_rows; }
    void refreshItem(const CatalogItem *item);

private:
    std::vector<CategoryRowContent> m_rows;
    mutable std::vector<std::unique_ptr<CatalogItemsModel>> m_cardModels;
};

// The rows of the All view from the page's items: for each row category the items that belong
// to it in the page's order, the first `columns` - 1 of them shown, then the More card when
// there are at least `columns`.
std::vector<CategoryRowContent> buildCategoryRows(const CategoryList &rowCategories,
                                                  const std::vector<CatalogItemPtr> &items, int columns);

// The items of one category (pseudo-categories included) in the order they stand.
std::vector<CatalogItemPtr> itemsOfCategory(const std::vector<CatalogItemPtr> &items, qint64 categoryId);

// Which card has the keyboard focus: an item's card, a row's More card, or none. Every card
// listens and repaints only when its own focus changes.
class CardFocusStream : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by a browse screen")
public:
    using QObject::QObject;
    void focusItem(const CatalogItem *item) { Q_EMIT cardFocused(catalogItemKey(item), false, 0); }
    void focusMoreCard(qint64 categoryId) { Q_EMIT cardFocused(0, true, double(categoryId)); }
    void focusNone() { Q_EMIT cardFocused(0, false, 0); }

Q_SIGNALS:
    // itemKey is 0 for no item; categoryId counts only when moreCard is set.
    void cardFocused(double itemKey, bool moreCard, double categoryId);
};

} // namespace tarnovelle
