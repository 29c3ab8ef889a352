/*
 * Turns one programme of one channel into the texts and button state of a details panel. show()
 * takes in both and works out once whether the archive still covers the programme; the getters
 * then build their lines from that state on each read. A missing value gives an empty text. Taps
 * change nothing here: they go out as signals for the owner to act on.
 */
#include "livetv/programme_details_state.h"

#include "catalog/epg_timeline.h"
#include "catalog/programme_time.h"

#include <QPointer>

namespace tarnovelle {

namespace {

bool hasText(const std::optional<QString> &text) { return text && !text->isEmpty(); }

} // namespace

ProgrammeDetailsState::ProgrammeDetailsState(QObject *parent) : QObject(parent) { m_publisher.remember(); }

void ProgrammeDetailsState::show(ChannelPtr channel, std::optional<EpgProgramme> programme, Button focusedButton)
{
    m_channel = std::move(channel);
    m_programme = std::move(programme);
    m_focusedButton = focusedButton;
    // Needs the channel too, as the archive's length is the channel's. The answer stays as it is
    // until the next show().
    m_canReplay = m_programme && m_channel && isCatchupAvailable(*m_programme, m_channel->tv_archive_duration);
    m_publisher.publish();
}

void ProgrammeDetailsState::setFocusedButton(Button button)
{
    if (button == m_focusedButton)
        return;
    m_focusedButton = button;
    m_publisher.publish();
}

void ProgrammeDetailsState::tapPlay()
{
    // A tap is dropped while the button is not shown, so no request goes out for a programme that
    // is neither running nor replayable.
    if (!visible() || !playButtonShown())
        return;
    // Playing may replace this panel's owner.
    QPointer<ProgrammeDetailsState> self(this);
    Q_EMIT playRequested();
    if (self)
        Q_EMIT closeRequested();
}

void ProgrammeDetailsState::tapClose()
{
    Q_EMIT closeRequested();
}

QString ProgrammeDetailsState::title() const
{
    if (!m_programme)
        return {};
    QString text = m_programme->title;
    // Title "News" with subtitle "Evening" gives "News - Evening"; an empty subtitle adds no dash.
    if (hasText(m_programme->sub_title))
        text += QStringLiteral(" - ") + *m_programme->sub_title;
    return text;
}

QString ProgrammeDetailsState::icon() const
{
    return m_programme && m_programme->icon ? *m_programme->icon : QString();
}

QString ProgrammeDetailsState::times() const
{
    return m_programme ? formatProgrammePeriod(*m_programme) : QString();
}

QString ProgrammeDetailsState::seasonLine() const
{
    // Both numbers are needed: season 2 without an episode gives no line.
    if (!m_programme || !m_programme->season || !m_programme->episode)
        return {};
    return QStringLiteral("Season: %1 - Episode: %2").arg(*m_programme->season).arg(*m_programme->episode);
}

QString ProgrammeDetailsState::releaseLine() const
{
    if (!m_programme || !hasText(m_programme->release_date))
        return {};
    return QStringLiteral("Release date: ") + *m_programme->release_date;
}

QString ProgrammeDetailsState::description() const
{
    return m_programme && m_programme->description ? *m_programme->description : QString();
}

// The member pointer picks which list of the programme to read, so directors, actors, producers
// and writers share this code. The label appears only with at least one name.
QString ProgrammeDetailsState::namesLine(const QString &label, std::optional<QStringList> EpgProgramme::*list) const
{
    if (!m_programme)
        return {};
    const std::optional<QStringList> &names = (*m_programme).*list;
    if (!names || names->isEmpty())
        return {};
    return label + names->join(QStringLiteral(", "));
}

QString ProgrammeDetailsState::categoriesLine() const
{
    if (!m_programme || !m_programme->categories)
        return {};
    return m_programme->categories->join(QStringLiteral(", "));
}

QString ProgrammeDetailsState::ageLine() const
{
    if (!m_programme || !hasText(m_programme->rating))
        return {};
    return QStringLiteral("Age limit: ") + *m_programme->rating;
}

bool ProgrammeDetailsState::playButtonShown() const
{
    return m_programme && (m_canReplay || isProgrammeNow(*m_programme));
}

QString ProgrammeDetailsState::playLabel() const
{
    // A running programme reads "Play" even when the archive covers it as well. "Replay" is also
    // the answer with no programme, when the button is hidden.
    return m_programme && isProgrammeNow(*m_programme) ? QStringLiteral("Play") : QStringLiteral("Replay");
}

} // namespace tarnovelle
