#include "catalog/category.h"

#include <algorithm>

namespace tarnovelle {

using namespace recordmap;

RecordMap categoryToJson(const Category &category)
{
    RecordMap map = RecordMap::object();
    map["list_id"] = text(category.list_id);
    map["category_id"] = category.category_id;
    map["position"] = category.position;
    map["category_name"] = text(category.category_name);
    map["counter"] = category.counter;
    map["hidden"] = flagValue(category.hidden);
    map["child"] = flagValue(category.child);
    return map;
}

RecordMap categoryToStoreRow(const Category &category)
{
    RecordMap map = categoryToJson(category);
    map.erase("counter");
    return map;
}

Category categoryFromRow(const RecordMap &row)
{
    requireObject(row, "category row");
    Category category;
    category.list_id = requireText(row, "list_id");
    category.category_id = requireInt(row, "category_id");
    category.position = requireInt(row, "position");
    category.category_name = requireText(row, "category_name");
    category.counter = intOr(row, "counter", 0);
    category.hidden = flag(row, "hidden");
    category.child = flag(row, "child");
    return category;
}

CategoryList sortVisibleCategories(const CategoryList &categories, const QString &sortName)
{
    CategoryList pseudo;
    CategoryList real;
    for (const CategoryPtr &category : categories) {
        if (category->hidden)
            continue;
        (isPseudoCategory(*category) ? pseudo : real).push_back(category);
    }
    if (sortName == QLatin1String("Title")) {
        std::stable_sort(real.begin(), real.end(), [](const CategoryPtr &a, const CategoryPtr &b) {
            return QString::compare(a->category_name, b->category_name, Qt::CaseSensitive) < 0;
        });
    }
    pseudo.insert(pseudo.end(), real.begin(), real.end());
    return pseudo;
}

CategoryPtr categoryWithId(const CategoryList &categories, qint64 id)
{
    for (const CategoryPtr &category : categories)
        if (category && category->category_id == id)
            return category;
    return nullptr;
}

std::optional<std::size_t> categoryPosition(const CategoryList &categories, const CategoryPtr &category)
{
    const auto at = std::find(categories.begin(), categories.end(), category);
    if (at == categories.end())
        return std::nullopt;
    return std::size_t(at - categories.begin());
}

CategoryPtr dropHiddenCategories(CategoryList &shown, std::optional<std::size_t> position, CategoryPtr selected)
{
    std::erase_if(shown, [](const CategoryPtr &c) { return !c || c->hidden; });
    if (position && *position < shown.size())
        return shown[*position];
    return selected;
}

} // namespace tarnovelle
