#pragma once

#include "catalog/catalog_item.h"
#include "catalog/category.h"
#include "catalog/epg_programme.h"
#include "catalog/playlist.h"
#include "catalog/playlist_preferences.h"
#include "livetv/channel_banner_state.h"
#include "livetv/live_session.h"
#include "livetv/programme_details_state.h"
#include "player/player_host.h"
#include "views/key_receiver.h"

#include <QCoroTask>
#include <QObject>
#include <QPointF>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tarnovelle {

class CatalogStore;

// The layer over the live TV preview's player. In the preview it shows a strip of player
// buttons while the pointer is over the video; in full screen it shows the channel banner, opens
// the programme details for a programme that can be replayed, and takes the full-screen keys:
// up and down walk through the channels (the stream follows 600 ms after the last press), left
// and right through the day's programmes, select shows the banner, opens the details or plays,
// long select opens the live option menu, back closes what is open or leaves full screen. The
// controls hide 4 s after the last key, pointer move or programme step. It shows the live
// session's selected channel among its channels and follows full screen and the replayed
// programme.
class LiveChannelOverlayState : public QObject, public KeyReceiver {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the channel preview")
    Q_PROPERTY(bool fullScreen READ fullScreen NOTIFY fullScreenChanged)
    Q_PROPERTY(bool windowFullScreen READ windowFullScreen NOTIFY windowFullScreenChanged)
    Q_PROPERTY(double volume READ volume NOTIFY volumeChanged)
    Q_PROPERTY(bool bannerShown READ bannerShown NOTIFY bannerShownChanged)
    Q_PROPERTY(bool stripShown READ stripShown NOTIFY stripShownChanged)
    Q_PROPERTY(bool detailsPanelShown READ detailsPanelShown NOTIFY detailsPanelShownChanged)
    Q_PROPERTY(bool controlsShown READ controlsShown NOTIFY controlsShownChanged)
    Q_PROPERTY(bool detailsOpen READ detailsOpen NOTIFY detailsOpenChanged)
    Q_PROPERTY(bool playFocused READ playFocused NOTIFY playFocusedChanged)
    Q_PROPERTY(int programmeIndex READ programmeIndex NOTIFY programmeIndexAnnounced)
    Q_PROPERTY(int channelPosition READ channelPosition NOTIFY channelPositionChanged)
    Q_PROPERTY(tarnovelle::ChannelBannerState *banner READ banner CONSTANT)
    Q_PROPERTY(tarnovelle::ProgrammeDetailsState *details READ details CONSTANT)

public:
    static constexpr int hideDelayMs = 4000;
    static constexpr int channelSwitchDelayMs = 600;

    // The favourite entry reads and writes the store; the menus and the volume drive the
    // preview's player.
    LiveChannelOverlayState(CatalogStore &store, const LiveSession &session, QPointer<PlayerHost> player = nullptr,
                            QObject *parent = nullptr);
    ~LiveChannelOverlayState() override;

    void selectCurrentProgramme();
    void showOverlayControls();
    void restartHideTimer();
    void hideOverlayControls();
    void scheduleChannelSwitch(int position);
    // The live player's options for a channel: favourite, tracks, picture mode, leaving full screen.
    void showLiveOptionMenu(ChannelPtr channel);
    QCoro::Task<void> toggleLiveFavourite(ChannelPtr channel);

    // The pointer over the overlay, and its buttons.
    Q_INVOKABLE void pointerEntered();
    Q_INVOKABLE void pointerMoved(double x, double y);
    Q_INVOKABLE void pointerLeft();
    // A press on the video, not on a control: hidden controls show, as a pointer move shows
    // them (a pointer resting where a banner arrow was does not move).
    Q_INVOKABLE void pointerPressed();
    Q_INVOKABLE void doubleClicked();
    Q_INVOKABLE void openMenu();
    Q_INVOKABLE void chooseVolume(double volume);
    Q_INVOKABLE void tapFullScreen(bool window);

