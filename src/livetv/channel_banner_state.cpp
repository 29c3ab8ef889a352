/*
 * Turns the live session and the chosen channel's day of programmes into the values a banner
 * shows, and slides the banner in and out. start(), update() and end() drive it: take() stores the
 * new input, runSlide() animates m_run between 0 (out) and 1 (in), and slide() bends that through
 * the easing curve. State changes end in m_publisher.publish(), which signals the properties that
 * moved, while the slide has its own signal. Taps change nothing here; they go out as requests.
 */
#include "livetv/channel_banner_state.h"

#include "catalog/epg_timeline.h"
#include "catalog/programme_time.h"
#include "livetv/logging.h"

#include <QPointF>

#include <cmath>

namespace tarnovelle {

ChannelBannerState::ChannelBannerState(const LiveSession &session, QObject *parent)
    : QObject(parent), m_session(session)
{
    for (auto changed : {&LiveSession::fullScreenChanged, &LiveSession::windowFullScreenChanged, &LiveSession::volumeChanged})
        connect(&session, changed, this, [this] { m_publisher.publish(); });
    // Ease-in: slow at first, then quick into place (and, backwards, quick out of view).
    m_curve.addCubicBezierSegment(QPointF(0.42, 0.0), QPointF(1.0, 1.0), QPointF(1.0, 1.0));
    // The animation stays linear because slide() applies the curve; easing here too would bend the
    // movement twice and spoil the proportional durations in runSlide().
    m_animation.setEasingCurve(QEasingCurve::Linear);
    connect(&m_animation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { setRun(value.toDouble()); });
    // Taken last, as the baseline against which the first publish() compares.
    m_publisher.remember();
}

ChannelBannerState::~ChannelBannerState()
{
    m_animation.stop();
}

std::optional<bool> ChannelBannerState::take(bool shown, ChannelPtr channel, EpgProgrammeList day)
{
    // The channel and day are replaced even when visibility is unchanged; the result has a value
    // only when it flipped.
    const bool wasShown = std::exchange(m_shown, shown);
    m_channel = std::move(channel);
    m_day = std::move(day);
    if (shown == wasShown)
        return std::nullopt;
    return shown;
}

void ChannelBannerState::start(bool shown, int programmeIndex, ChannelPtr channel, EpgProgrammeList day)
{
    take(shown, std::move(channel), std::move(day));
    m_started = true;
    // With an empty day m_subscribed is not set here, and update() and followAnnouncement() do
    // nothing to the slide or index without it.
    if (!m_day.empty()) {
        m_index = programmeIndex;
        m_programmeShown = hasProgramme();
        m_subscribed = true;
        runSlide(1);
    }
    m_publisher.publish();
}

void ChannelBannerState::update(bool shown, int programmeIndex, ChannelPtr channel, EpgProgrammeList day)
{
    const std::optional<bool> turned = take(shown, std::move(channel), std::move(day));
    // A banner whose day was empty when it came stays out of view.
    if (m_started && m_subscribed && turned) {
        // The given index counts only when the banner turns visible, so a data refresh while it is
        // up keeps the programme the viewer stepped to.
        if (*turned) {
            m_index = programmeIndex;
            m_programmeShown = hasProgramme();
            runSlide(1);
        } else {
            runSlide(0);
        }
    }
    m_publisher.publish();
}

void ChannelBannerState::end()
{
    // Stopped before the jump to 0, or a later tick would move the panel again.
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
    m_publisher.publish();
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
    // The time shrinks with the distance: turning back at 0.25 towards 0 takes a quarter of
    // slideMs. The minimum of 1 keeps a tiny distance from rounding to no duration.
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
    // Only the sign of delta counts, so 5 moves one programme. The index may rest one place
    // outside either end: with three programmes it runs from -1 to 3.
    m_index += delta > 0 ? 1 : -1;
    m_index = std::clamp(m_index, -1, int(m_day.size()));
    qCInfo(lcLiveTv) << "channel banner: programme" << m_index;
    m_publisher.publish();
    Q_EMIT programmeStepped();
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
    // A window not yet full screen gets (true, true); otherwise the first value flips and the
    // second stays true, so fullScreen() being true gives (false, true).
    if (!windowFullScreen())
        Q_EMIT fullScreenRequested(true, true);
    else
        Q_EMIT fullScreenRequested(!fullScreen(), true);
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
    // hasProgramme() is asked first because m_index can be -1 or the size of the day. The pointer
    // leads into m_day, so it must not be kept once take() replaces the list.
    return hasProgramme() ? &m_day[size_t(m_index)] : nullptr;
}

QString ChannelBannerState::channelName() const
{
    return m_channel ? m_channel->name : QString();
}

QString ChannelBannerState::channelLogo() const
{
    return m_channel ? m_channel->stream_icon.value_or(QString()) : QString();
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
    return p && m_channel && isCatchupAvailable(*p, m_channel->tv_archive_duration);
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
