#pragma once

#include <cstdint>
#include <string>

namespace testsupport {

// Sizes of a generated panel catalogue.
struct PanelCatalogSize {
    int channels = 20000;
    int movies = 100000;
    int series = 20000;
    int categoriesPerType = 1500;
};

// Answers of a panel's player API in the panel's own JSON forms (get_live_streams,
// get_live_categories, get_vod_streams, ...), with realistic names, icons and addresses.
// The same seed gives the same text. Items are spread over the type's categories.
struct PanelCatalogGenerator {
    explicit PanelCatalogGenerator(PanelCatalogSize size = {}, std::uint64_t seed = 42) : size(size), seed(seed) {}

    std::string liveStreams() const;
    std::string liveCategories() const;
    std::string vodStreams() const;
    std::string vodCategories() const;
    std::string seriesList() const;
    std::string seriesCategories() const;

    PanelCatalogSize size;
    std::uint64_t seed;
};

} // namespace testsupport
