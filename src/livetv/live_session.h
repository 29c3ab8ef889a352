#pragma once

#include "catalog/catalog_item.h"
#include "catalog/epg_programme.h"
#include "catalog/playlist.h"
#include "livetv/live_column.h"

#include <QObject>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace tarnovelle {

// What live TV shows at this moment, held once for the screen and its panels: the channels of
// the shown category with their playlist and programmes, the selected channel and the one that
// plays, the stream, the focused column and full screen. The screen owns it and sets it; the
// channel list, the preview, its overlay and the banner read it by reference and follow the
// signals of what they show. Each setter announces its value only when it changed, so a panel
// that follows a signal has no copy of its own to compare with; the channels are held here
// alone, however many the category has. The preview sets what its player and the window
// report (the volume, the window's full screen), which the overlay and the banner show.
class LiveSession : public QObject {
    Q_OBJECT
    Q_PROPERTY(tarnovelle::LiveColumns::Column focusColumn READ focusColumn NOTIFY focusColumnChanged)
    Q_PROPERTY(bool fullScreen READ fullScreen NOTIFY fullScreenChanged)
    Q_PROPERTY(bool windowFullScreen READ windowFullScreen NOTIFY windowFullScreenChanged)
    Q_PROPERTY(double volume READ volume NOTIFY volumeChanged)

public:
    explicit LiveSession(QObject *parent = nullptr);

    // The shown category's channels, in the list's order, and the playlist they come from.
    const std::vector<ChannelPtr> &channels() const { return *m_channels; }
    // The one vector of them, which the channel list's rows read too.
    const std::shared_ptr<const std::vector<ChannelPtr>> &sharedChannels() const { return m_channels; }
    void setChannels(std::vector<ChannelPtr> channels);
    const PlaylistPtr &playlist() const { return m_playlist; }
    void setPlaylist(PlaylistPtr playlist);
    // The programmes of the category's channels held so far. EPG batches grow it in place, so
    // a timeline set again counts as changed when it holds more or fewer programmes.
    const std::shared_ptr<EpgTimeline> &categoryTimeline() const { return m_categoryTimeline; }
    void setCategoryTimeline(std::shared_ptr<EpgTimeline> timeline);

    // The channel the list and the preview stand on, with its day (placeholders filled in).
    const ChannelPtr &selectedChannel() const { return m_selectedChannel; }
    const EpgTimeline &selectedDay() const { return m_selectedDay; }
    void setSelectedChannel(ChannelPtr channel, EpgTimeline day);
    // The selected channel's place among the channels by its stream: 0 without a selected
    // channel, -1 when it is not listed.
    int selectedPosition() const { return m_selectedPosition; }

    // What plays: the channel and its day, kept while another channel is only selected, and
    // the programme replayed from the archive (none while the channel plays live).
    const ChannelPtr &playingChannel() const { return m_playingChannel; }
    const EpgTimeline &playingDay() const { return m_playingDay; }
    void setPlayingChannel(ChannelPtr channel, EpgTimeline day);
    bool isPlaying(const Channel &channel) const;
    const std::optional<EpgProgramme> &playingProgramme() const { return m_playingProgramme; }
    void setPlayingProgramme(std::optional<EpgProgramme> programme);
    const std::optional<QString> &streamAddress() const { return m_streamAddress; }
    void setStreamAddress(std::optional<QString> address);
    // The programme the preview's caption shows: the one replayed when the selected channel is
    // the one that plays, else the one running now on the selected channel, whose day the
    // programme list under it shows.
    std::optional<EpgProgramme> shownProgramme() const;
    bool showsReplay() const;

    LiveColumn focusColumn() const { return m_focusColumn; }
    void setFocusColumn(LiveColumn column);
    bool fullScreen() const { return m_fullScreen; }
    void setFullScreen(bool on);
    bool windowFullScreen() const { return m_windowFullScreen; }
    void setWindowFullScreen(bool on);
    double volume() const { return m_volume; }
    void setVolume(double volume);

Q_SIGNALS:
    void channelsChanged();
    void playlistChanged();
    void categoryTimelineChanged();
    // Another channel (or another record of it); its day on its own signal.
    void selectedChannelChanged();
    void selectedDayChanged();
    void playingChannelChanged();
    void playingProgrammeChanged();
    void streamAddressChanged();
    void focusColumnChanged();
    void fullScreenChanged();
    void windowFullScreenChanged();
    void volumeChanged();

private:
    void placeSelected();

    std::shared_ptr<const std::vector<ChannelPtr>> m_channels = std::make_shared<const std::vector<ChannelPtr>>();
    PlaylistPtr m_playlist;
    std::shared_ptr<EpgTimeline> m_categoryTimeline;
    size_t m_categoryTimelineSize = 0;
    ChannelPtr m_selectedChannel;
    EpgTimeline m_selectedDay;
    int m_selectedPosition = 0;
    ChannelPtr m_playingChannel;
    EpgTimeline m_playingDay;
    std::optional<EpgProgramme> m_playingProgramme;
    std::optional<QString> m_streamAddress;
    LiveColumn m_focusColumn = LiveColumn::ChannelList;
    bool m_fullScreen = false;
    bool m_windowFullScreen = false;
    double m_volume = 1.0;
};

// Whether two programmes show alike: the same one (id and start) with the same end and title.
bool sameProgramme(const EpgProgramme &a, const EpgProgramme &b);
bool sameProgramme(const std::optional<EpgProgramme> &a, const std::optional<EpgProgramme> &b);

} // namespace tarnovelle
