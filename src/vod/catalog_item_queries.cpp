/*
 * Lets callers ask for movies or series through one function and get one list type back, whichever
 * of the two store queries answered.
 */
#include "vod/catalog_item_queries.h"

namespace tarnovelle {

namespace {

template<typename T>
std::vector<CatalogItemPtr> asItems(std::vector<std::shared_ptr<T>> rows)
{
    // Moving the shared pointers converts them to the common type without touching their reference
    // counts; the row order stays.
    return std::vector<CatalogItemPtr>(std::make_move_iterator(rows.begin()), std::make_move_iterator(rows.end()));
}

} // namespace

QCoro::Task<std::vector<CatalogItemPtr>> queryCatalogItems(CatalogStore &store, PlaylistPtr playlist, bool series,
                                                           PlaylistQuery query)
{
    if (series) {
        auto querying = queryPlaylistSeries(store, std::move(playlist), std::move(query));
        co_return asItems(co_await std::move(querying));
    }
    auto querying = queryPlaylistMovies(store, std::move(playlist), std::move(query));
    co_return asItems(co_await std::move(querying));
}

} // namespace tarnovelle
