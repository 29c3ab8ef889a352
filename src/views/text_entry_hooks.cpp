/*
 * Holds the process-wide callbacks between text fields and the page host; function-local statics
 * create them on first use, empty until filled.
 */
#include "views/text_entry_hooks.h"

namespace tarnovelle {

TextEntryHandlers &textEntryHandlers()
{
    static TextEntryHandlers handlers;
    return handlers;
}

std::function<void(bool force)> &reclaimOverlayHandlersHook()
{
    static std::function<void(bool)> hook;
    return hook;
}

void reclaimOverlayHandlers(bool force)
{
    if (auto &hook = reclaimOverlayHandlersHook())
        hook(force);
}

} // namespace tarnovelle
