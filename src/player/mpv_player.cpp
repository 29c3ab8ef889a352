/*
 * Plays network media through libmpv and turns its events into the state and signals of
 * MediaPlayer. Requests go out asynchronously from the interface thread; libmpv's wakeup callback
 * queues drainEvents() there, which updates the state, emits signals and resumes coroutines
 * waiting for a reply. With the "libmpv" video output a gate on a thread of its own also holds
 * each load until the render context exists and, if there are subtitle tracks, the interface
 * thread has caught up. The libmpv instance belongs to a shared MpvHandle, and without one the
 * player's requests do nothing.
 */
#include "player/mpv_player.h"

#include "player/logging.h"

#include <QCoreApplication>
#include <QMutex>
#include <QPointer>
#include <QSet>
#include <QUrl>

#include <mpv/client.h>

#include <cmath>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace tarnovelle {

namespace {

// Named options this libmpv does not know are reported once per process, not per player.
void reportMissingOption(const QString &name)
{
    // Both statics are shared by all players, so the lock covers the lookup and the insertion
    // together.
    static QMutex mutex;
    static QSet<QString> reported;
    QMutexLocker lock(&mutex);
    if (reported.contains(name))
        return;
    reported.insert(name);
    qCInfo(lcPlayer).noquote() << "libmpv has no option" << name << "- skipped";
}

// Numbers come back as decimal text: a track whose id is the integer 2 yields "2", the form
// selectTrack() later writes to libmpv. A missing key, another value format or a node that is no
// map yields an empty string.
QString nodeString(const mpv_node &map, const char *key)
{
    if (map.format != MPV_FORMAT_NODE_MAP)
        return {};
    for (int i = 0; i < map.u.list->num; ++i) {
        if (qstrcmp(map.u.list->keys[i], key) != 0)
            continue;
        const mpv_node &value = map.u.list->values[i];
        if (value.format == MPV_FORMAT_STRING)
            return QString::fromUtf8(value.u.string);
        if (value.format == MPV_FORMAT_INT64)
            return QString::number(value.u.int64);
        return {};
    }
    return {};
}

// The node must be a map, since the format is not checked here; applyTrackList() skips other
// entries beforehand. A missing key counts as false.
bool nodeFlag(const mpv_node &map, const char *key)
{
    for (int i = 0; i < map.u.list->num; ++i) {
        if (qstrcmp(map.u.list->keys[i], key) == 0 && map.u.list->values[i].format == MPV_FORMAT_FLAG)
            return map.u.list->values[i].u.flag != 0;
    }
    return false;
}

// Makes an absent title or language, which nodeString() returns as empty text, a missing value
// instead of an empty label.
std::optional<QString> optionalText(const QString &text)
{
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

const char *trackProperty(TrackKind kind)
{
    switch (kind) {
    case TrackKind::Audio:
        return "aid";
    case TrackKind::Video:
        return "vid";
    case TrackKind::Subtitle:
        return "sid";
    }
    return "sid";
}

} // namespace

MediaTracks MediaTracks::pseudoOnly()
{
    // Position and count matter: applyTrackList() marks index 1 as "no", and hasStreamTracks()
    // takes two entries as a list without streams.
    const QList<MediaTrack> pseudo{MediaTrack{QStringLiteral("auto"), {}, {}, false},
                                   MediaTrack{QStringLiteral("no"), {}, {}, false}};
    return MediaTracks{pseudo, pseudo, pseudo};
}

const QList<MediaTrack> &MediaTracks::of(TrackKind kind) const
{
    switch (kind) {
    case TrackKind::Audio:
        return audio;
    case TrackKind::Video:
        return video;
    case TrackKind::Subtitle:
        break;
    }
    return subtitle;
}

bool MediaTracks::sameLists(const MediaTracks &other) const
{
    // The four-iterator form of std::equal also compares the lengths, so a list that merely starts
    // like the other is not the same.
    const auto same = [](const QList<MediaTrack> &a, const QList<MediaTrack> &b) {
        return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                          [](const MediaTrack &x, const MediaTrack &y) { return x.sameTrack(y); });
    };
    return same(audio, other.audio) && same(video, other.video) && same(subtitle, other.subtitle);
}

bool MediaTracks::hasStreamTracks() const
{
    return audio.size() > 2 || video.size() > 2 || subtitle.size() > 2;
}

