#pragma once

#include <QString>

#include <optional>

namespace tarnovelle {

// Creates and initialises one libmpv player and disposes of it again: tells whether the
// playback library works here. An error text when it does not.
std::optional<QString> probePlaybackLibrary();

} // namespace tarnovelle
