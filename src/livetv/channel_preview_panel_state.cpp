/*
 * Keeps the preview's player, programme list and texts in step with the live session. The
 * session's changes of stream, channel, day, focus or full screen run through follow(), which
 * compares the programme and day now set with those shown before and then updates the player's
 * address, the cursor, the highlight and the texts. Up and down move only the cursor, while a
 * chosen programme and a wish for full screen leave as signals. The player's reports arrive in
 * handlePreviewReport(), which passes the volume to the session and raises or clears the failure
 * view.
 */
#include "livetv/channel_preview_panel_state.h"

#include "catalog/epg_timeline.h"
#include "catalog/programme_time.h"
#include "livetv/logging.h"
#include "player/full_screen.h"

#include <QPointer>

namespace tarnovelle {

int PreviewProgrammeModel::rowCount(const QModelIndex &parent) const
{
    // The list is flat: a valid parent is a row, and rows have no children.
    return parent.isValid() ? 0 : int(m_programmes.size());
}

QVariant PreviewProgrammeModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= int(m_programmes.size()))
        return {};
    const EpgProgramme &programme = m_programmes[size_t(index.row())];
    switch (role) {
    case StartRole: return formatProgrammeStart(programme);
    case TitleRole: return programme.title;
    // The timeline's own mark is not set for the preview; the channel's archive decides.
    case CatchupRole: return isCatchupAvailable(programme, m_archiveDays);
    // The highlight is worked out from the row number, so moving it needs no change to the
    // programmes.
    case SelectedRole: return index.row() == m_selected;
    default: return {};
    }
}

QHash<int, QByteArray> PreviewProgrammeModel::roleNames() const
{
    return {{StartRole, "startText"}, {TitleRole, "title"}, {CatchupRole, "catchup"}, {SelectedRole, "selected"}};
}

// Resets the whole model, because a new archive length can change the replay mark of each row even
// when the programmes stay the same.
void PreviewProgrammeModel::setProgrammes(EpgProgrammeList programmes, int selected, qint64 archiveDays)
{
    beginResetModel();
    m_programmes = std::move(programmes);
    m_selected = selected;
    m_archiveDays = archiveDays;
    endResetModel();
}

// Moves the highlight without a reset, so the view keeps its rows. From 3 to 5 it announces rows 3
// and 5; from -1 (no highlight) to 5 only row 5.
void PreviewProgrammeModel::setSelected(int selected)
{
    if (selected == m_selected)
        return;
    const int old = m_selected;
    m_selected = selected;
    for (int row : {old, selected})
        if (row >= 0 && row < rowCount())
            Q_EMIT dataChanged(index(row), index(row), {SelectedRole});
}

// The host is made before the overlay, which receives it, and belongs to this object through its
// QObject parent. Slots run in the order they were connected, so the view hears of a new focus
// column before follow() moves the highlight for it.
ChannelPreviewPanelState::ChannelPreviewPanelState(CatalogStore &store, LiveSession &session, QObject *parent)
    : QObject(parent),
      m_session(session),
      m_host(new PlayerHost(this)),
      m_setWindowFullScreen([](bool full) { setFullScreen(full); }),
      m_overlay(store, session, m_host)
{
    connect(m_host, &PlayerHost::stateReported, this, &ChannelPreviewPanelState::handlePreviewReport);
    connect(&session, &LiveSession::focusColumnChanged, this, &ChannelPreviewPanelState::focusColumnChanged);
    connect(&session, &LiveSession::windowFullScreenChanged, this, &ChannelPreviewPanelState::windowFullScreenChanged);
    connect(&session, &LiveSession::volumeChanged, this, &ChannelPreviewPanelState::volumeChanged);
    // Another stream: the failure view of the last one goes.
    connect(&session, &LiveSession::streamAddressChanged, this, [this] {
        // Cleared before follow() hands over the new address, so an error reported for the new
        // stream is not wiped out here.
        setErrorShown(false);
        follow(Change::Other);
    });
    connect(&session, &LiveSession::selectedDayChanged, this, [this] { follow(Change::Day); });
    connect(&session, &LiveSession::focusColumnChanged, this, [this] { follow(Change::Focus); });
    // The texts name the programme on air, which the clock moves on: every change looks again.
    for (auto changed : {&LiveSession::selectedChannelChanged, &LiveSession::playingChannelChanged,
                         &LiveSession::playingProgrammeChanged, &LiveSession::fullScreenChanged, &LiveSession::channelsChanged,
                         &LiveSession::categoryTimelineChanged})
        connect(&session, changed, this, [this] { follow(Change::Other); });
    connect(&m_overlay, &LiveChannelOverlayState::fullScreenRequested, this,
            &ChannelPreviewPanelState::switchPreviewFullScreen);
    connect(&m_overlay, &LiveChannelOverlayState::playProgrammeRequested, this,
            &ChannelPreviewPanelState::playProgrammeRequested);
    connect(&m_overlay, &LiveChannelOverlayState::favouriteChanged, this, &ChannelPreviewPanelState::favouriteChanged);
}