MediaPlayerFactory &mediaPlayerFactory()
{
    // Built on the first call and returned by reference: an assignment by the caller replaces it
    // for the players created afterwards.
    static MediaPlayerFactory factory = [] { return std::make_unique<MpvPlayer>(); };
    return factory;
}

// Holds libmpv's "on_preloaded" hook of every load, through a client of its own, until the
// render context exists. When the media has subtitle tracks the hold also waits for the
// interface thread to take in the player's news up to it: the owner's subtitle choice, made
// from the track list, then reaches libmpv before it picks its tracks (a choice coming after
// the start makes libmpv seek the stream again, and a Matroska stream read to its end stalled
// there). That race is the same for a later load in the same player (the next episode, another
// channel), so the hook stays for the player's lifetime. Its thread waits for the hook and does
// the libmpv calls that wait for the player's core, so neither the interface nor the render
// thread waits for them.
class MpvHandle::RenderGate {
public:
    RenderGate(mpv_handle *core, std::function<void()> onHold)
        : m_client(mpv_create_client(core, "render-gate")), m_onHold(std::move(onHold))
    {
        // Without a client or a hook no thread is started, and loads then run without being held.
        if (!m_client)
            return;
        if (mpv_hook_add(m_client, 0, "on_preloaded", 0) < 0) {
            mpv_destroy(m_client);
            m_client = nullptr;
            return;
        }
        // The client lives as long as the player: it takes only its hooks and the end, so no
        // other news piles up in its queue while a load is held.
        for (int id = MPV_EVENT_NONE + 1; id <= MPV_EVENT_HOOK; ++id) {
            if (id != MPV_EVENT_HOOK && id != MPV_EVENT_SHUTDOWN)
                mpv_request_event(m_client, mpv_event_id(id), 0);
        }
        // Started last, once the hook is registered and unwanted events are off, because from here
        // on the thread is the one that reads the client's queue.
        m_thread = std::thread([this] { run(); });
    }

    // The thread may be blocked in either of two places: mpv_wakeup() ends its wait for an event,
    // notify_all() its wait for the player. The wakeup is sent under the mutex because run()
    // clears m_client under the same mutex before destroying it, so a client already destroyed is
    // not touched.
    ~RenderGate()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_cancelled = true;
            if (m_client)
                mpv_wakeup(m_client);
        }
        m_changed.notify_all();
        if (m_thread.joinable())
            m_thread.join();
    }

    // m_open is not cleared again: once the render context has been created, later loads wait at
    // most for the player's answer.
    void open()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_open = true;
        }
        m_changed.notify_all();
    }

    // Answers the current hold only; run() clears m_seen at the next one.
    void holdSeen()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_seen = true;
        }
        m_changed.notify_all();
    }

    // The callback runs under this mutex, so when this returns it is neither running nor going to
    // run again, and the object it captured may go. Setting m_seen keeps a load held right now
    // from waiting for an answer that would not come.
    void forgetHoldCallback()
    {
        const std::lock_guard lock(m_mutex);
        m_onHold = nullptr;
        m_seen = true;
        m_changed.notify_all();
    }

