#pragma once

// The player's process-wide seams in tests: the factories that make the media players of the
// video views and the wake locks. Their part of testsupport::resetGlobalState() puts the
// program's own factories back (test_main includes this header for the programs that link the
// player, and runs the reset around every test class), so a test sets a seam in its
// initTestCase() or init() and leaves it there, or replaces it for a while with ReplacedSeam.
// Header only: tests that link the player use it.

#include "support/shell_state_reset.h"

#include "player/media_player.h"
#include "player/mpv_player.h"
#include "player/wake_lock.h"

#include <utility>

namespace testsupport {

// Replaces a process-wide seam while it lives, then puts back what was there.
template <class Seam>
class ReplacedSeam {
public:
    ReplacedSeam(Seam &seam, Seam replacement) : m_seam(seam), m_previous(std::exchange(seam, std::move(replacement))) {}
    ~ReplacedSeam() { m_seam = std::move(m_previous); }
    ReplacedSeam(const ReplacedSeam &) = delete;
    ReplacedSeam &operator=(const ReplacedSeam &) = delete;

private:
    Seam &m_seam;
    Seam m_previous;
};

// Real libmpv players with these outputs: "null" for none, "libmpv" for the video to be drawn
// into the view.
inline tarnovelle::MediaPlayerFactory mpvPlayers(const QString &video, const QString &audio = QStringLiteral("null"))
{
    return [video, audio] { return std::make_unique<tarnovelle::MpvPlayer>(tarnovelle::MpvOutputs{video, audio}); };
}

namespace detail {

inline void resetPlayerState()
{
    // The program's own factories, read at the first reset, before any test has replaced them.
    static const tarnovelle::MediaPlayerFactory programPlayers = tarnovelle::mediaPlayerFactory();
    static const tarnovelle::WakeLockFactory programWakeLocks = tarnovelle::wakeLockFactory();
    tarnovelle::mediaPlayerFactory() = programPlayers;
    tarnovelle::wakeLockFactory() = programWakeLocks;
    // The process-wide wake lock a replaced factory made goes with it.
    tarnovelle::resetScreenWakeLock();
}

inline const int playerStateReset = addGlobalStateReset(&resetPlayerState);

} // namespace detail

} // namespace testsupport
