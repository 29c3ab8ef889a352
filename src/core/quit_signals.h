#pragma once
// The signals by which a session, a terminal or a service manager ends a program (SIGTERM,
// SIGINT, SIGHUP), turned into an ordinary quit on the interface thread, so that the program
// ends as when its window is closed: the viewer's place saved, the store closed.

#include <functional>

namespace tarnovelle {

// From now on each of those signals runs `quit` on the thread of the event loop, once per
// signal. A handler may only write to a pipe, so the signal reaches the loop through a socket
// pair that the loop watches. A signal that was ignored when the program started (nohup's
// SIGHUP) is left ignored. Call once, after the application object exists.
void quitOnSignals(std::function<void(int signal)> quit);

} // namespace tarnovelle