private:
    // A failed query counts as "has subtitles": an unneeded wait costs little, while a skipped one
    // could let libmpv pick its tracks before the owner's choice arrives.
    static bool hasSubtitleTracks(mpv_handle *client)
    {
        int64_t count = 0;
        if (mpv_get_property(client, "track-list/count", MPV_FORMAT_INT64, &count) < 0)
            return true;
        for (int64_t i = 0; i < count; ++i) {
            const QByteArray name = "track-list/" + QByteArray::number(i) + "/type";
            char *type = mpv_get_property_string(client, name.constData());
            const bool subtitle = !type || qstrcmp(type, "sub") == 0;
            mpv_free(type);
            if (subtitle)
                return true;
        }
        return false;
    }

    // The next load's hook, or none when the gate or the player ends first.
    std::optional<uint64_t> nextHook()
    {
        for (;;) {
            // Waits without a time limit. A wakeup sent by the destructor arrives as an event
            // without a hook, and the check of m_cancelled below then ends the loop.
            const mpv_event *event = mpv_wait_event(m_client, -1);
            if (event->event_id == MPV_EVENT_SHUTDOWN)
                return std::nullopt;
            // The id is copied out at once, since the event's data is valid only until the next
            // mpv_wait_event() on this client.
            const std::optional<uint64_t> hook = event->event_id == MPV_EVENT_HOOK
                                                     ? std::optional(static_cast<const mpv_event_hook *>(event->data)->id)
                                                     : std::nullopt;
            {
                const std::lock_guard lock(m_mutex);
                if (m_cancelled) {
                    // Without the client its hook is gone as well; a hold in place ends with it.
                    if (hook)
                        mpv_hook_continue(m_client, *hook);
                    return std::nullopt;
                }
            }
            if (hook)
                return hook;
        }
    }

    void run()
    {
        // One round per load: wait for the hook, decide whether the player must answer, wait, let
        // the load go on.
        while (const std::optional<uint64_t> hook = nextHook()) {
            // Only the owner's subtitle choice, made from the track list, can change what libmpv
            // picks next; without subtitle tracks there is nothing to wait for.
            const bool subtitles = hasSubtitleTracks(m_client);
            {
                std::unique_lock lock(m_mutex);
                // Cleared before the callback asks for an answer. The mutex stays held until the
                // wait below releases it, so even a very quick holdSeen() lands after this line
                // and is not lost. For the same reason the callback must not call into the gate
                // directly; it only queues work.
                m_seen = false;
                if (m_onHold && subtitles)
                    m_onHold();
                else
                    m_seen = true;
                // Example: the first load with subtitles starts with both flags false and needs
                // renderContextCreated() as well as holdSeen(), in either order. A later load
                // without subtitles finds m_open and m_seen true and passes at once.
                m_changed.wait(lock, [this] { return (m_open && m_seen) || m_cancelled; });
            }
            // Also reached after a cancellation, so that the load does not stay stuck. The next
            // call of nextHook() then ends the loop.
            mpv_hook_continue(m_client, *hook);
        }
        // Taken out under the mutex, so the destructor sees either a client it can wake or none;
        // the destruction itself happens outside the lock.
        mpv_handle *client = nullptr;
        {
            const std::lock_guard lock(m_mutex);
            client = std::exchange(m_client, nullptr);
        }
        mpv_destroy(client);
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    // Null when the set-up failed, and again after the thread has finished with it.
    mpv_handle *m_client;
    std::function<void()> m_onHold;  // called on the gate's thread, under the mutex
    // The three flags are guarded by m_mutex. m_open lasts for the gate's lifetime, m_seen belongs
    // to one load, and m_cancelled ends everything.
    bool m_open = false;
    bool m_seen = false;
    bool m_cancelled = false;
    std::thread m_thread;
};

// Takes ownership of the handle; the destructor terminates the libmpv instance.
MpvHandle::MpvHandle(mpv_handle *handle) : m_handle(handle) {}

MpvHandle::~MpvHandle()
{
    // The gate's client goes first: libmpv's teardown waits for every client.
    m_gate.reset();
    if (m_handle)
        mpv_terminate_destroy(m_handle);
}

void MpvHandle::holdLoadsForRenderContext(std::function<void()> onHold)
{
    // Only the first call sets up a gate; a callback passed later is ignored.
    if (!m_gate)
        m_gate = std::make_unique<RenderGate>(m_handle, std::move(onHold));
}

void MpvHandle::renderContextCreated()
{
    // No gate exists for other video outputs, and then there is nothing to release.
    if (m_gate)
        m_gate->open();
}

void MpvHandle::holdSeen()
{
    if (m_gate)
        m_gate->holdSeen();
}

void MpvHandle::forgetHoldCallback()
{
    if (m_gate)
        m_gate->forgetHoldCallback();
}

// Suspends a coroutine until libmpv answers one asynchronous request.
struct MpvPlayer::ReplyAwaiter {
    MpvPlayer *player;
    quint64 id;
    // Starts as a failure, so that an awaiter for id 0, which does not suspend, reports the
    // request as refused.
    int error = MPV_ERROR_GENERIC;

    bool await_ready() const noexcept { return id == 0; }
    void await_suspend(std::coroutine_handle<> handle)
    {
        // The awaiter lives in the suspended coroutine's frame, so capturing it is valid until the
        // resume. The result is stored first, because resuming may run the coroutine to its end
        // and destroy the awaiter. Replies are handled only in drainEvents() on the interface
        // thread, so none can slip in between the request and this insertion.
        player->m_pending.insert(id, [this, handle](int result) {
            error = result;
            handle.resume();
        });
    }
    int await_resume() const noexcept { return error; }
};

