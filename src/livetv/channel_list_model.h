#pragma once

#include "catalog/catalog_item.h"
#include "catalog/epg_programme.h"
#include "catalog/epg_timeline.h"
#include "catalog/playlist.h"

#include <QAbstractListModel>
#include <QSet>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace tarnovelle {

// The rows of a channel list: per channel its number, logo, name and marks, and the programme
// running now on it (from the channel's own timeline of today, never a placeholder), with its
// times and progress. A row's timeline is made when the row is first read and again when a
// download brings programmes of its channel; every 90 seconds the running programme is looked
// up again, except in full screen. Moving the current row or the playing channel changes only
// the rows concerned.
class ChannelListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the channel list")

public:
    enum Role {
        NameRole = Qt::UserRole + 1,
        NumberRole,
        LogoRole,
        FavouriteRole,
        ChildRole,
        HasProgrammeRole,
        PeriodRole,
        ProgrammeTitleRole,
        ProgressRole,
        CurrentRole,
        PlayingRole,
    };
    static constexpr int refreshMs = 90 * 1000;

    explicit ChannelListModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // A new list of channels (the rows are made again); a shared one is read where it is held.
    void setChannels(std::vector<ChannelPtr> channels);
    void setSharedChannels(std::shared_ptr<const std::vector<ChannelPtr>> channels);
    const std::vector<ChannelPtr> &channels() const { return *m_channels; }
    ChannelPtr channelAt(int row) const;
    // The timeline the rows take their programmes from, and the playlist whose account names
    // the placeholders; none shows rows without programmes.
    void setSource(std::shared_ptr<const EpgTimeline> timeline, PlaylistPtr playlist);
    // Programmes of these channels arrived: their rows are made again.
    void refreshChannels(const QSet<QString> &epgIds);
    // The channel's favourite mark changed: its rows draw it again.
    void refreshFavourite(qint64 streamId);
    void setCurrentRow(int row);
    int currentRow() const { return m_currentRow; }
    // The stream id of the channel playing in the preview, or none while no row shows it.
    void setPlayingStreamId(std::optional<qint64> streamId);
    // In full screen the rows do not look up their running programme.
    void setFullScreen(bool on);
    bool refreshing() const { return m_refreshTimer.isActive(); }

    // Rows further than `keptRows` from these let their programmes go; they are made again when
    // read.
    void keepRowsNear(int first, int last);
    static constexpr int keptRows = 100;
    // How many rows hold their day now.
    int rowsHeld() const { return int(m_rows.size()); }

    // The 90-second look-up of the running programmes; public for the tests and the benchmark.
    void refreshRunningProgrammes();
    // The running programme of a row, making the row's timeline when needed.
    std::optional<EpgProgramme> runningProgramme(int row) const;
    // How many row timelines were made so far.
    int timelinesMade() const { return m_timelinesMade; }

private:
    // A row holds no programmes of its own: its day is a list of places in the source's
    // programmes (one list for the whole category), with their times, and only the running
    // programme is copied out.
    struct Row {
        std::vector<EpgChannelIndex::Entry> day;
        qint64 shiftMs = 0;                      // the channel's shift: the day's times move by it
        std::optional<EpgProgramme> running;
    };
    Row &rowAt(int row) const;
    // The first programme of the row's day running at `nowMs`, moved by the channel's shift.
    std::optional<EpgProgramme> programmeRunningAt(const Row &row, qint64 nowMs) const;
    // The channel's day for its shift at `nowMs`; the windows of one day are kept, one per
    // shift, so making a row converts no time between zones.
    ChannelDayWindow dayWindow(qint64 nowMs, qint64 shiftHours) const;
    void notifyProgrammeRoles(int first, int last);

    std::shared_ptr<const std::vector<ChannelPtr>> m_channels = std::make_shared<const std::vector<ChannelPtr>>();
    // Only the rows read since the source last changed, by row.
    mutable std::unordered_map<int, Row> m_rows;
    std::shared_ptr<const EpgTimeline> m_source;
    PlaylistPtr m_playlist;
    int m_currentRow = -1;
    std::optional<qint64> m_playingStreamId;
    bool m_fullScreen = false;
    QTimer m_refreshTimer;
    mutable int m_timelinesMade = 0;
    mutable ChannelDayWindow m_windowsDay{0, -1};    // the local day the kept windows are of
    mutable QHash<qint64, ChannelDayWindow> m_windows;
};

} // namespace tarnovelle
