#pragma once

#include "catalog/catalog_item.h"
#include "catalog/playlist.h"
#include "catalog/store_queries.h"

#include <QCoroTask>

#include <vector>

namespace tarnovelle {

// The playlist's movies, or its series, as the store answers the query: one list type for the
// screens that show either.
QCoro::Task<std::vector<CatalogItemPtr>> queryCatalogItems(CatalogStore &store, PlaylistPtr playlist, bool series,
                                                           PlaylistQuery query);

} // namespace tarnovelle
