#pragma once

#include "views/key_handler_set.h"

#include <functional>

namespace tarnovelle {

// The key set the live TV screen hands to its preview for full-screen playback: the eight key
// slots, whether the live overlay shows its controls, and the switch to a channel by its index
// in the channel list, which the screen fills.
struct FullScreenKeyHandlers {
    KeyHandlerSet keys;
    bool controlsShown = false;
    std::function<void(int index)> channelIndex;
};

} // namespace tarnovelle