QList<std::pair<QString, QString>> MpvPlayer::creationOptions(const MpvOutputs &outputs)
{
    // The rest of the class relies on several of these. "idle" keeps libmpv running without a
    // media, "keep-open" holds a finished file so that "eof-reached" can report the end, and
    // "pause" starts the player paused until open() releases it. Subtitles are not drawn by
    // libmpv, as their text goes out through subtitleTextChanged(). The two demuxer limits are 32
    // MiB each (32 x 1024 x 1024 = 33554432).
    QList<std::pair<QString, QString>> options{
        {QStringLiteral("idle"), QStringLiteral("yes")},
        {QStringLiteral("keep-open"), QStringLiteral("yes")},
        {QStringLiteral("pause"), QStringLiteral("yes")},
        {QStringLiteral("network-timeout"), QStringLiteral("5")},
        {QStringLiteral("demuxer-max-bytes"), QStringLiteral("33554432")},
        {QStringLiteral("demuxer-max-back-bytes"), QStringLiteral("33554432")},
        // No "file" in the whitelist: a remote playlist must not reach local files.
        {QStringLiteral("demuxer-lavf-o"),
         QStringLiteral("seg_max_retry=5,strict=experimental,allowed_extensions=ALL,"
                        "protocol_whitelist=[udp,rtp,tcp,tls,data,http,https,crypto]")},
        {QStringLiteral("subs-fallback"), QStringLiteral("yes")},
        {QStringLiteral("subs-with-matching-audio"), QStringLiteral("yes")},
        {QStringLiteral("sub-ass"), QStringLiteral("no")},
        {QStringLiteral("sub-visibility"), QStringLiteral("no")},
        {QStringLiteral("secondary-sub-visibility"), QStringLiteral("no")},
        {QStringLiteral("osc"), QStringLiteral("no")},
        {QStringLiteral("osd-level"), QStringLiteral("0")},
        {QStringLiteral("audio-display"), QStringLiteral("no")},
        {QStringLiteral("scale"), QStringLiteral("bilinear")},
        {QStringLiteral("dscale"), QStringLiteral("bilinear")},
        {QStringLiteral("dither"), QStringLiteral("no")},
        {QStringLiteral("correct-downscaling"), QStringLiteral("no")},
        {QStringLiteral("linear-downscaling"), QStringLiteral("no")},
        {QStringLiteral("sigmoid-upscaling"), QStringLiteral("no")},
        {QStringLiteral("hdr-compute-peak"), QStringLiteral("no")},
        // A stream address must never start an outside program, a script or a user config.
        {QStringLiteral("ytdl"), QStringLiteral("no")},
        {QStringLiteral("load-scripts"), QStringLiteral("no")},
        {QStringLiteral("config"), QStringLiteral("no")},
        {QStringLiteral("vo"), outputs.videoOutput},
    };
    // With no audio output named the option is left out, and libmpv chooses one itself.
    if (!outputs.audioOutput.isEmpty())
        options.append({QStringLiteral("ao"), outputs.audioOutput});
    // Through the render API a frame is handed over when it is due, not up to 50 ms before:
    // with the lead, libmpv's render call holds the scene's shared render thread until the
    // frame's display time, and a newly loaded file's video set-up waits for the previous
    // file's last frame to be due, which delays each channel switch by most of a frame.
    if (outputs.videoOutput == QLatin1String("libmpv"))
        options.append({QStringLiteral("video-timing-offset"), QStringLiteral("0")});
    return options;
}

