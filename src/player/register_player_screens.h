#pragma once

namespace tarnovelle {

class RootAppState;

// Registers the screens of this part of the program with the root's navigator.
void registerPlayerScreens(RootAppState &root);

} // namespace tarnovelle
