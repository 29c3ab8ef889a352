#pragma once

#include "catalog/record_map.h"

#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace tarnovelle {

// Ids of the categories that no panel sends and that are never stored.
constexpr qint64 kAllCategoryId = -1;
constexpr qint64 kFavouritesCategoryId = -2;
constexpr qint64 kContinueWatchingCategoryId = -3;

// A category of one content type. Lists hold shared pointers: a screen that changes the
// counter of the Favorites category, or hides a category, changes the one record that the
// playlist's cached list and every other screen hold.
struct Category {
    QString list_id;
    qint64 category_id = 0;
    qint64 position = 0;          // order of display
    QString category_name;
    qint64 counter = 0;           // number of items; not stored
    bool hidden = false;          // hidden by the viewer
    bool child = false;           // never set from a download
};

using CategoryPtr = std::shared_ptr<Category>;
using CategoryList = std::vector<CategoryPtr>;

RecordMap categoryToJson(const Category &category);
// The row of a category table: the map without `counter`.
RecordMap categoryToStoreRow(const Category &category);
// Throws RecordReadError when `list_id`, `category_name`, `category_id` or `position` is
// missing or of another kind; `counter` is 0 when missing.
Category categoryFromRow(const RecordMap &row);

inline bool isPseudoCategory(const Category &category) { return category.category_id < 0; }
inline bool keepCategoryInList(const Category &category)
{
    return category.category_id < 0 || category.counter > 0;
}

// The pseudo-categories that are not hidden, in their order, then the real ones that are not
// hidden: in their order, or by name in plain code-unit order when the sort name is "Title".
CategoryList sortVisibleCategories(const CategoryList &categories, const QString &sortName);

// The category with that id in the list, or none.
CategoryPtr categoryWithId(const CategoryList &categories, qint64 id);
// Where the category stands in the list (the same record), or none.
std::optional<std::size_t> categoryPosition(const CategoryList &categories, const CategoryPtr &category);
// After the viewer hid a category of a shown list: drops the hidden categories and answers the
// one to select, the category now at `position` (where the hidden one stood), else `selected`
// (the last category of a list stays selected, though hidden).
CategoryPtr dropHiddenCategories(CategoryList &shown, std::optional<std::size_t> position, CategoryPtr selected);

} // namespace tarnovelle