// Options go in before mpv_initialize(), observers after it. An early return leaves m_handle null,
// the state that the other methods check for.
MpvPlayer::MpvPlayer(const MpvOutputs &outputs, QObject *parent) : MediaPlayer(parent)
{
    mpv_handle *raw = mpv_create();
    if (!raw) {
        qCWarning(lcPlayer) << "libmpv could not be created";
        return;
    }
    // Owns the raw handle from here on, so the return after a failed start also frees it.
    auto handle = std::make_shared<MpvHandle>(raw);
    for (const auto &[name, value] : creationOptions(outputs)) {
        const int result = mpv_set_option_string(raw, name.toUtf8().constData(), value.toUtf8().constData());
        if (result == MPV_ERROR_OPTION_NOT_FOUND)
            reportMissingOption(name);
        else if (result < 0)
            qCWarning(lcPlayer).noquote() << "libmpv option" << name << "=" << value << "refused:" << mpv_error_string(result);
    }
    // Options refused above are only logged; a failed start is what leaves the player without a
    // handle.
    if (const int result = mpv_initialize(raw); result < 0) {
        qCWarning(lcPlayer) << "libmpv could not start:" << mpv_error_string(result);
        return;
    }
    mpv_request_log_messages(raw, "warn");
    // The names and formats must match what handleProperty() compares and casts. Observing also
    // delivers the current value once, which fills the initial state.
    mpv_observe_property(raw, 0, "pause", MPV_FORMAT_FLAG);
    mpv_observe_property(raw, 0, "idle-active", MPV_FORMAT_FLAG);
    mpv_observe_property(raw, 0, "eof-reached", MPV_FORMAT_FLAG);
    mpv_observe_property(raw, 0, "time-pos", MPV_FORMAT_DOUBLE);
    mpv_observe_property(raw, 0, "duration", MPV_FORMAT_DOUBLE);
    mpv_observe_property(raw, 0, "volume", MPV_FORMAT_DOUBLE);
    mpv_observe_property(raw, 0, "paused-for-cache", MPV_FORMAT_FLAG);
    mpv_observe_property(raw, 0, "track-list", MPV_FORMAT_NODE);
    mpv_observe_property(raw, 0, "sub-text", MPV_FORMAT_STRING);
    mpv_observe_property(raw, 0, "dwidth", MPV_FORMAT_INT64);
    mpv_observe_property(raw, 0, "dheight", MPV_FORMAT_INT64);
    // Called on libmpv's threads: only hand the work over to the interface thread.
    mpv_set_wakeup_callback(
        raw,
        [](void *self) {
            QMetaObject::invokeMethod(static_cast<MpvPlayer *>(self), &MpvPlayer::drainEvents, Qt::QueuedConnection);
        },
        this);
    // Only this output gets a render context. With another one the gate would not be opened, and
    // each load would be held for good.
    if (outputs.videoOutput == QLatin1String("libmpv")) {
        // Runs on the gate's thread with its mutex held, so it may only queue the call.
        handle->holdLoadsForRenderContext([this] {
            QMetaObject::invokeMethod(this, &MpvPlayer::takeInHeldLoad, Qt::QueuedConnection);
        });
    }
    m_handle = std::move(handle);
}

// Both callbacks hold a pointer to this object, so they are detached before anything else. The
// handle is shared and may outlive the player, hence the explicit stop; its reply id 0 belongs to
// no waiting coroutine.
MpvPlayer::~MpvPlayer()
{
    if (m_handle) {
        m_handle->forgetHoldCallback();
        mpv_set_wakeup_callback(m_handle->get(), nullptr, nullptr);
        const char *stopArgs[] = {"stop", nullptr};
        mpv_command_async(m_handle->get(), 0, stopArgs);
    }
    // Waiting commands complete as refused, after this object is gone.
    const auto pending = std::exchange(m_pending, {});
    // The resumed coroutines see MPV_ERROR_GENERIC and return false. They run when the player no
    // longer exists, so the code after a co_await in selectTrack() and addSubtitle() must not use
    // its members.
    for (const auto &finish : pending)
        QMetaObject::invokeMethod(QCoreApplication::instance(), [finish] { finish(MPV_ERROR_GENERIC); }, Qt::QueuedConnection);
}

bool MpvPlayer::isNetworkAddress(const QString &address)
{
    static const QSet<QString> schemes{QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("rtmp"),
                                       QStringLiteral("rtsp"), QStringLiteral("udp"), QStringLiteral("rtp")};
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    return url.isValid() && schemes.contains(url.scheme().toLower()) && !url.host().isEmpty();
}

void MpvPlayer::command(const QStringList &args)
{
    // The id is dropped, so the reply finds no waiting entry and is ignored. An immediate refusal
    // is still logged.
    commandAsync(args);
}

quint64 MpvPlayer::commandAsync(const QStringList &args)
{
    if (!m_handle)
        return 0;
    // argv points into these byte arrays, so it is filled only when they are complete, and they
    // must outlive the call. libmpv finds the end of the list by the null pointer.
    std::vector<QByteArray> bytes;
    bytes.reserve(args.size());
    for (const QString &arg : args)
        bytes.push_back(arg.toUtf8());
    std::vector<const char *> argv;
    for (const QByteArray &b : bytes)
        argv.push_back(b.constData());
    argv.push_back(nullptr);
    // 0 means "refused" to the callers, so a real request must not be given that number.
    const quint64 id = m_nextReply++;
    if (const int result = mpv_command_async(m_handle->get(), id, argv.data()); result < 0) {
        // Only the command's name is logged, as its arguments can contain a stream address.
        qCWarning(lcPlayer).noquote() << "libmpv command" << args.value(0) << "refused:" << mpv_error_string(result);
        return 0;
    }
    return id;
}

