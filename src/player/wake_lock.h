#pragma once

#include <functional>
#include <memory>

namespace tarnovelle {

// Keeps the screen from blanking while enabled. Each instance holds its own inhibition, so the
// full-screen switch and a playing surface do not release each other's.
class WakeLock {
public:
    virtual ~WakeLock() = default;
    virtual void setEnabled(bool enabled) = 0;
};

// Makes the wake locks of the program; tests replace it with one that records the calls.
using WakeLockFactory = std::function<std::unique_ptr<WakeLock>()>;
WakeLockFactory &wakeLockFactory();

// The process-wide wake lock that full screen switches; made by the factory on first use.
WakeLock &screenWakeLock();
// Drops the process-wide wake lock so that the next use makes a new one (tests).
void resetScreenWakeLock();

} // namespace tarnovelle
