#pragma once

#include "catalog/catalog_item.h"
#include "catalog/category.h"

#include <QString>

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

namespace tarnovelle {

// One download of items of one kind. Items are shared records (see catalog_item.h).
template <class T>
struct CatalogList {
    std::vector<std::shared_ptr<T>> items;
    qint64 count = 0;   // the number of items as last set
};

using ChannelList = CatalogList<Channel>;
using MovieList = CatalogList<Movie>;
using SeriesList = CatalogList<Series>;

template <class T>
void setCatalogListItems(CatalogList<T> &list, std::vector<std::shared_ptr<T>> items)
{
    list.items = std::move(items);
    list.count = static_cast<qint64>(list.items.size());
}

template <class T>
qint64 catalogListLength(const CatalogList<T> &list)
{
    return list.count;
}

// Natural order of two titles, compared in UTF-16 code units: digit runs compare by value
// (Episode 9 before Episode 10); equal values with more leading zeros sort after. Negative,
// 0 or positive like QString::compare.
int naturalCompare(const QString &a, const QString &b);

// The optional arguments of sortCatalogItems; without `category` and `categoryId` the
// result is empty.
template <class T>
struct SortItemsOptions {
    bool descending = false;
    std::optional<std::vector<std::shared_ptr<T>>> items;   // replaces the list's items
    CategoryPtr category;
    std::optional<qint64> categoryId;                       // wins over `category`
    QString sortName = QStringLiteral("Default");
};

namespace detail {

// Whether a category id (pseudo or real) keeps the item.
bool itemInCategory(const CatalogItem &item, qint64 categoryId);

// Sorts indexes into `items` in place by the sort name; "Default" and unknown names keep the
// order. Shared by every kind so the template below stays thin.
void sortItemOrder(const std::vector<const CatalogItem *> &items, std::vector<std::size_t> &order,
                   const QString &sortName);

} // namespace detail

// Filters the list's items by a category (-1 all, -2 favourites, -3 progress above 0, else the
// item's own category id) and orders them by "Added time", "Rating" or "Title" (or keeps
// their order), reversed when descending. The list's own order is never changed.
template <class T>
std::vector<std::shared_ptr<T>> sortCatalogItems(CatalogList<T> &list, SortItemsOptions<T> options = {})
{
    if (options.items)
        list.items = std::move(*options.items);
    std::optional<qint64> categoryId = options.categoryId;
    if (!categoryId && options.category)
        categoryId = options.category->category_id;
    if (!categoryId)
        return {};

    std::vector<const CatalogItem *> kept;
    std::vector<std::size_t> keptIndex;
    for (std::size_t i = 0; i < list.items.size(); ++i) {
        if (detail::itemInCategory(*list.items[i], *categoryId)) {
            kept.push_back(list.items[i].get());
            keptIndex.push_back(i);
        }
    }
    std::vector<std::size_t> order(kept.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    detail::sortItemOrder(kept, order, options.sortName);
    if (options.descending)
        std::reverse(order.begin(), order.end());

    std::vector<std::shared_ptr<T>> result;
    result.reserve(order.size());
    for (std::size_t i : order)
        result.push_back(list.items[keptIndex[i]]);
    return result;
}

} // namespace tarnovelle
