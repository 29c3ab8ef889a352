/*
 * Supplies the non-template steps behind sortCatalogItems, which first keeps items with
 * itemInCategory and then has sortItemOrder arrange their indexes, with naturalCompare deciding
 * titles. The records themselves are neither moved nor changed; the caller reverses the sorted
 * indexes for a descending list and turns them back into shared pointers.
 */
#include "catalog/catalog_list.h"

namespace tarnovelle {

namespace {

bool isDigit(QChar c) { return c.unicode() >= '0' && c.unicode() <= '9'; }

int sign(qsizetype v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }

} // namespace

int naturalCompare(const QString &a, const QString &b)
{
    const qsizetype lenA = a.size();
    const qsizetype lenB = b.size();
    const qsizetype shorter = std::min(lenA, lenB);
    for (qsizetype i = 0; i < shorter; ++i) {
        const QChar ca = a.at(i);
        const QChar cb = b.at(i);
        if (ca == cb)
            continue;
        const bool digitA = isDigit(ca);
        const bool digitB = isDigit(cb);
        if (digitA && digitB) {
            // Both texts are equal up to i, so the digit runs start at the same place.
            qsizetype start = i;
            // Back up over shared digits so that whole numbers are compared: 10 and 12 first
            // differ at the second digit, but their runs begin at the 1.
            while (start > 0 && isDigit(a.at(start - 1)))
                --start;
            qsizetype endA = i;
            while (endA < lenA && isDigit(a.at(endA)))
                ++endA;
            qsizetype endB = i;
            while (endB < lenB && isDigit(b.at(endB)))
                ++endB;
            // An all-zero run is left with no significant digits, so 0 sorts before 1.
            qsizetype sigA = start;
            while (sigA < endA && a.at(sigA) == u'0')
                ++sigA;
            qsizetype sigB = start;
            while (sigB < endB && b.at(sigB) == u'0')
                ++sigB;
            const qsizetype digitsA = endA - sigA;
            const qsizetype digitsB = endB - sigB;
            // Without leading zeros, more digits mean a larger value: 9 has one and 10 has two, so
            // 9 comes first. Nothing is converted to an integer, so long runs cannot overflow.
            if (digitsA != digitsB)
                return sign(digitsA - digitsB);
            for (qsizetype k = 0; k < digitsA; ++k) {
                const ushort da = a.at(sigA + k).unicode();
                const ushort db = b.at(sigB + k).unicode();
                if (da != db)
                    return da < db ? -1 : 1;
            }
            // Same value: the run with more leading zeros sorts after.
            return sign((sigA - start) - (sigB - start));
        }
        // One number goes on where the other has ended. For "10" against "1a" the longer run sorts
        // after, although '0' has a lower code than 'a'.
        const bool continuesRun = i > 0 && isDigit(a.at(i - 1));
        if (digitA && continuesRun)
            return 1;
        if (digitB && continuesRun)
            return -1;
        return ca.unicode() < cb.unicode() ? -1 : 1;
    }
    return sign(lenA - lenB);
}

namespace detail {

bool itemInCategory(const CatalogItem &item, qint64 categoryId)
{
    switch (categoryId) {
    case kContinueWatchingCategoryId: return item.continueToWatch > 0;
    case kFavouritesCategoryId: return item.favorite;
    case kAllCategoryId: return true;
    default: return item.category_id == categoryId;
    }
}

void sortItemOrder(const std::vector<const CatalogItem *> &items, std::vector<std::size_t> &order,
                   const QString &sortName)
{
    // A missing time counts as 0. Ties keep their incoming order, but a descending caller reverses
    // the ties too.
    if (sortName == QLatin1String("Added time")) {
        std::stable_sort(order.begin(), order.end(), [&](std::size_t x, std::size_t y) {
            return items[x]->added.value_or(0) < items[y]->added.value_or(0);
        });
    } else if (sortName == QLatin1String("Rating")) {
        std::stable_sort(order.begin(), order.end(),
                         [&](std::size_t x, std::size_t y) { return items[x]->rating < items[y]->rating; });
    } else if (sortName == QLatin1String("Title")) {
        // Lower-case each name once rather than in every comparison.
        std::vector<QString> keys;
        keys.reserve(items.size());
        for (const CatalogItem *item : items)
            keys.push_back(item->name.toLower());
        // x and y index keys as well as items, so keys must stay in the order of items.
        std::stable_sort(order.begin(), order.end(), [&](std::size_t x, std::size_t y) {
            return naturalCompare(keys[x], keys[y]) < 0;
        });
    }
}

} // namespace detail

} // namespace tarnovelle
