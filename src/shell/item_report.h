#pragma once

namespace tarnovelle {

// For end-to-end tests only: with TARNOVELLE_ITEM_REPORT set, the signal SIGUSR1 makes the
// program print where its named items are drawn, so a test clicks an element where the window
// shows it instead of at a guessed point. Each item with an objectName that is drawn (visible,
// not faded out, not clipped away) and takes clicks (not inside a page stack busy moving its
// pages) gives one line
//     item <objectName> <x> <y> <width> <height>
// in window coordinates (the part left inside its clipping parents and the window), in the
// order the window stacks them, the topmost last; "item report done" ends the report. Nothing
// when the variable is not set.
void installItemReport();

} // namespace tarnovelle