ChannelPreviewPanelState::~ChannelPreviewPanelState() = default;

QCoro::Task<bool> ChannelPreviewPanelState::keyUp(int step)
{
    moveCurrent(-1, step);
    co_return true;
}

QCoro::Task<bool> ChannelPreviewPanelState::keyDown(int step)
{
    moveCurrent(1, step);
    co_return true;
}

QCoro::Task<bool> ChannelPreviewPanelState::keySelect()
{
    chooseProgramme(m_currentIndex);
    co_return true;
}

void ChannelPreviewPanelState::follow(Change change)
{
    const ChannelPtr &channel = m_session.selectedChannel();
    std::optional<EpgProgramme> shown = m_session.shownProgramme();
    // The cursor stays where it is while the shown programme is the same or there is none, unless
    // the focus has just moved to a column other than the preview. Leaving the preview thus puts
    // the cursor back on the shown programme.
    const bool keepIndex = (!shown || sameProgramme(shown, m_shown))
                           && (change != Change::Focus || focusColumn() == LiveColumn::Preview);
    // A new day (its programmes came, or midnight passed) puts the cursor on the programme on
    // air, or, while the viewer moves it, keeps it on its programme wherever that now lies.
    std::optional<EpgProgramme> atCursor;
    const bool newDay = keepIndex && change == Change::Day;
    // The model still holds the old day here, as setProgrammes() runs further down, so the old
    // index finds the programme the viewer was on.
    if (newDay && focusColumn() == LiveColumn::Preview && m_currentIndex < m_programmes.rowCount())
        atCursor = m_programmes.programmes()[size_t(m_currentIndex)];
    // Stored after the comparison above, which needs the old value, and before
    // shownProgrammeIndex(), which reads the new one.
    m_shown = std::move(shown);
    // A player without its stream (it failed) opens it again, as a new address would.
    m_host->setStreamAddress(m_session.streamAddress());
    // Gives -1 when the new day lacks that programme; the next step then falls back to the shown
    // one, or to row 0.
    if (atCursor)
        m_currentIndex = indexInDay(*atCursor);
    if (!keepIndex || (newDay && !atCursor) || m_currentIndex < 0)
        m_currentIndex = std::max(0, shownProgrammeIndex());
    // Index 7 in a day of 5 programmes becomes 4; an empty day gives 0, so the index is never
    // negative.
    m_currentIndex = std::clamp(m_currentIndex, 0, std::max(0, int(day().size()) - 1));
    const int highlighted = focusColumn() == LiveColumn::Preview ? m_currentIndex : -1;
    const qint64 archiveDays = channel ? channel->tv_archive_duration : 0;
    // Only a new day or archive length needs the full reset; otherwise moving the highlight is
    // enough.
    if (change == Change::Day || archiveDays != m_programmes.archiveDays())
        m_programmes.setProgrammes(day(), highlighted, archiveDays);
    else
        m_programmes.setSelected(highlighted);
    // The screen left full screen by itself (its back key): the window follows.
    if (windowFullScreen() && !fullScreen())
        setWindowFullScreen(false);
    // Undoes the shorter time a held key may have left, before the signal at the end announces
    // both index and duration.
    m_scrollDurationMs = 350;
    // Each text announces its own change: a new channel often leaves most of them as they were.
    const bool showsProgramme = m_shown && channel;
    QString titleLine;
    if (m_shown) {
        // A replay shows the title alone, a programme on air its start and end times before the
        // title.
        titleLine = m_session.showsReplay() ? m_shown->title
                                                 : formatProgrammeStart(*m_shown) + QStringLiteral(" - ")
                                                       + formatProgrammeEnd(*m_shown) + QLatin1Char(' ') + m_shown->title;
    }
    const QString description = m_shown ? m_shown->description.value_or(QString()) : QString();
    if (showsProgramme != m_showsProgramme) {
        m_showsProgramme = showsProgramme;
        Q_EMIT showsProgrammeChanged();
    }
    if (titleLine != m_titleLine) {
        m_titleLine = titleLine;
        Q_EMIT titleLineChanged();
    }
    if (description != m_description) {
        m_description = description;
        Q_EMIT descriptionChanged();
    }
    // Sent even when the index is unchanged, since the rows beneath it may have been replaced.
    Q_EMIT currentIndexChanged();
}

