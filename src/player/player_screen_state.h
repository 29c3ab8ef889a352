#pragma once

#include "catalog/category.h"
#include "catalog/playlist.h"
#include "catalog/series_info.h"
#include "player/player_controls.h"
#include "player/player_host.h"
#include "player/subtitle_panel_state.h"
#include "player/track_list_model.h"
#include "shell/navigator.h"
#include "shell/screen_state.h"
#include "views/key_receiver.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QVariantAnimation>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace tarnovelle {

// The player's volume keys step by a tenth of the 0..100 scale.
inline constexpr double kVolumeKeyStep = 10;

// The menus the player opens and the exit callback the route table gives (empty); the
// defaults are the program's own. Watch progress goes to the screen's store.
struct PlayerScreenServices {
    std::function<void(TrackCommand, QString, TrackOptions)> showTrackMenu;
    std::function<void(std::function<void(VideoAspectRatio)>)> showResizeMenu;
    std::function<void()> exitCallback;
};
PlayerScreenServices defaultPlayerScreenServices();

// Runs the event loop until the watch-progress saves started so far have ended, at most
// `limit`; the application calls it once its window has closed.
void waitForWatchProgressSaves(std::chrono::milliseconds limit);

// The full-window player of `/movie/play` and `/series/play`: plays one movie or episode,
// resumes it, drives it from the keys, the pointer and the controls bar, and saves the watch
// progress when the viewer leaves.
class PlayerScreenState : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the route table")
    Q_PROPERTY(tarnovelle::PlayerHost *playerHost READ playerHost CONSTANT)
    Q_PROPERTY(bool started READ started NOTIFY startedChanged)
    Q_PROPERTY(QString title READ title NOTIFY titleChanged)
    Q_PROPERTY(QString nextEpisodeLabel READ nextEpisodeLabelText NOTIFY nextEpisodeLabelChanged)
    Q_PROPERTY(tarnovelle::SubtitlePanelState *subtitlePanel READ subtitlePanel NOTIFY subtitlePanelChanged)
    Q_PROPERTY(bool controlsVisible READ controlsVisible NOTIFY controlsVisibleChanged)
    Q_PROPERTY(bool subtitlePanelVisible READ subtitlePanelVisible NOTIFY subtitlePanelVisibleChanged)
    Q_PROPERTY(bool fullScreen READ fullScreen NOTIFY fullScreenChanged)
    Q_PROPERTY(bool errorShown READ errorShown NOTIFY errorShownChanged)
    Q_PROPERTY(qint64 positionMs READ positionMs NOTIFY positionChanged)
    Q_PROPERTY(qint64 durationMs READ durationMs NOTIFY durationChanged)
    Q_PROPERTY(double shownPercent READ shownPercent NOTIFY shownPercentChanged)
    Q_PROPERTY(double volume READ volume NOTIFY volumeChanged)
    Q_PROPERTY(double playPauseProgress READ playPauseProgress NOTIFY playPauseProgressChanged)
    Q_PROPERTY(int barFocus READ barFocus NOTIFY barFocusChanged)
    Q_PROPERTY(bool volumeShown READ volumeShown NOTIFY volumeShownChanged)
    Q_PROPERTY(tarnovelle::VolumeControlState *volumeMemory READ volumeMemory CONSTANT)

public:
    // The bar's buttons the keys walk: the indexed ones by their index, then the others.
    enum BarButton { BarNone = -1, BarVolume = 10, BarClose = 11, BarRetry = 12 };
    Q_ENUM(BarButton)

    PlayerScreenState(const ScreenContext &context, PlayerScreenServices services = defaultPlayerScreenServices(),
                      QObject *parent = nullptr);
    ~PlayerScreenState() override;

    // Runs after the page's first frame: reads the arguments and starts playback.
    Q_INVOKABLE void readPlayRouteArguments();

    void onPlayerState(const PlayerStateReport &report);
    void finishPlayback();
    void saveWatchProgress(double fraction);
    void playNextEpisode();
    void seekBySeconds(int seconds, int repeatStep = 1);
    void applyPendingSeek();
    Q_INVOKABLE void showControls();
    // The application quits (or its window closes) while this page shows.
    void saveAtExit();

    // Bar actions, as the view sends them.
    Q_INVOKABLE void playOrPause();
    Q_INVOKABLE void stopAndPlay();
    Q_INVOKABLE void restart();
    Q_INVOKABLE void showVideoTrackMenu();
    Q_INVOKABLE void showAudioTrackMenu();
    Q_INVOKABLE void showSubtitlePanel();
    Q_INVOKABLE void hideSubtitlePanel();
    Q_INVOKABLE void showResizeMenu();
    Q_INVOKABLE void setVolume(double volume);
    Q_INVOKABLE void toggleFullScreen();
    Q_INVOKABLE void recordPressedIndex(int index, int row);
    Q_INVOKABLE void sliderDragged(double value);
    Q_INVOKABLE void sliderReleased(double value);
    Q_INVOKABLE void tap();
    Q_INVOKABLE void seekBack() { seekBySeconds(-30); }
    Q_INVOKABLE void seekForward() { seekBySeconds(30); }
    Q_INVOKABLE void close() { finishPlayback(); }
    Q_INVOKABLE void nextEpisode() { playNextEpisode(); }

    PlayerHost *playerHost() const { return m_host; }
    bool started() const { return m_started; }
    QString title() const;
    QString nextEpisodeLabelText() const { return m_nextEpisodeLabel.value_or(QString()); }
    const std::optional<QString> &nextEpisodeLabel() const { return m_nextEpisodeLabel; }
    const EpisodePtr &nextEpisodeEntry() const { return m_nextEpisode; }
    SubtitlePanelState *subtitlePanel() const { return m_panel; }
    bool controlsVisible() const { return m_controlsVisible; }
    bool subtitlePanelVisible() const { return m_subtitlePanelVisible; }
    bool fullScreen() const { return m_fullScreen; }
    bool errorShown() const { return m_error; }
    bool seeking() const { return m_seeking; }
    bool resumed() const { return m_resumed; }
    bool finished() const { return m_finished; }
    qint64 positionMs() const;
    qint64 durationMs() const;
    TimeSpan position() const { return m_position; }
    TimeSpan duration() const { return m_duration; }
    TimeSpan pendingPosition() const { return m_pendingPosition; }
    double shownPercent() const { return m_shownPercent; }
    double resumeFraction() const { return m_resumeFraction; }
    double volume() const { return m_volume; }
    double playPauseProgress() const { return m_playPauseProgress; }
    int lastPressedIndex() const { return m_lastPressedIndex; }
    // The bar button with the keys' focus, or BarNone while the keys are not in the bar; kept
    // while the controls hide on their own, for the key that brings them back.
    int barFocus() const { return m_barFocus; }
    // The buttons the keys walk, left to right as they are shown.
    QList<int> barButtons() const;
    // A volume key has set the volume: the bar shows its level until the controls hide or show
    // for something else.
    bool volumeShown() const { return m_volumeShown; }
    VolumeControlState *volumeMemory() const { return m_volumeMemory; }

    // The page's keys (player_screen_keys.cpp): the subtitle panel takes them while it shows,
    // else the controls bar while it has the focus; before the arguments are read they do nothing.
    TARNOVELLE_RECEIVES_KEYS
    QCoro::Task<bool> refocus() override { return keyTaken(); }