quint64 MpvPlayer::setPropertyAsync(const char *name, const QString &value)
{
    if (!m_handle)
        return 0;
    // For the string format libmpv expects a pointer to the char pointer, hence the separate
    // variable. It converts the text to the property's own type.
    QByteArray bytes = value.toUtf8();
    char *data = bytes.data();
    const quint64 id = m_nextReply++;
    if (const int result = mpv_set_property_async(m_handle->get(), id, name, MPV_FORMAT_STRING, &data); result < 0) {
        qCWarning(lcPlayer).noquote() << "libmpv property" << name << "refused:" << mpv_error_string(result);
        return 0;
    }
    return id;
}

MpvPlayer::ReplyAwaiter MpvPlayer::awaitReply(quint64 id)
{
    return ReplyAwaiter{this, id};
}

void MpvPlayer::open(const QString &address)
{
    // A rejected address still stops the current media. The error is queued, so the caller gets it
    // after open() has returned, not from inside the call.
    if (!isNetworkAddress(address)) {
        qCWarning(lcPlayer).noquote() << "not a network address, not opened:" << redact(address);
        command({QStringLiteral("stop")});
        QPointer<MpvPlayer> self(this);
        QMetaObject::invokeMethod(
            this, [self] { if (self) Q_EMIT self->errorOccurred(QStringLiteral("unsupported address")); },
            Qt::QueuedConnection);
        return;
    }
    // Reported at once, without waiting for libmpv; the start of playback or the end of the file
    // clears it.
    setBuffering(true);
    command({QStringLiteral("loadfile"), address, QStringLiteral("replace")});
    // The pause property outlasts a change of media, so without this a new stream would stay
    // paused after pause() or after creation.
    setPaused(false);
}

void MpvPlayer::setPaused(bool paused)
{
    setPropertyAsync("pause", paused ? QStringLiteral("yes") : QStringLiteral("no"));
}

void MpvPlayer::play()
{
    setPaused(false);
}

void MpvPlayer::pause()
{
    setPaused(true);
}

void MpvPlayer::playOrPause()
{
    command({QStringLiteral("cycle"), QStringLiteral("pause")});
}

void MpvPlayer::stop()
{
    command({QStringLiteral("stop")});
}

void MpvPlayer::seek(TimeSpan position)
{
    // Microseconds become seconds with six decimals, which keeps the full precision: 1500000 gives
    // "1.500000". The 'f' format avoids an exponent for large or tiny values.
    const double seconds = std::chrono::duration<double>(position).count();
    command({QStringLiteral("seek"), QString::number(seconds, 'f', 6), QStringLiteral("absolute")});
}

void MpvPlayer::setVolume(double volume)
{
    setPropertyAsync("volume", QString::number(volume, 'f', 3));
}

// The id is taken by value because the coroutine's frame must own it across the suspension.
// Example: Subtitle with "no" sets "sid" to "no", which switches subtitles off.
QCoro::Task<bool> MpvPlayer::selectTrack(TrackKind kind, QString id)
{
    const quint64 request = setPropertyAsync(trackProperty(kind), id);
    if (request == 0)
        co_return false;
    const int error = co_await awaitReply(request);
    co_return error >= 0;
}

QCoro::Task<bool> MpvPlayer::addSubtitle(QString text, QString title)
{
    const quint64 request = commandAsync({QStringLiteral("sub-add"), QStringLiteral("memory://") + text,
                                          QStringLiteral("select"), title});
    if (request == 0)
        co_return false;
    const int error = co_await awaitReply(request);
    co_return error >= 0;
}

void MpvPlayer::setPicture(const PictureProperties &picture)
{
    setPropertyAsync("video-aspect-override",
                     picture.aspectOverride ? QString::number(*picture.aspectOverride, 'g', 17) : QStringLiteral("no"));
    // Seventeen significant digits let a double survive the trip through text unchanged.
    setPropertyAsync("panscan", QString::number(picture.panscan, 'g', 17));
    setPropertyAsync("keepaspect", picture.keepAspect ? QStringLiteral("yes") : QStringLiteral("no"));
    setPropertyAsync("video-zoom", QString::number(picture.zoom, 'g', 17));
}

