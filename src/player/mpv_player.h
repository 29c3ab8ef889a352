#pragma once

#include "player/media_player.h"

#include <QHash>
#include <QStringList>

#include <atomic>
#include <coroutine>
#include <functional>
#include <memory>

struct mpv_handle;
struct mpv_event;
struct mpv_node;

namespace tarnovelle {

// Owns one libmpv handle. The renderer keeps a share of it so that its render context can be
// freed on the render thread before the handle is destroyed.
class MpvHandle {
public:
    explicit MpvHandle(mpv_handle *handle);
    ~MpvHandle();
    MpvHandle(const MpvHandle &) = delete;
    MpvHandle &operator=(const MpvHandle &) = delete;
    mpv_handle *get() const { return m_handle; }
    // With the render API as video output libmpv must not set up a media's video before a
    // render context exists, or it plays the media without its picture. Media may be loaded
    // at once: each load is held after its stream has been opened until the render context
    // has been created (renderContextCreated, on any thread) and, for a media with subtitle
    // tracks, the owner, told by onHold (on another thread), has taken in the player's news up
    // to the hold (holdSeen). Every later load of the player is held the same way.
    void holdLoadsForRenderContext(std::function<void()> onHold);
    void renderContextCreated();
    void holdSeen();
    // Before the owner goes: onHold is not called again and no longer waited for.
    void forgetHoldCallback();
    // Counts the media libmpv has loaded; the renderer reads it to tell the first frame of
    // each new media from more frames of the one before.
    void mediaLoaded() { m_mediaSerial.fetch_add(1, std::memory_order_release); }
    quint64 mediaSerial() const { return m_mediaSerial.load(std::memory_order_acquire); }

private:
    class RenderGate;
    mpv_handle *m_handle;
    std::atomic<quint64> m_mediaSerial{0};
    std::unique_ptr<RenderGate> m_gate;
};

// Where the player sends its pictures and sound. The view renders through libmpv's render
// API ("libmpv"); headless tests use "null" for both.
struct MpvOutputs {
    QString videoOutput = QStringLiteral("libmpv");
    QString audioOutput;  // empty: libmpv's default
};

// libmpv behind the MediaPlayer interface: created with the program's fixed options, driven
// by argument-array commands, its events drained on the interface thread in the order libmpv
// produced them.
class MpvPlayer : public MediaPlayer {
    Q_OBJECT
public:
    explicit MpvPlayer(const MpvOutputs &outputs = {}, QObject *parent = nullptr);
    ~MpvPlayer() override;

    // False when libmpv could not be created or initialised; the player then does nothing.
    bool isValid() const { return m_handle != nullptr; }
    std::shared_ptr<MpvHandle> handle() const { return m_handle; }

    const MediaPlayerState &state() const override { return m_state; }
    void open(const QString &address) override;
    void play() override;
    void pause() override;
    void playOrPause() override;
    void stop() override;
    void seek(TimeSpan position) override;
    void setVolume(double volume) override;
    QCoro::Task<bool> selectTrack(TrackKind kind, QString id) override;
    QCoro::Task<bool> addSubtitle(QString text, QString title) override;
    void setPicture(const PictureProperties &picture) override;

    // Addresses the player opens: network schemes only, never local files.
    static bool isNetworkAddress(const QString &address);
    // The options set at creation, in order (name, value).
    static QList<std::pair<QString, QString>> creationOptions(const MpvOutputs &outputs);

private:
    struct ReplyAwaiter;
    ReplyAwaiter awaitReply(quint64 id);
    void drainEvents();
    void takeInHeldLoad();
    void handleEvent(const mpv_event &event);
    void handleProperty(const char *name, int format, void *data);
    void applyTrackList(const mpv_node &list);
    void setPaused(bool paused);
    void command(const QStringList &args);
    quint64 commandAsync(const QStringList &args);
    quint64 setPropertyAsync(const char *name, const QString &value);
    void updatePlaying();
    void setBuffering(bool buffering);
    void finishPending(quint64 id, int error);

    std::shared_ptr<MpvHandle> m_handle;
    MediaPlayerState m_state;
    bool m_paused = true;
    bool m_idle = true;
    bool m_loaded = false;
    bool m_drainQueued = false;
    quint64 m_nextReply = 1;
    QHash<quint64, std::function<void(int)>> m_pending;
    QString m_subtitleText;
};

} // namespace tarnovelle
