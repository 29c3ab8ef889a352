#pragma once

#include "catalog/settings.h"
#include "player/media_player.h"
#include "player/player_types.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QSizeF>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>
#include <utility>

namespace tarnovelle {

class WakeLock;

// How the frame is scaled into the surface.
enum class VideoFit { Contain, Cover, Fill, FitHeight, FitWidth };

// The picture mode of a VideoAspectRatio: forced display ratio (none keeps the stream's) and fit.
struct PictureMode {
    std::optional<double> aspectRatio;
    VideoFit fit = VideoFit::Contain;
    bool operator==(const PictureMode &) const = default;
};
PictureMode pictureModeFor(VideoAspectRatio mode);

// The player properties that show a picture mode on a surface of the given size; the zoom of
// the fit-height and fit-width modes depends on both sizes (empty sizes zoom nothing).
PictureProperties pictureProperties(const PictureMode &mode, QSizeF surface, QSizeF video);

// Subtitle look, read from the settings whenever the view is built.
struct SubtitleStyle {
    QColor textColour = Qt::white;
    QColor backgroundColour;
    double fontSize = 43.2;
};
SubtitleStyle subtitleStyle(const Settings &settings);

// The state of one video view: owns its player, announces the track lists and reports every
// change of the player to its host, which gives the player its commands. The QML view only
// draws it.
class VideoViewState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by PlayerHost")
    Q_PROPERTY(QObject *player READ playerObject NOTIFY playerChanged)
    Q_PROPERTY(bool bufferingShown READ bufferingShown NOTIFY bufferingShownChanged)
    Q_PROPERTY(QString subtitleText READ subtitleText NOTIFY subtitleTextChanged)
    Q_PROPERTY(QColor subtitleColour READ subtitleColour NOTIFY rebuilt)
    Q_PROPERTY(QColor subtitleBackground READ subtitleBackground NOTIFY rebuilt)
    Q_PROPERTY(double subtitleFontSize READ subtitleFontSize NOTIFY rebuilt)

public:
    VideoViewState(std::unique_ptr<MediaPlayer> player, std::optional<QString> streamAddress,
                   QObject *parent = nullptr);
    ~VideoViewState() override;

    // Opens the address given at creation, once its host listens; an empty one is reported as
    // an error and leaves the view without commands.
    void start();

    // A new address from the owner: opens it unless the player already holds this one.
    void updateStreamAddress(const std::optional<QString> &address);
    // Runs once after the view's first frame: applies the stored mode.
    Q_INVOKABLE void firstFrameDrawn();
    Q_INVOKABLE void setSurfaceSize(double width, double height);
    void applyAspectRatio(VideoAspectRatio mode);
    // After a failed load the player holds no media: opens the stream again and answers true.
    bool reopenFailedStream();
    // Stops the player, which empties it, and opens the same address again from its start.
    void playAgainFromStart();
    // The viewer's choices of track and subtitle: passed on to the player, and given again to
    // the same address opened anew (from its start, after a failure), as a seek would keep them.
    QCoro::Task<bool> chooseTrack(TrackKind kind, QString id);
    QCoro::Task<bool> chooseSubtitleText(QString text, QString title);
    // Ends playback and releases the player; later events and commands do nothing.
    void dispose();

    MediaPlayer *player() const { return m_player.get(); }
    // The player while the view shows a stream opened at its start, else none.
    MediaPlayer *playerForCommands() const { return m_shown && m_commandsBound ? m_player.get() : nullptr; }
    QObject *playerObject() const { return m_player.get(); }
    bool isShown() const { return m_shown; }
    bool bufferingShown() const { return m_bufferingShown; }
    const PictureMode &pictureMode() const { return m_mode; }
    QString subtitleText() const { return m_subtitleText; }
    QColor subtitleColour() const { return subtitleStyle(globalSettings()).textColour; }
    QColor subtitleBackground() const { return subtitleStyle(globalSettings()).backgroundColour; }
    double subtitleFontSize() const { return subtitleStyle(globalSettings()).fontSize; }
    const std::optional<QString> &streamAddress() const { return m_address; }

Q_SIGNALS:
    void playerChanged();
    void rebuilt();
    void bufferingShownChanged();
    void subtitleTextChanged();
    // Every change of the player, the percent not yet limited.
    void stateReported(const tarnovelle::PlayerStateReport &report);
    // The current options of one kind of track, after every change of the player's track lists.
    void tracksPublished(tarnovelle::TrackKind kind, const tarnovelle::TrackOptions &options);

private:
    // One value carried by a player event; the rest of a report comes from the player's state.
    // One change the player reported; the others stay unset.
    struct Event {
        std::optional<bool> playing{};
        std::optional<bool> completed{};
        std::optional<TimeSpan> position{};
        std::optional<double> volume{};
        std::optional<bool> buffering{};
        bool error = false;
    };

    // What the viewer chose on the stream now open; a subtitle is a track or a text given to
    // the player (with its title), whichever came last.
    struct Choices {
        std::optional<QString> audio;
        std::optional<QString> video;
        std::optional<QString> subtitleTrack;
        std::optional<std::pair<QString, QString>> subtitleText;
    };

    void listenPlayerStreams();
    void reportPlayerState(const Event &event);
    // Opens the address; the viewer's choices are kept for it when it is the one open before.
    void openStream(const QString &address, bool again);
    // Gives the new media the choices made on the one before, once it can take them.
    void chooseAgainWhenLoaded(bool loaded);
    void applyPicture();
    void rebuild() { Q_EMIT rebuilt(); }

    static QCoro::Task<> publishTrackLists(QPointer<VideoViewState> self, MediaTracks tracks);

    std::unique_ptr<MediaPlayer> m_player;
    std::optional<QString> m_address;
    std::unique_ptr<WakeLock> m_keepAwake;
    PictureMode m_mode;
    QSizeF m_surface;
    QString m_subtitleText;
    bool m_shown = true;
    bool m_bufferingShown = false;
    bool m_listening = false;
    // Opened a stream at its start: the host's commands act on the player.
    bool m_commandsBound = false;
    // The player reported an error since the stream was last opened.
    bool m_failed = false;
    bool m_firstFrameSeen = false;
    Choices m_choices;
    // The same address opened again gets the choices once its media has loaded (commands sent
    // before reach the media that went) and its tracks are known.
    enum class ChooseAgain { No, OnLoad, OnTracks };
    ChooseAgain m_chooseAgain = ChooseAgain::No;
};

} // namespace tarnovelle