int ChannelPreviewPanelState::shownProgrammeIndex() const
{
    return m_shown ? indexInDay(*m_shown) : -1;
}

int ChannelPreviewPanelState::indexInDay(const EpgProgramme &programme) const
{
    for (size_t i = 0; i < day().size(); ++i)
        if (sameProgramme(day()[i], programme))
            return int(i);
    return -1;
}

// Of 5 programmes with the cursor on 4, a single press down goes to 0, while a held key stays on 4
// and setCurrentIndex() then does nothing.
void ChannelPreviewPanelState::moveCurrent(int delta, int step)
{
    const int count = int(day().size());
    if (count == 0)
        return;
    int index = m_currentIndex + delta;
    if (index < 0)
        index = isSinglePress(step) ? count - 1 : 0;
    else if (index >= count)
        index = isSinglePress(step) ? 0 : count - 1;
    setCurrentIndex(index, step);
}

void ChannelPreviewPanelState::setCurrentIndex(int index, int step)
{
    if (index == m_currentIndex)
        return;
    m_currentIndex = index;
    // A held key scrolls faster: step 1 takes 350 ms, step 2 takes 175. The lower bound of 1
    // avoids a division by zero.
    m_scrollDurationMs = 350 / std::max(1, step);
    m_programmes.setSelected(focusColumn() == LiveColumn::Preview ? index : -1);
    Q_EMIT currentIndexChanged();
}

void ChannelPreviewPanelState::chooseProgramme(int index)
{
    // Also covers select on an empty day, where the cursor is 0 but there is no row.
    if (index < 0 || index >= int(day().size()))
        return;
    Q_EMIT programmeChosen(day()[size_t(index)]);
}

// An error wins over buffering or playing in the same report. A report with none of the three
// leaves the failure view as it is.
void ChannelPreviewPanelState::handlePreviewReport(const PlayerStateReport &report)
{
    // A window taken out of full screen by other means returns to it at the next report.
    if (windowFullScreen() && fullScreen() && report.fullScreen != fullScreen())
        m_setWindowFullScreen(true);
    // Reports repeat the same state, so only a change is logged.
    if (report.playing != m_playing) {
        m_playing = report.playing;
        qCInfo(lcLiveTv) << "live TV preview:" << (m_playing ? "playing" : "not playing");
    }
    m_session.setVolume(report.volume);
    // The failure view stays until the stream buffers or plays again (a retry, another channel).
    if (report.errorSeen)
        setErrorShown(true);
    else if (report.buffering || report.playing)
        setErrorShown(false);
}

void ChannelPreviewPanelState::setErrorShown(bool shown)
{
    if (shown == m_errorShown)
        return;
    m_errorShown = shown;
    qCInfo(lcLiveTv) << "live TV preview:" << (shown ? "playback failed" : "failure cleared");
    Q_EMIT errorShownChanged();
}

// Leaves the failure view up; the next report of buffering or playing clears it.
void ChannelPreviewPanelState::retry()
{
    if (!m_errorShown)
        return;
    m_host->restart();
}

// Leaving full screen always takes the window out too, whatever `window` says. The session's own
// full screen is not set here, only asked for by the signal.
void ChannelPreviewPanelState::switchPreviewFullScreen(bool wanted, bool window)
{
    setWindowFullScreen(wanted && window);
    Q_EMIT fullScreenWanted(wanted);
}

void ChannelPreviewPanelState::setWindowFullScreen(bool on)
{
    // The session is told first: handlePreviewReport() goes by its flag, and a report arriving
    // while the window leaves full screen could otherwise send it back.
    m_session.setWindowFullScreen(on);
    m_setWindowFullScreen(on);
}

} // namespace tarnovelle
