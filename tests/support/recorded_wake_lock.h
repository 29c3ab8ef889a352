#pragma once

#include "support/player_seams.h"

#include "player/wake_lock.h"

#include <QList>

#include <memory>

namespace testsupport {

// While it lives, the program's wake locks (the process-wide one that full screen and the
// pages switch included) record each switch in calls instead of reaching the desktop.
// Header only: tests that link the player use it.
struct RecordedWakeLock {
    struct Lock : tarnovelle::WakeLock {
        explicit Lock(QList<bool> &calls) : calls(calls) {}
        void setEnabled(bool enabled) override { calls.append(enabled); }
        QList<bool> &calls;
    };

    RecordedWakeLock() { tarnovelle::resetScreenWakeLock(); }
    ~RecordedWakeLock() { tarnovelle::resetScreenWakeLock(); }
    RecordedWakeLock(const RecordedWakeLock &) = delete;
    RecordedWakeLock &operator=(const RecordedWakeLock &) = delete;

    QList<bool> calls;

private:
    ReplacedSeam<tarnovelle::WakeLockFactory> m_locks{tarnovelle::wakeLockFactory(),
                                                      [this] { return std::make_unique<Lock>(calls); }};
};

} // namespace testsupport
