#include "views/focus_panel_state.h"

#include <cmath>

namespace tarnovelle {

FocusPanelState::FocusPanelState(QObject *parent) : QObject(parent)
{
    m_delay.setSingleShot(true);
    m_delay.setInterval(kStartDelayMs);
    connect(&m_delay, &QTimer::timeout, this, &FocusPanelState::run);
    m_animation.setEasingCurve(QEasingCurve::Linear);
    connect(&m_animation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { setProgress(value.toDouble()); });
}

void FocusPanelState::setShown(bool shown)
{
    if (m_shown == shown)
        return;
    m_shown = shown;
    Q_EMIT shownChanged();
    m_delay.start();
}

void FocusPanelState::run()
{
    // Continue or reverse from wherever the fade stands; the full range takes 100 ms.
    m_animation.stop();
    const double target = m_shown ? 1.0 : 0.0;
    const int duration = int(std::lround(std::abs(target - m_progress) * kFullRunMs));
    if (duration <= 0) {
        setProgress(target);
        return;
    }
    m_animation.setStartValue(m_progress);
    m_animation.setEndValue(target);
    m_animation.setDuration(duration);
    m_animation.start();
}

void FocusPanelState::setProgress(double value)
{
    if (value == m_progress)
        return;
    m_progress = value;
    Q_EMIT progressChanged();
}

} // namespace tarnovelle
