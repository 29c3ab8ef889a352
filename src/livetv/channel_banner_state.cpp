#include "livetv/channel_banner_state.h"

#include "catalog/epg_timeline.h"
#include "catalog/programme_time.h"
#include "livetv/logging.h"

#include <QPointF>

#include <cmath>

namespace tarnovelle {

ChannelBannerState::ChannelBannerState(QObject *parent) : QObject(parent)
{
    // Ease-in: slow at first, then quick into place (and, backwards, quick out of view).
    m_curve.addCubicBezierSegment(QPointF(0.42, 0.0), QPointF(1.0, 1.0), QPointF(1.0, 1.0));
    m_animation.setEasingCurve(QEasingCurve::Linear);
    connect(&m_animation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { setRun(value.toDouble()); });
}

ChannelBannerState::~ChannelBannerState()
{
    m_animation.stop();
}

void ChannelBannerState::start(Inputs inputs)
{
    m_inputs = std::move(inputs);
    m_started = true;
    if (m_inputs.programmes.empty()) {
        Q_EMIT changed();
        return;
    }
    m_index = m_inputs.programmeIndex;
    m_programmeShown = hasProgramme();
    m_subscribed = true;
    Q_EMIT changed();
    runSlide(1);
}

void ChannelBannerState::update(Inputs inputs)
{
    if (!m_started || !m_subscribed) {
        // A banner whose day was empty when it came stays out of view.
        m_inputs = std::move(inputs);
        Q_EMIT changed();
        return;
    }
    const bool wasShown = m_inputs.shown;
    m_inputs = std::move(inputs);
    if (m_inputs.shown && !wasShown) {
        m_index = m_inputs.programmeIndex;
        m_programmeShown = hasProgramme();
        runSlide(1);
    } else if (!m_inputs.shown && wasShown) {
        runSlide(0);
    }
    Q_EMIT changed();
}

void ChannelBannerState::end()
{
    m_animation.stop();
    m_started = false;
    m_subscribed = false;
    setRun(0);
}

void ChannelBannerState::followAnnouncement(int index)
{
    if (!m_subscribed || index == m_index)
        return;
    m_index = index;
    Q_EMIT changed();
}

void ChannelBannerState::runSlide(double target)
{
    // One slide at a time: a new direction starts from where the panel is, at the same speed.
    m_animation.stop();
    const double distance = std::abs(target - m_run);
    if (distance <= 0) {
        setRun(target);
        return;
    }
    qCInfo(lcLiveTv) << (target > m_run ? "channel banner: sliding in" : "channel banner: sliding out");
    m_animation.setStartValue(m_run);
    m_animation.setEndValue(target);
    m_animation.setDuration(std::max(1, int(std::lround(slideMs * distance))));
    m_animation.start();
}

void ChannelBannerState::setRun(double run)
{
    if (run == m_run)
        return;
    m_run = run;
    Q_EMIT slideChanged();
}

double ChannelBannerState::slide() const
{
    return m_curve.valueForProgress(std::clamp(m_run, 0.0, 1.0));
}

void ChannelBannerState::stepProgramme(int delta)
{
    m_index += delta > 0 ? 1 : -1;
    m_index = std::clamp(m_index, -1, int(m_inputs.programmes.size()));
    Q_EMIT changed();
}

void ChannelBannerState::tapBackArrow()
{
    if (switchFullScreen)
        switchFullScreen(false, false);
}

void ChannelBannerState::tapWindowButton()
{
    if (switchFullScreen)
        switchFullScreen(false, false);
}

void ChannelBannerState::tapFullScreenButton()
{
    if (!switchFullScreen)
        return;
    if (!m_inputs.windowFullScreen)
        switchFullScreen(true, true);
    else
        switchFullScreen(!m_inputs.fullScreen, true);
}

void ChannelBannerState::tapOptions()
{
    if (openMenu)
        openMenu();
}

void ChannelBannerState::chooseVolume(double volume)
{
    if (setVolume)
        setVolume(volume);
}

const EpgProgramme *ChannelBannerState::programme() const
{
    return hasProgramme() ? &m_inputs.programmes[size_t(m_index)] : nullptr;
}

QString ChannelBannerState::channelName() const
{
    return m_inputs.channel ? m_inputs.channel->name : QString();
}

QString ChannelBannerState::channelLogo() const
{
    return m_inputs.channel ? m_inputs.channel->stream_icon.value_or(QString()) : QString();
}

QString ChannelBannerState::programmeLine() const
{
    const EpgProgramme *p = programmeLineShown() ? programme() : nullptr;
    if (!p)
        return {};
    return formatProgrammeStart(*p) + QStringLiteral(" - ") + formatProgrammeEnd(*p) + QStringLiteral("  ") + p->title;
}

bool ChannelBannerState::catchupMark() const
{
    const EpgProgramme *p = programmeLineShown() ? programme() : nullptr;
    return p && m_inputs.channel && isCatchupAvailable(*p, m_inputs.channel->tv_archive_duration);
}

QString ChannelBannerState::description() const
{
    const EpgProgramme *p = programmeLineShown() ? programme() : nullptr;
    return p ? p->description.value_or(QString()) : QString();
}

double ChannelBannerState::progress() const
{
    const EpgProgramme *p = programmeLineShown() ? programme() : nullptr;
    return p ? programmeProgress(*p) : 0.0;
}

} // namespace tarnovelle
