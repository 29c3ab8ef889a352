#include "livetv/channel_preview_panel_state.h"

#include "catalog/epg_timeline.h"
#include "catalog/programme_time.h"
#include "livetv/logging.h"
#include "player/full_screen.h"

#include <QPointer>

namespace tarnovelle {

namespace {

bool sameProgramme(const std::optional<EpgProgramme> &a, const std::optional<EpgProgramme> &b)
{
    if (!a || !b)
        return !a && !b;
    return a->id == b->id && a->start == b->start && a->stop == b->stop && a->title == b->title;
}

} // namespace

int PreviewProgrammeModel::rowCount(const QModelIndex &parent) const
{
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
    case SelectedRole: return index.row() == m_selected;
    default: return {};
    }
}

QHash<int, QByteArray> PreviewProgrammeModel::roleNames() const
{
    return {{StartRole, "startText"}, {TitleRole, "title"}, {CatchupRole, "catchup"}, {SelectedRole, "selected"}};
}

void PreviewProgrammeModel::setProgrammes(EpgProgrammeList programmes, int selected, qint64 archiveDays)
{
    beginResetModel();
    m_programmes = std::move(programmes);
    m_selected = selected;
    m_archiveDays = archiveDays;
    endResetModel();
}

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

ChannelPreviewPanelState::ChannelPreviewPanelState(CatalogStore &store, QObject *parent)
    : QObject(parent),
      m_host(new PlayerHost(this)),
      m_setWindowFullScreen([](bool full) { setFullScreen(full); }),
      m_overlay(store)
{
    connect(m_host, &PlayerHost::stateReported, this, &ChannelPreviewPanelState::handlePreviewReport);
    connect(&m_overlay, &LiveChannelOverlayState::fullScreenRequested, this,
            &ChannelPreviewPanelState::switchPreviewFullScreen);
    connect(&m_overlay, &LiveChannelOverlayState::playProgrammeRequested, this,
            &ChannelPreviewPanelState::playProgrammeRequested);
    connect(&m_overlay, &LiveChannelOverlayState::favouriteChanged, this, &ChannelPreviewPanelState::favouriteChanged);
    // The overlay is rebuilt with every announcement of the player.
    for (auto changed : {&ChannelPreviewPanelState::volumeChanged, &ChannelPreviewPanelState::windowFullScreenChanged})
        connect(this, changed, this, &ChannelPreviewPanelState::updateOverlay);
    for (TrackListModel *tracks : {m_host->audioTracks(), m_host->subtitleTracks(), m_host->videoTracks()})
        connect(tracks, &TrackListModel::optionsChanged, this, &ChannelPreviewPanelState::updateOverlay);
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

void ChannelPreviewPanelState::update(Inputs inputs)
{
    const bool keepIndex = (!inputs.shownProgramme || sameProgramme(inputs.shownProgramme, m_inputs.shownProgramme))
                           && (inputs.focusColumn == m_inputs.focusColumn || inputs.focusColumn == LiveColumn::Preview);
    const bool programmesChanged = inputs.previewProgrammes.size() != m_inputs.previewProgrammes.size()
                                   || !std::equal(inputs.previewProgrammes.begin(), inputs.previewProgrammes.end(),
                                                  m_inputs.previewProgrammes.begin(),
                                                  [](const EpgProgramme &a, const EpgProgramme &b) {
                                                      return sameProgramme(a, b)
                                                             && a.catchupAvailable == b.catchupAvailable;
                                                  });
    const auto archiveDays = [](const Inputs &in) { return in.channel ? in.channel->tv_archive_duration : 0; };
    const bool archiveChanged = archiveDays(inputs) != archiveDays(m_inputs);
    const bool wasFullScreen = fullScreen();
    const LiveColumn oldFocusColumn = focusColumn();
    const bool showedProgramme = showsProgramme();
    const QString oldTitleLine = titleLine();
    const QString oldDescription = description();
    const bool newStream = inputs.streamAddress != m_inputs.streamAddress;
    m_inputs = std::move(inputs);
    if (newStream)
        setErrorShown(false);
    m_host->setStreamAddress(m_inputs.streamAddress);
    if (!keepIndex)
        m_currentIndex = std::max(0, shownProgrammeIndex());
    m_currentIndex = std::clamp(m_currentIndex, 0, std::max(0, int(m_inputs.previewProgrammes.size()) - 1));
    const int highlighted = m_inputs.focusColumn == LiveColumn::Preview ? m_currentIndex : -1;
    if (programmesChanged || archiveChanged)
        m_programmes.setProgrammes(m_inputs.previewProgrammes, highlighted, archiveDays(m_inputs));
    else
        m_programmes.setSelected(highlighted);
    // The screen left full screen by itself (its back key): the window follows.
    if (m_windowFullScreen && !m_inputs.fullScreen)
        setWindowFullScreen(false);
    m_scrollDurationMs = 350;
    // Each shown value announces its own change: a new channel often leaves most of them as they were.
    if (fullScreen() != wasFullScreen)
        Q_EMIT fullScreenChanged();
    if (focusColumn() != oldFocusColumn)
        Q_EMIT focusColumnChanged();
    if (showsProgramme() != showedProgramme)
        Q_EMIT showsProgrammeChanged();
    if (titleLine() != oldTitleLine)
        Q_EMIT titleLineChanged();
    if (description() != oldDescription)
        Q_EMIT descriptionChanged();
    Q_EMIT currentIndexChanged();
    updateOverlay();
}

void ChannelPreviewPanelState::updateOverlay()
{
    LiveChannelOverlayState::Inputs inputs;
    inputs.fullScreen = m_inputs.fullScreen;
    inputs.channels = m_inputs.channels;
    inputs.channel = m_inputs.channel;
    inputs.categoryTimeline = m_inputs.categoryTimeline;
    // The selected channel's place by stream id: 0 without a channel, -1 when it is not listed.
    inputs.channelPosition = m_inputs.channel ? -1 : 0;
    if (m_inputs.channel) {
        for (size_t i = 0; i < m_inputs.channels.size(); ++i) {
            if (m_inputs.channels[i] && m_inputs.channels[i]->stream_id == m_inputs.channel->stream_id) {
                inputs.channelPosition = int(i);
                break;
            }
        }
    }
    inputs.playingProgramme = m_inputs.playingProgramme;
    inputs.volume = m_volume;
    inputs.windowFullScreen = m_windowFullScreen;
    inputs.playlist = m_inputs.playlist;
    inputs.audioTracks = m_host->audioTracks()->options();
    inputs.subtitleTracks = m_host->subtitleTracks()->options();
    inputs.videoTracks = m_host->videoTracks()->options();
    inputs.player = m_host;
    m_overlay.update(std::move(inputs));
}

int ChannelPreviewPanelState::shownProgrammeIndex() const
{
    if (!m_inputs.shownProgramme)
        return -1;
    for (size_t i = 0; i < m_inputs.previewProgrammes.size(); ++i)
        if (sameProgramme(m_inputs.previewProgrammes[i], m_inputs.shownProgramme))
            return int(i);
    return -1;
}

void ChannelPreviewPanelState::moveCurrent(int delta, int step)
{
    const int count = int(m_inputs.previewProgrammes.size());
    if (count == 0)
        return;
    int index = m_currentIndex + delta;
    if (index < 0)
        index = step == 1 ? count - 1 : 0;
    else if (index >= count)
        index = step == 1 ? 0 : count - 1;
    setCurrentIndex(index, step);
}

void ChannelPreviewPanelState::setCurrentIndex(int index, int step)
{
    if (index == m_currentIndex)
        return;
    m_currentIndex = index;
    m_scrollDurationMs = 350 / std::max(1, step);
    m_programmes.setSelected(m_inputs.focusColumn == LiveColumn::Preview ? index : -1);
    Q_EMIT currentIndexChanged();
}

void ChannelPreviewPanelState::chooseProgramme(int index)
{
    if (index < 0 || index >= int(m_inputs.previewProgrammes.size()))
        return;
    Q_EMIT programmeChosen(m_inputs.previewProgrammes[size_t(index)]);
}

QString ChannelPreviewPanelState::titleLine() const
{
    if (!m_inputs.shownProgramme)
        return {};
    if (m_inputs.playingProgramme)
        return m_inputs.shownProgramme->title;
    return formatProgrammeStart(*m_inputs.shownProgramme) + QStringLiteral(" - ")
           + formatProgrammeEnd(*m_inputs.shownProgramme) + QLatin1Char(' ') + m_inputs.shownProgramme->title;
}

QString ChannelPreviewPanelState::description() const
{
    return m_inputs.shownProgramme ? m_inputs.shownProgramme->description.value_or(QString()) : QString();
}

void ChannelPreviewPanelState::handlePreviewReport(const PlayerStateReport &report)
{
    // A window taken out of full screen by other means returns to it at the next report.
    if (m_windowFullScreen && m_inputs.fullScreen && report.fullScreen != m_inputs.fullScreen)
        m_setWindowFullScreen(true);
    if (report.playing != m_playing) {
        m_playing = report.playing;
        qCInfo(lcLiveTv) << "live TV preview:" << (m_playing ? "playing" : "not playing");
    }
    if (report.volume != m_volume) {
        m_volume = report.volume;
        Q_EMIT volumeChanged();
    }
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

void ChannelPreviewPanelState::retry()
{
    if (!m_errorShown)
        return;
    m_host->restart();
}

void ChannelPreviewPanelState::switchPreviewFullScreen(bool wanted, bool window)
{
    setWindowFullScreen(wanted && window);
    Q_EMIT fullScreenWanted(wanted);
}

void ChannelPreviewPanelState::setWindowFullScreen(bool on)
{
    const bool changed = on != m_windowFullScreen;
    m_windowFullScreen = on;
    m_setWindowFullScreen(on);
    if (changed)
        Q_EMIT windowFullScreenChanged();
}

} // namespace tarnovelle