void MpvPlayer::finishPending(quint64 id, int error)
{
    // Removed before it is called, since the resumed coroutine may send new requests and change
    // m_pending. An unknown id yields an empty function and is skipped.
    if (auto finish = m_pending.take(id))
        finish(error);
}

void MpvPlayer::takeInHeldLoad()
{
    // Draining comes before the answer: a track choice made by a tracksChanged handler is then
    // already sent when the gate lets the load go on.
    drainEvents();
    if (m_handle)
        m_handle->holdSeen();
}

void MpvPlayer::drainEvents()
{
    // A signal handler may dispose of this player; stop draining at once when it does.
    QPointer<MpvPlayer> self(this);
    while (self && m_handle) {
        // Zero means do not wait. One wakeup can stand for several events, so the loop runs until
        // the queue reports none; an event is valid only until the next call.
        mpv_event *event = mpv_wait_event(m_handle->get(), 0);
        if (event->event_id == MPV_EVENT_NONE)
            break;
        handleEvent(*event);
    }
}

void MpvPlayer::handleEvent(const mpv_event &event)
{
    switch (event.event_id) {
    case MPV_EVENT_PROPERTY_CHANGE: {
        const auto *property = static_cast<const mpv_event_property *>(event.data);
        handleProperty(property->name, property->format, property->data);
        break;
    }
    case MPV_EVENT_COMMAND_REPLY:
    case MPV_EVENT_SET_PROPERTY_REPLY:
        finishPending(event.reply_userdata, event.error);
        break;
    case MPV_EVENT_START_FILE:
        // Between the start of a file and its loading nothing counts as playing, even when not
        // paused.
        m_loaded = false;
        updatePlaying();
        break;
    case MPV_EVENT_FILE_LOADED:
        m_handle->mediaLoaded();
        // Set before the signal, so a mediaLoaded handler already reads the new playing state.
        m_loaded = true;
        updatePlaying();
        Q_EMIT mediaLoaded();
        break;
    case MPV_EVENT_PLAYBACK_RESTART:
        // Sent when playback starts or resumes after a load or a seek.
        setBuffering(false);
        break;
    case MPV_EVENT_END_FILE: {
        const auto *end = static_cast<const mpv_event_end_file *>(event.data);
        m_loaded = false;
        updatePlaying();
        setBuffering(false);
        // A stop, a replacement or a normal end is no error. The state is already settled when
        // errorOccurred goes out.
        if (end->reason == MPV_END_FILE_REASON_ERROR) {
            const QString text = QString::fromUtf8(mpv_error_string(end->error));
            qCWarning(lcPlayer).noquote() << "playback failed:" << text;
            Q_EMIT errorOccurred(text);
        }
        break;
    }
    case MPV_EVENT_LOG_MESSAGE: {
        const auto *log = static_cast<const mpv_event_log_message *>(event.data);
        // libmpv prints whole stream addresses, credentials included.
        qCWarning(lcPlayer).noquote() << "libmpv" << log->prefix << redact(QString::fromUtf8(log->text).trimmed());
        break;
    }
    default:
        break;
    }
}

