#pragma once

#include "player/player_bar.h"
#include "player/player_host.h"
#include "player/subtitle_choice.h"
#include "player/watch_progress.h"
#include "shell/navigator.h"
#include "shell/screen_state.h"
#include "views/key_receiver.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QVariantAnimation>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

namespace tarnovelle {

// The player's volume keys step by a tenth of the 0..100 scale.
inline constexpr double kVolumeKeyStep = 10;

// The menus the player opens; the defaults are the program's own. Watch progress goes to the
// screen's store.
struct PlayerScreenServices {
    std::function<void(TrackCommand, QString, TrackOptions)> showTrackMenu;
    std::function<void(std::function<void(VideoAspectRatio)>)> showResizeMenu;
};
PlayerScreenServices defaultPlayerScreenServices();

// The full-window player of `/movie/play` and `/series/play`: plays one movie or episode,
// resumes it, drives it from the keys, the pointer and the controls bar, and saves the watch
// progress when the viewer leaves. The bar's keys and looks (`PlayerBar`), the subtitle choice
// (`SubtitleChoice`) and the saving (`saveWatchProgress`) are parts of their own.
class PlayerScreenState : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the route table")
    Q_PROPERTY(tarnovelle::PlayerHost *playerHost READ playerHost CONSTANT)
    Q_PROPERTY(tarnovelle::PlayerBar *bar READ bar CONSTANT)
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
    Q_PROPERTY(bool pauseSignShown READ pauseSignShown NOTIFY pauseSignShownChanged)

public:
    PlayerScreenState(const ScreenContext &context, PlayerScreenServices services = defaultPlayerScreenServices(),
                      QObject *parent = nullptr);
    ~PlayerScreenState() override;

    // Runs after the page's first frame: reads the arguments and starts playback.
    void firstFrame() override;

    void onPlayerState(const PlayerStateReport &report);
    void finishPlayback();
    void saveWatchProgress(double fraction);
    void playNextEpisode();
    void seekBySeconds(int seconds, int repeatStep = 1);
    void applyPendingSeek();
    Q_INVOKABLE void showControls();
    // The application quits (or its window closes) while this page shows.
    void saveAtExit();

    // A bar button pressed, by the pointer or by Enter on the keys' focus: an indexed one first
    // records its index, then its action runs.
    Q_INVOKABLE void pressButton(tarnovelle::PlayerBar::Button button);
    // The bar's actions.
    void playOrPause();
    void stopAndPlay();
    void restart();
    void showVideoTrackMenu();
    void showAudioTrackMenu();
    void showSubtitlePanel();
    Q_INVOKABLE void hideSubtitlePanel();
    void showResizeMenu();
    Q_INVOKABLE void setVolume(double volume);
    Q_INVOKABLE void toggleFullScreen();
    Q_INVOKABLE void sliderDragged(double value);
    Q_INVOKABLE void sliderReleased(double value);
    Q_INVOKABLE void tap();

    PlayerHost *playerHost() const { return m_host; }
    PlayerBar *bar() const { return m_bar; }
    bool started() const { return m_started; }
    QString title() const;
    QString nextEpisodeLabelText() const { return m_nextEpisodeLabel.value_or(QString()); }
    const std::optional<QString> &nextEpisodeLabel() const { return m_nextEpisodeLabel; }
    const EpisodePtr &nextEpisodeEntry() const { return m_nextEpisode; }
    SubtitlePanelState *subtitlePanel() const { return m_subtitles ? m_subtitles->panel() : nullptr; }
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
    // Paused with the controls hidden: a small sign still says so.
    bool pauseSignShown() const { return m_pauseSignShown; }

    // The page's keys (player_screen_keys.cpp): the subtitle panel takes them while it shows,
    // else the controls bar while it has the focus (Tab takes it there); before the arguments
    // are read they do nothing.
    TARNOVELLE_RECEIVES_KEYS
    QCoro::Task<bool> keyTab() override;
    QCoro::Task<bool> keyBacktab() override;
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
    void pauseSignShownChanged();
    // The playback has finished (its progress saved) and the page is about to close; once.
    void exited();

private:
    void buildEpisodeTitle();
    void applyReport(const PlayerStateReport &report);
    void setPosition(TimeSpan position);
    void setDuration(TimeSpan duration);
    void setShownPercent(double percent);
    // The hide timer and back: the controls go, and the keys leave the bar with them.
    void hideControls();
    void setControlsVisible(bool visible);
    void setSubtitlePanelVisible(bool visible);
    void setFullScreenFlag(bool full);
    void runPlayPause(bool forward);
    void updatePauseSign();
    void showTrackMenu(TrackKind kind, const QString &label, const TrackListModel *tracks);
    // The fraction to save: the resume point until playback has reached it, else the shown one.
    double fractionToSave() const;
    void openKeyMenu();
    void stepSideways(int direction, int step);
    void walkBarByTab(int direction);
    void leaveBar();
    void changeVolumeByKey(double by);
    void closeOwnMenu();
    void leavePage();

    QVariantMap m_arguments;
    PlayerScreenServices m_services;
    PlayerHost *m_host = nullptr;
    PlayerBar *m_bar = nullptr;
    SubtitleChoice *m_subtitles = nullptr;
    PlayedItem m_item;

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
    bool m_positionLogged = false;
    bool m_finished = false;
    bool m_replaced = false;
    bool m_error = false;
    bool m_menuOpened = false;
    bool m_pauseSignShown = false;

    TimeSpan m_pendingPosition{0};
    QTimer m_hideTimer;
    QTimer m_seekTimer;
    QTimer m_settleTimer;

    EpisodePtr m_nextEpisode;
    std::optional<QString> m_nextEpisodeLabel;

    QVariantAnimation m_playPause;
    double m_playPauseProgress = 0;
};

} // namespace tarnovelle
