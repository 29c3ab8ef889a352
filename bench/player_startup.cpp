// Time from opening a stream address to the first rendered frame and to the first playing
// report, for the loopback test clip as MPEG-TS and as HLS, beside a plain libmpv run on the
// same address (default options, no picture or sound devices) and a plain libmpv render-API
// client's first rendered frame on the same address for comparison.

#include "qml_plugin_imports.h"

#include "support/fixture_server.h"
#include "support/media_clip.h"

#include "catalog/preferences_store.h"
#include "player/mpv_player.h"
#include "player/player_host.h"
#include "player/video_surface.h"

#include <QElapsedTimer>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>
#include <QThread>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QTest>

#include <mpv/client.h>
#include <mpv/render_gl.h>

#include <algorithm>
#include <atomic>
#include <clocale>
#include <cstdio>

using namespace tarnovelle;

namespace {

constexpr int runs = 7;
constexpr int timeoutMs = 20000;

struct Sample {
    double frameMs = -1;
    double playingMs = -1;
    double switchMs = -1;  // a second address in the same view, as a channel switch
};

// One open in a real window through PlayerHost.
Sample openInWindow(const QString &address)
{
    Sample sample;
    auto commands = std::make_shared<PlayerCommands>();
    QElapsedTimer clock;
    bool switching = false;
    bool stoppedForSwitch = false;
    PlayerHost host(commands, [&](const PlayerStateReport &r) {
        if (r.playing && sample.playingMs < 0)
            sample.playingMs = clock.nsecsElapsed() / 1e6;
        if (switching && !r.playing)
            stoppedForSwitch = true;
        if (switching && stoppedForSwitch && r.playing && sample.switchMs < 0)
            sample.switchMs = clock.nsecsElapsed() / 1e6;
    });
    QQuickView window;
    window.engine()->addImportPath(QStringLiteral("qrc:/"));
    window.setInitialProperties({{QStringLiteral("host"), QVariant::fromValue(&host)}});
    window.setResizeMode(QQuickView::SizeRootObjectToView);
    window.setSource(QUrl(QStringLiteral("qrc:/Tarnovelle/Player/PlayerHostView.qml")));
    window.resize(960, 540);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return sample;

    clock.start();
    host.setStreamAddress(address);
    QCoreApplication::processEvents();
    auto *surface = window.rootObject()->findChild<VideoSurface *>();
    if (!surface)
        return sample;
    QObject::connect(surface, &VideoSurface::frameRendered, [&] { sample.frameMs = clock.nsecsElapsed() / 1e6; });
    QElapsedTimer limit;
    limit.start();
    while ((sample.frameMs < 0 || sample.playingMs < 0) && limit.elapsed() < timeoutMs)
        QTest::qWait(2);
    QTest::qWait(300);
    switching = true;
    clock.restart();
    host.setStreamAddress(address + QStringLiteral("?switch"));
    limit.restart();
    while (sample.switchMs < 0 && limit.elapsed() < timeoutMs)
        QTest::qWait(2);
    return sample;
}

// The same address in libmpv with its defaults: time to the first playback restart.
double openPlain(const QString &address)
{
    mpv_handle *mpv = mpv_create();
    mpv_set_option_string(mpv, "vo", "null");
    mpv_set_option_string(mpv, "ao", "null");
    mpv_set_option_string(mpv, "config", "no");
    mpv_set_option_string(mpv, "ytdl", "no");
    mpv_set_option_string(mpv, "load-scripts", "no");
    mpv_initialize(mpv);
    const QByteArray url = address.toUtf8();
    QElapsedTimer clock;
    clock.start();
    const char *args[] = {"loadfile", url.constData(), nullptr};
    mpv_command(mpv, args);
    double ms = -1;
    while (clock.elapsed() < timeoutMs) {
        // The loopback server answers on this thread.
        QCoreApplication::processEvents();
        mpv_event *event = mpv_wait_event(mpv, 0.001);
        if (event->event_id == MPV_EVENT_PLAYBACK_RESTART) {
            ms = clock.nsecsElapsed() / 1e6;
            break;
        }
        if (event->event_id == MPV_EVENT_END_FILE)
            break;
        if (event->event_id == MPV_EVENT_NONE)
            continue;
    }
    mpv_terminate_destroy(mpv);
    return ms;
}

// A plain libmpv render-API client on the same address: an OpenGL context of its own, an
// offscreen framebuffer, libmpv's defaults apart from the outputs; the time from creating the
// player to the first frame it renders, the same span our video view reports.
double openPlainRender(const QString &address)
{
    QOffscreenSurface surface;
    surface.create();
    QOpenGLContext context;
    if (!context.create() || !context.makeCurrent(&surface))
        return -1;
    QOpenGLFramebufferObject target(960, 540);
    // Our view creates its player and render context when it is given the address, so the
    // clock starts before they are made here too; the window and its GL context exist in both.
    QElapsedTimer clock;
    clock.start();
    mpv_handle *mpv = mpv_create();
    mpv_set_option_string(mpv, "vo", "libmpv");
    mpv_set_option_string(mpv, "ao", "null");
    mpv_set_option_string(mpv, "config", "no");
    mpv_set_option_string(mpv, "ytdl", "no");
    mpv_set_option_string(mpv, "load-scripts", "no");
    mpv_initialize(mpv);
    mpv_opengl_init_params gl{[](void *, const char *name) -> void * {
                                  return reinterpret_cast<void *>(QOpenGLContext::currentContext()->getProcAddress(name));
                              },
                              nullptr};
    mpv_render_param create[] = {{MPV_RENDER_PARAM_API_TYPE, const_cast<char *>(MPV_RENDER_API_TYPE_OPENGL)},
                                 {MPV_RENDER_PARAM_OPENGL_INIT_PARAMS, &gl},
                                 {MPV_RENDER_PARAM_INVALID, nullptr}};
    mpv_render_context *render = nullptr;
    if (mpv_render_context_create(&render, mpv, create) < 0) {
        mpv_terminate_destroy(mpv);
        return -1;
    }
    std::atomic<bool> wake{false};
    mpv_render_context_set_update_callback(
        render, [](void *flag) { static_cast<std::atomic<bool> *>(flag)->store(true); }, &wake);
    const QByteArray url = address.toUtf8();
    const char *args[] = {"loadfile", url.constData(), nullptr};
    mpv_command(mpv, args);
    double ms = -1;
    bool ended = false;
    while (ms < 0 && !ended && clock.elapsed() < timeoutMs) {
        // The loopback server answers on this thread.
        QCoreApplication::processEvents();
        for (mpv_event *event = mpv_wait_event(mpv, 0); event->event_id != MPV_EVENT_NONE; event = mpv_wait_event(mpv, 0))
            ended = ended || event->event_id == MPV_EVENT_END_FILE;
        if (!wake.exchange(false)) {
            QThread::usleep(200);
            continue;
        }
        if (mpv_render_context_update(render) & MPV_RENDER_UPDATE_FRAME) {
            mpv_opengl_fbo fbo{int(target.handle()), target.width(), target.height(), 0};
            int flip = 1;
            mpv_render_param params[] = {{MPV_RENDER_PARAM_OPENGL_FBO, &fbo},
                                         {MPV_RENDER_PARAM_FLIP_Y, &flip},
                                         {MPV_RENDER_PARAM_INVALID, nullptr}};
            mpv_render_context_render(render, params);
            context.functions()->glFinish();
            ms = clock.nsecsElapsed() / 1e6;
        }
    }
    mpv_render_context_free(render);
    mpv_terminate_destroy(mpv);
    context.doneCurrent();
    return ms;
}

double median(QList<double> values)
{
    values.removeIf([](double v) { return v < 0; });
    if (values.isEmpty())
        return -1;
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

QString figures(QList<double> values)
{
    values.removeIf([](double v) { return v < 0; });
    if (values.isEmpty())
        return QStringLiteral("no result");
    std::sort(values.begin(), values.end());
    return QStringLiteral("median %1 ms, min %2 ms, max %3 ms (%4 runs)")
        .arg(values.at(values.size() / 2), 0, 'f', 1)
        .arg(values.first(), 0, 'f', 1)
        .arg(values.last(), 0, 'f', 1)
        .arg(values.size());
}

} // namespace

int main(int argc, char *argv[])
{
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    QGuiApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    QTemporaryDir prefs;
    PreferencesStore::useFile(prefs.filePath(QStringLiteral("prefs.ini")));
    qputenv("QT_LOGGING_RULES", "tarnovelle.player.info=false");

    testsupport::FixtureServer server;
    const testsupport::MediaClip ts = testsupport::mediaClip(testsupport::ClipKind::MpegTs);
    const testsupport::MediaClip hls = testsupport::mediaClip(testsupport::ClipKind::Hls);
    if (!ts.isValid() || !hls.isValid()) {
        std::fprintf(stderr, "the clips could not be made\n");
        return 1;
    }
    server.serveFile(QStringLiteral("/live/bench/pw/1.ts"), ts.mainPath(), "video/mp2t");
    for (const QString &file : hls.files) {
        server.serveFile(QStringLiteral("/hls/") + file, hls.directory + QLatin1Char('/') + file,
                         file.endsWith(QLatin1String(".m3u8")) ? "application/vnd.apple.mpegurl" : "video/mp2t");
    }
    mediaPlayerFactory() = [] {
        return std::make_unique<MpvPlayer>(MpvOutputs{QStringLiteral("libmpv"), QStringLiteral("null")});
    };

    const QList<std::pair<const char *, QString>> streams{
        {"MPEG-TS", server.baseUrl() + QStringLiteral("/live/bench/pw/1.ts")},
        {"HLS", server.baseUrl() + QStringLiteral("/hls/clip.m3u8")}};
    for (const auto &[name, address] : streams) {
        QList<double> frames, playing, switches, plain, plainFrames;
        for (int i = 0; i < runs; ++i) {
            const Sample sample = openInWindow(address);
            frames << sample.frameMs;
            playing << sample.playingMs;
            switches << sample.switchMs;
        }
        for (int i = 0; i < runs; ++i)
            plain << openPlain(address);
        for (int i = 0; i < runs; ++i)
            plainFrames << openPlainRender(address);
        std::printf("%s over loopback\n", name);
        std::printf("  open -> first rendered frame:   %s\n", qPrintable(figures(frames)));
        std::printf("  open -> first playing report:   %s\n", qPrintable(figures(playing)));
        std::printf("  switch in the same view -> playing report: %s\n", qPrintable(figures(switches)));
        std::printf("  plain libmpv, open -> playback: %s\n", qPrintable(figures(plain)));
        std::printf("  plain libmpv render-API client, open -> first rendered frame: %s\n",
                    qPrintable(figures(plainFrames)));
        std::printf("  first rendered frame, ours / plain render client: %.2f (medians; target 1.2)\n",
                    median(frames) / median(plainFrames));
    }
    return 0;
}
