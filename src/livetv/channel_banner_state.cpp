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
    const View before = view();
    m_inputs = std::move(inputs);
    m_started = true;
    if (!m_inputs.programmes.empty()) {
        m_index = m_inputs.programmeIndex;
        m_programmeShown = hasProgramme();
        m_subscribed = true;
        runSlide(1);
    }
    announce(before);
}

void ChannelBannerState::update(Inputs inputs)
{
    const View before = view();
    const bool wasShown = m_inputs.shown;
    m_inputs = std::move(inputs);
    // A banner whose day was empty when it came stays out of view.
    if (m_started && m_subscribed) {
        if (m_inputs.shown && !wasShown) {
            m_index = m_inputs.programmeIndex;
            m_programmeShown = hasProgramme();
            runSlide(1);
        } else if (!m_inputs.shown && wasShown) {
            runSlide(0);
        }
    }
    announce(before);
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
    const View before = view();
    m_index = index;
    announce(before);
}

ChannelBannerState::View ChannelBannerState::view() const
{
    View v;
    v.shown = shown();
    v.programmeIndex = programmeIndex();
    v.programmeShown = programmeShown();
    v.programmeLineShown = programmeLineShown();
    v.previousArrowShown = previousArrowShown();
    v.nextArrowShown = nextArrowShown();
    v.channelName = channelName();
    v.channelLogo = channelLogo();
    v.programmeLine = programmeLine();
    v.catchupMark = catchupMark();
    v.description = description();
    v.progress = progress();
    v.fullScreen = fullScreen();
    v.windowFullScreen = windowFullScreen();
    v.volume = volume();
    return v;
}

void ChannelBannerState::announce(const View &before)
{
    const View now = view();
    if (now.shown != before.shown)
        Q_EMIT shownChanged();
    if (now.programmeIndex != before.programmeIndex)
        Q_EMIT programmeIndexChanged();
    if (now.programmeShown != before.programmeShown)
        Q_EMIT programmeShownChanged();
    if (now.programmeLineShown != before.programmeLineShown)
        Q_EMIT programmeLineShownChanged();
    if (now.previousArrowShown != before.previousArrowShown)
        Q_EMIT previousArrowShownChanged();
    if (now.nextArrowShown != before.nextArrowShown)
        Q_EMIT nextArrowShownChanged();
    if (now.channelName != before.channelName)
        Q_EMIT channelNameChanged();
    if (now.channelLogo != before.channelLogo)
        Q_EMIT channelLogoChanged();
    if (now.programmeLine != before.programmeLine)
        Q_EMIT programmeLineChanged();
    if (now.catchupMark != before.catchupMark)
        Q_EMIT catchupMarkChanged();
    if (now.description != before.description)
        Q_EMIT descriptionChanged();
    if (now.progress != before.progress)
        Q_EMIT progressChanged();
    if (now.fullScreen != before.fullScreen)
        Q_EMIT fullScreenChanged();
    if (now.windowFullScreen != before.windowFullScreen)
        Q_EMIT windowFullScreenChanged();
    if (now.volume != before.volume)
        Q_EMIT volumeChanged();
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
    const View before = view();
    m_index += delta > 0 ? 1 : -1;
    m_index = std::clamp(m_index, -1, int(m_inputs.programmes.size()));
    qCInfo(lcLiveTv) << "channel banner: programme" << m_index;
    announce(before);
}

void ChannelBannerState::tapBackArrow()
{
    Q_EMIT fullScreenRequested(false, false);
}

void ChannelBannerState::tapWindowButton()
{
    Q_EMIT fullScreenRequested(false, false);
}

void ChannelBannerState::tapFullScreenButton()
{
    if (!m_inputs.windowFullScreen)
        Q_EMIT fullScreenRequested(true, true);
    else
        Q_EMIT fullScreenRequested(!m_inputs.fullScreen, true);
}

void ChannelBannerState::tapOptions()
{
    Q_EMIT menuRequested();
}

void ChannelBannerState::chooseVolume(double volume)
{
    Q_EMIT volumeChosen(volume);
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
