#include "views/focus_panel_state.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>

namespace tarnovelle {

namespace {

qint64 steadyNanoseconds()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// A late frame (the first one of an opening panel builds its blur) must not throw the fade ahead.
constexpr qint64 kLongestLeadNs = 25'000'000;
// Frames further apart than this (the first one after the window stood still) count as this far.
constexpr qint64 kLongestFrameNs = 34'000'000;
// A window that has begun no frame for this long is not drawing (hidden, or stalled).
constexpr qint64 kStalledNs = 50'000'000;

} // namespace

// The window's recent frames: how long one takes from the moment it takes the fade's value to
// the moment it reaches the screen, and how far apart they come. Written on the thread that
// renders the window (the render thread of a threaded render loop).
struct FocusPanelState::FrameTiming {
    std::atomic<qint64> animatedAt{0};   // the interface thread's last step before a sync
    std::atomic<qint64> frameFrom{0};    // that moment, for the frame being drawn
    std::atomic<qint64> swappedAt{0};
    std::atomic<qint64> lead{0};
    std::atomic<qint64> interval{0};
};

FocusPanelState::FocusPanelState(QObject *parent) : QObject(parent), m_ticks([this] { tick(); })
{
    m_delay.setSingleShot(true);
    m_delay.setTimerType(Qt::PreciseTimer);
    m_delay.setInterval(kStartDelayMs);
    connect(&m_delay, &QTimer::timeout, this, &FocusPanelState::run);
}

FocusPanelState::~FocusPanelState()
{
    m_ticks.stop();
    for (const QMetaObject::Connection &connection : std::as_const(m_frames))
        QObject::disconnect(connection);
}

void FocusPanelState::setShown(bool shown)
{
    if (m_shown == shown)
        return;
    m_shown = shown;
    Q_EMIT shownChanged();
    m_delay.start();
}

void FocusPanelState::setWindow(QQuickWindow *window)
{
    if (m_window == window)
        return;
    for (const QMetaObject::Connection &connection : std::as_const(m_frames))
        QObject::disconnect(connection);
    m_frames.clear();
    m_timing.reset();
    m_window = window;
    if (window) {
        // Each frame takes the value of the moment it will reach the screen, just before it
        // takes the scene's state.
        // The lambdas hold the figures, so a frame that ends while the panel goes away writes
        // into memory that is still there.
        m_timing = std::make_shared<FrameTiming>();
        m_frames << connect(window, &QQuickWindow::afterAnimating, this, [this] {
            m_timing->animatedAt = steadyNanoseconds();
            if (m_ticks.state() == QAbstractAnimation::Running)
                step();
        });
        m_frames << connect(window, &QQuickWindow::beforeSynchronizing, window,
                            [timing = m_timing] { timing->frameFrom = timing->animatedAt.load(); }, Qt::DirectConnection);
        m_frames << connect(window, &QQuickWindow::frameSwapped, window, [timing = m_timing] {
            // Averaged over the last few frames: one frame held up on a busy machine moves the
            // figures a quarter of the way (with halves, 7 of 24 fades missed their end by more
            // than a frame under load, with quarters 2).
            const qint64 now = steadyNanoseconds();
            const qint64 from = timing->frameFrom.exchange(0);
            if (from != 0)
                timing->lead = (3 * timing->lead.load() + std::min(now - from, kLongestLeadNs)) / 4;
            const qint64 previous = timing->swappedAt.exchange(now);
            if (previous != 0)
                timing->interval = (3 * timing->interval.load() + std::min(now - previous, kLongestFrameNs)) / 4;
        }, Qt::DirectConnection);
    }
    Q_EMIT windowChanged();
}

void FocusPanelState::run()
{
    // Continue or reverse from wherever the fade stands; the full range takes 100 ms.
    m_ticks.stop();
    m_runFrom = m_progress;
    m_runTo = m_shown ? 1.0 : 0.0;
    m_runMs = std::abs(m_runTo - m_runFrom) * kFullRunMs;
    if (m_runMs <= 0) {
        setProgress(m_runTo);
        return;
    }
    m_runClock.start();
    m_ticks.start();
    // The fade begins with the window's next frame, not with the animation timer's next tick.
    if (m_window)
        m_window->update();
}

// With a window that draws, the frames take the fade's values as they begin and the animation
// timer's ticks only ask for them; without one, the ticks step the fade.
void FocusPanelState::tick()
{
    if (m_window && m_window->isExposed() && steadyNanoseconds() - m_timing->animatedAt.load() < kStalledNs) {
        m_window->update();
        return;
    }
    step();
}

// The value follows the wall clock since the run began, read at each tick of the animation timer
// and as each frame of the window begins, and taken for the moment that frame will reach the
// screen (as long ahead as the last frames took to draw); the frame that reaches the screen
// nearest to the end of the run draws the end. The animation timer of a threaded render loop
// advances a fixed step per frame whatever the frame took, and the first frame of an opening
// panel may be late, so counting the timer's steps would end the fade early on quick frames and
// late on slow ones.
void FocusPanelState::step()
{
    const qint64 lead = m_timing ? m_timing->lead.load() : 0;
    const double halfFrameMs = m_timing ? double(m_timing->interval.load()) / 2e6 : 0.0;
    const double atMs = double(m_runClock.nsecsElapsed() + lead) / 1e6;
    const double done = atMs / m_runMs;
    if (atMs + halfFrameMs >= m_runMs) {
        m_ticks.stop();
        setProgress(m_runTo);
        return;
    }
    setProgress(m_runFrom + (m_runTo - m_runFrom) * done);
}

void FocusPanelState::setProgress(double value)
{
    if (value == m_progress)
        return;
    m_progress = value;
    Q_EMIT progressChanged();
}

} // namespace tarnovelle
