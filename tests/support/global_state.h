#pragma once

#include <functional>

namespace testsupport {

// Puts the process-wide state back as a fresh program has it: the app hooks unbound, default
// settings, and whatever the areas above the catalogue added
// (overlays closed, theme defaults, key classifier). test_main calls it around every test class; a test that touches
// this state calls it from its init(), so that one test function cannot leak into the next,
// not even when a failed check returned before the test put things back.
void resetGlobalState();

// Areas above the catalogue add the reset of their own singletons (see views_state_reset.h).
int addGlobalStateReset(std::function<void()> reset);

} // namespace testsupport
