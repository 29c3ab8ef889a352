#pragma once

#include <functional>

namespace tarnovelle {

// How a text field tells the key navigation host of its page that the viewer is typing.
// The host of the page on top fills the switch; until one does, setting it does nothing.
struct TextEntryHandlers {
    std::function<void(bool typing)> setTextEntry;

    void setTyping(bool typing) const
    {
        if (setTextEntry)
            setTextEntry(typing);
    }
};

TextEntryHandlers &textEntryHandlers();

// Asks the page host to take the app-wide overlays' key handling back; force set by a text field
// on submit. Filled by the host; calling it unfilled does nothing.
void reclaimOverlayHandlers(bool force);
std::function<void(bool force)> &reclaimOverlayHandlersHook();

} // namespace tarnovelle
