/*
 * Unbinds the two app hooks, restores default settings, then runs the added area resets in the
 * order they were added.
 */
#include "support/global_state.h"

#include "catalog/settings.h"
#include "core/app_hooks.h"

#include <vector>

namespace testsupport {

namespace {

std::vector<std::function<void()>> &areaResets()
{
    // Built on first use, so a reset can be added even during static initialisation.
    static std::vector<std::function<void()>> resets;
    return resets;
}

} // namespace

int addGlobalStateReset(std::function<void()> reset)
{
    areaResets().push_back(std::move(reset));
    return int(areaResets().size());
}

void resetGlobalState()
{
    using namespace tarnovelle;
    showLoadingHook() = nullptr;
    showMessageHook() = nullptr;
    globalSettings() = Settings{};
    for (const std::function<void()> &reset : areaResets())
        reset();
}

} // namespace testsupport
