/*
 * Converts categories to and from record maps and works on the lists that screens show. One field
 * list serves both writing and reading, so the two directions use the same keys. The list
 * functions pass shared pointers along and never copy a Category.
 */
#include "catalog/category.h"

#include "catalog/map_fields.h"

#include <algorithm>

namespace tarnovelle {

using namespace recordmap;

namespace {

// C is const when writing and mutable when reading, which is why it is a template parameter.
template <class Fields, class C>
void categoryFields(Fields &f, C &category)
{
    f("list_id", category.list_id);
    f("category_id", category.category_id);
    f("position", category.position);
    f("category_name", category.category_name);
    // The default lets a row from categoryToStoreRow, which has no counter, be read back.
    f("counter", category.counter, qint64(0));
    f("hidden", category.hidden);
    f("child", category.child);
}

} // namespace

RecordMap categoryToJson(const Category &category)
{
    MapWriter writer;
    categoryFields(writer, category);
    return std::move(writer.map);
}

RecordMap categoryToStoreRow(const Category &category)
{
    RecordMap map = categoryToJson(category);
    map.erase("counter");
    return map;
}

Category categoryFromRow(const RecordMap &row)
{
    MapReader reader(row, "category row");
    Category category;
    categoryFields(reader, category);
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
        // Stable, so categories with equal names keep their given order. Capitals sort before
        // small letters: "Zoo" comes before "apple".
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
    // Compares pointers, not ids: another record with the same category_id is not found.
    const auto at = std::find(categories.begin(), categories.end(), category);
    if (at == categories.end())
        return std::nullopt;
    return std::size_t(at - categories.begin());
}

CategoryPtr dropHiddenCategories(CategoryList &shown, std::optional<std::size_t> position, CategoryPtr selected)
{
    // Changes the caller's list, and drops null entries too. With B hidden at position 1 of A, B,
    // C, C moves to 1 and is answered; with C hidden at 2, only two remain and `selected` is
    // answered.
    std::erase_if(shown, [](const CategoryPtr &c) { return !c || c->hidden; });
    if (position && *position < shown.size())
        return shown[*position];
    return selected;
}

} // namespace tarnovelle
