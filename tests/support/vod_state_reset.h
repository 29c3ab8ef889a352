#pragma once

// The movie and series screens' part of testsupport::resetGlobalState(), for the vod test
// program: test_main includes it there.

#include "support/player_seams.h"

#include "shell/navigator.h"
#include "vod/catalog_browse_screen_state.h"
#include "vod/metadata_client.h"

namespace testsupport::detail {

inline void resetVodState()
{
    tarnovelle::browseColumns() = tarnovelle::BrowseColumns{};
    tarnovelle::metadataGenreList().reset();
    tarnovelle::metadataFetchTimeouts() = tarnovelle::FetchTimeouts{};
}

inline const int vodStateReset = addGlobalStateReset(&resetVodState);

} // namespace testsupport::detail