    bool fullScreen() const { return m_session.fullScreen(); }
    bool windowFullScreen() const { return m_session.windowFullScreen(); }
    double volume() const { return m_session.volume(); }
    bool bannerShown() const { return fullScreen() && m_session.selectedChannel() && positionValid(); }
    bool stripShown() const { return !fullScreen() && m_session.selectedChannel() && positionValid(); }
    bool detailsPanelShown() const { return fullScreen() && m_session.selectedChannel(); }
    bool controlsShown() const { return m_controlsShown; }
    // Whether the controls count as shown for the screen's back key: set when they show or their
    // wait restarts, cleared when they hide or back closes them.
    bool controlsForKeys() const { return m_controlsForKeys; }

    // The keys in full screen: up and down switch channels, left and right step through the
    // day's programmes, select shows the banner or replays, a hold opens the channel's options,
    // back closes what shows (or leaves full screen); back never lets the page close.
    TARNOVELLE_RECEIVES_KEYS
    bool detailsOpen() const { return m_detailsOpen; }
    bool playFocused() const { return m_playFocused; }
    int programmeIndex() const { return m_programmeIndex; }
    int channelPosition() const { return m_position; }
    const EpgTimeline &channelTimeline() const { return m_timeline; }
    ChannelBannerState *banner() { return &m_banner; }
    ProgrammeDetailsState *details() { return &m_details; }
    bool hideTimerActive() const { return m_hideTimer.isActive(); }
    int hideTimerRemainingMs() const { return m_hideTimer.remainingTime(); }
    bool channelTimerActive() const { return m_channelTimer.isActive(); }
    int channelTimerRemainingMs() const { return m_channelTimer.remainingTime(); }

Q_SIGNALS:
    void fullScreenChanged();
    void windowFullScreenChanged();
    void volumeChanged();
    void bannerShownChanged();
    void stripShownChanged();
    void detailsPanelShownChanged();
    void controlsShownChanged();
    void detailsOpenChanged();
    void playFocusedChanged();
    void channelPositionChanged();
    // Every change of the programme index that the banner follows.
    void programmeIndexAnnounced(int index);
    // Up and down came to rest on the channel at this index of the channel list.
    void channelIndexChosen(int index);
    // A programme of the channel is to play (from the archive).
    void playProgrammeRequested(const tarnovelle::EpgProgramme &programme);
    // Full screen is wanted or not, of the window too or not.
    void fullScreenRequested(bool wanted, bool window);
    // A channel's favourite mark changed (the lists showing it draw it again).
    void favouriteChanged(const tarnovelle::ChannelPtr &channel);

private:
    bool positionValid() const { return m_position >= 0 && m_position < int(m_session.channels().size()); }
    // What the session's change means here: the channels or their programmes changed, full
    // screen came or went, or the replayed programme changed.
    enum class Change { Other, Programmes, FullScreen, Replay };
    void follow(Change change);
    ChannelPtr shownChannel() const;
    const EpgProgramme *programmeAtIndex() const;
    void buildTimeline();
    void announce(int index);
    void setControlsShown(bool shown);
    void setDetailsOpen(bool open);
    void setPlayFocused(bool focused);
    void refreshDetails();
    void updateBanner();
    void moveChannel(int delta);
    void stepProgramme(int delta);
    void select();
    void back();

    CatalogStore &m_store;
    const LiveSession &m_session;
    QPointer<PlayerHost> m_player;
    // The shown values derived from the session, to announce each one's own change.
    bool m_bannerShown = false;
    bool m_stripShown = false;
    bool m_detailsPanelShown = false;
    bool m_controlsShown = false;
    bool m_controlsForKeys = false;
    bool m_detailsOpen = false;
    bool m_playFocused = false;
    int m_programmeIndex = -1;
    int m_position = -1;
    int m_pendingPosition = -1;
    EpgTimeline m_timeline;
    std::optional<QPointF> m_pointer;
    QTimer m_hideTimer;
    QTimer m_channelTimer;
    ChannelBannerState m_banner;
    ProgrammeDetailsState m_details;
};

} // namespace tarnovelle