void MpvPlayer::handleProperty(const char *name, int format, void *data)
{
    // libmpv sends no value while a property is unavailable, as the position is without a media.
    // The helpers below then read false or zero, and the branches that must keep their old value
    // test this themselves.
    const bool none = format == MPV_FORMAT_NONE || data == nullptr;
    const auto flag = [&] { return !none && *static_cast<int *>(data) != 0; };
    const auto real = [&] { return none ? 0.0 : *static_cast<double *>(data); };
    const auto integer = [&] { return none ? qint64(0) : *static_cast<qint64 *>(data); };

    if (qstrcmp(name, "pause") == 0) {
        m_paused = flag();
        updatePlaying();
    } else if (qstrcmp(name, "idle-active") == 0) {
        m_idle = flag();
        m_state.hasMedia = !m_idle;
        updatePlaying();
    } else if (qstrcmp(name, "eof-reached") == 0) {
        const bool completed = flag();
        if (completed != m_state.completed) {
            m_state.completed = completed;
            // The completion report already sees playback as ended.
            updatePlaying();
            Q_EMIT completedChanged(completed);
        }
    } else if (qstrcmp(name, "time-pos") == 0) {
        // Seconds become whole microseconds: 1.5 gives 1500000. Rounding avoids losing one when
        // the product falls just below a whole number.
        const TimeSpan position(qint64(std::llround(real() * 1e6)));
        if (position != m_state.position) {
            m_state.position = position;
            Q_EMIT positionChanged(position);
        }
    } else if (qstrcmp(name, "duration") == 0) {
        // No signal announces the duration; it is read from state().
        m_state.duration = TimeSpan(qint64(std::llround(real() * 1e6)));
    } else if (qstrcmp(name, "volume") == 0) {
        // An unavailable volume keeps the last known one instead of falling to 0.
        if (!none && real() != m_state.volume) {
            m_state.volume = real();
            Q_EMIT volumeChanged(m_state.volume);
        }
    } else if (qstrcmp(name, "paused-for-cache") == 0) {
        // While the property is unavailable, the buffering reported by open() must stay as it is.
        if (!none)
            setBuffering(flag());
    } else if (qstrcmp(name, "track-list") == 0) {
        // Copied first, because both branches below overwrite the list that is compared.
        const MediaTracks before = m_state.tracks;
        if (none || format != MPV_FORMAT_NODE)
            m_state.tracks = MediaTracks::pseudoOnly();
        else
            applyTrackList(*static_cast<mpv_node *>(data));
        // libmpv also announces a new selection as a new list; only real list changes count.
        if (!m_state.tracks.sameLists(before))
            Q_EMIT tracksChanged(m_state.tracks);
    } else if (qstrcmp(name, "sub-text") == 0) {
        const QString text = none ? QString() : QString::fromUtf8(*static_cast<char **>(data));
        if (text != m_subtitleText) {
            m_subtitleText = text;
            Q_EMIT subtitleTextChanged(text);
        }
    } else if (qstrcmp(name, "dwidth") == 0 || qstrcmp(name, "dheight") == 0) {
        // Width and height arrive as separate events. Going from 1280x720 to 1920x1080 with the
        // width first, handlers see 1920x720 before the final size.
        QSize size = m_state.videoSize;
        if (name[1] == 'w')
            size.setWidth(int(integer()));
        else
            size.setHeight(int(integer()));
        if (size != m_state.videoSize) {
            m_state.videoSize = size;
            Q_EMIT videoSizeChanged(size);
        }
    }
}

void MpvPlayer::applyTrackList(const mpv_node &list)
{
    MediaTracks tracks = MediaTracks::pseudoOnly();
    // Indexed like kind below: 0 audio, 1 video, 2 subtitle.
    bool anySelected[3] = {false, false, false};
    if (list.format == MPV_FORMAT_NODE_ARRAY) {
        for (int i = 0; i < list.u.list->num; ++i) {
            const mpv_node &entry = list.u.list->values[i];
            if (entry.format != MPV_FORMAT_NODE_MAP)
                continue;
            const QString type = nodeString(entry, "type");
            MediaTrack track{nodeString(entry, "id"), optionalText(nodeString(entry, "title")),
                             optionalText(nodeString(entry, "lang")), nodeFlag(entry, "selected")};
            int kind = -1;
            if (type == QLatin1String("audio"))
                kind = 0;
            else if (type == QLatin1String("video"))
                kind = 1;
            else if (type == QLatin1String("sub"))
                kind = 2;
            // Entries of any other type are left out of the lists.
            if (kind < 0)
                continue;
            anySelected[kind] = anySelected[kind] || track.selected;
            (kind == 0 ? tracks.audio : kind == 1 ? tracks.video : tracks.subtitle).append(track);
        }
    }
    // A kind with no selected stream track is switched off.
    if (!anySelected[0])
        tracks.audio[1].selected = true;
    if (!anySelected[1])
        tracks.video[1].selected = true;
    if (!anySelected[2])
        tracks.subtitle[1].selected = true;
    // Only stored here; handleProperty() compares it with the former lists and decides on the
    // signal.
    m_state.tracks = tracks;
}

void MpvPlayer::updatePlaying()
{
    // All four conditions are needed: with "keep-open" a finished file stays loaded, so without
    // the last one it could still count as playing.
    const bool playing = !m_paused && !m_idle && m_loaded && !m_state.completed;
    if (playing != m_state.playing) {
        m_state.playing = playing;
        Q_EMIT playingChanged(playing);
    }
}

void MpvPlayer::setBuffering(bool buffering)
{
    // open(), the cache state and the file events all report here, so repeats are dropped and
    // handlers see only real changes.
    if (buffering == m_state.buffering)
        return;
    m_state.buffering = buffering;
    Q_EMIT bufferingChanged(buffering);
}

} // namespace tarnovelle