Q_SIGNALS:
    void startedChanged();
    void titleChanged();
    void nextEpisodeLabelChanged();
    void subtitlePanelChanged();
    void controlsVisibleChanged();
    void subtitlePanelVisibleChanged();
    void fullScreenChanged();
    void errorShownChanged();
    void positionChanged();
    void durationChanged();
    void shownPercentChanged();
    void volumeChanged();
    void playPauseProgressChanged();
    void barFocusChanged();
    void volumeShownChanged();

private:
    void buildEpisodeTitle();
    void applyReport(const PlayerStateReport &report);
    void setPosition(TimeSpan position);
    void setDuration(TimeSpan duration);
    void setShownPercent(double percent);
    // The hide timer: the controls go, the keys' place in the bar stays for their return.
    void fadeOutControls();
    // Back: the controls go with the keys' place in the bar.
    void hideControls();
    bool bringBackBar();
    void setControlsVisible(bool visible);
    void setSubtitlePanelVisible(bool visible);
    void setFullScreenFlag(bool full);
    void runPlayPause(bool forward);
    void createSubtitlePanel();
    void showTrackMenu(TrackKind kind, const QString &label, const TrackListModel *tracks);
    // The fraction to save: the resume point until playback has reached it, else the shown one.
    double fractionToSave() const;
    ContentPreferences *preferences() const;
    QCoro::Task<> chooseEmbeddedTrack(QString id);
    QCoro::Task<> applyDownloadedSubtitle(QString text, QString language);
    void openKeyMenu();
    void setBarFocus(int button);
    void stepSideways(int direction, int step);
    void moveBarFocus(int by);
    void leaveBar();
    void pressBarButton(int button);
    void setVolumeShown(bool shown);
    void changeVolumeByKey(double by);
    void closeOwnMenu();
    void leavePage();

    QVariantMap m_arguments;
    PlayerScreenServices m_services;
    PlayerHost *m_host = nullptr;

    PlaylistPtr m_playlist;
    CatalogItemPtr m_stream;
    EpisodePtr m_episode;
    SeriesPtr m_series;
    CategoryPtr m_continueToWatch;
    std::optional<QString> m_tmdbTitle;

    TimeSpan m_position{0};
    TimeSpan m_duration{0};
    double m_shownPercent = 0;
    double m_resumeFraction = 0;
    // Set while the resume seek has not been seen to arrive (and the viewer has not sought).
    bool m_resumePending = false;
    double m_volume = 0;

    bool m_started = false;
    bool m_playing = false;
    bool m_controlsVisible = true;
    bool m_subtitlePanelVisible = false;
    bool m_fullScreen = false;
    bool m_seeking = false;
    bool m_resumed = false;
    bool m_finished = false;
    bool m_replaced = false;
    bool m_error = false;
    int m_lastPressedIndex = 0;
    int m_lastPressedRow = 0;
    int m_barFocus = BarNone;
    bool m_volumeShown = false;
    bool m_menuOpened = false;
    VolumeControlState *m_volumeMemory = nullptr;

    TimeSpan m_pendingPosition{0};
    QTimer m_hideTimer;
    QTimer m_seekTimer;
    QTimer m_settleTimer;

    EpisodePtr m_nextEpisode;
    std::optional<QString> m_nextEpisodeLabel;

    QVariantAnimation m_playPause;
    double m_playPauseProgress = 0;
    SubtitlePanelState *m_panel = nullptr;
};

} // namespace tarnovelle
