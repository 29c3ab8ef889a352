// Time from opening a stream address to the first rendered frame and to the first playing
// report, for the loopback test clip as MPEG-TS and as HLS, beside a plain libmpv run on the
// same address (default options, no picture or sound devices) and a plain libmpv render-API
// client's first rendered frame on the same address for comparison. The clips are served from
// a thread of their own.

#include "qml_plugin_imports.h"

#include "support/bench_figures.h"
#include "support/loopback_clips.h"
#include "support/plain_render_client.h"
#include "support/player_bench_setup.h"

#include "player/mpv_player.h"
#include "player/player_host.h"
#include "player/video_surface.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>

#include <mpv/client.h>

#include <cstdio>

using namespace tarnovelle;
using benchsupport::figures;
using benchsupport::LoopbackClips;
using benchsupport::median;
using benchsupport::msSince;
using benchsupport::steadyNs;

namespace {

constexpr int runs = 21;
constexpr int timeoutMs = 20000;

struct Sample {
    double frameMs = -1;       // the first picture in the view's framebuffer (render thread)
    double frameSeenMs = -1;   // its report on the interface thread, after the scene's frame
    double playingMs = -1;
};

// One open in a real window through PlayerHost.
Sample openInWindow(const QString &address)
{
    Sample sample;
    qint64 start = 0;
    PlayerHost host;
    QObject::connect(&host, &PlayerHost::stateReported, &host, [&](const PlayerStateReport &r) {
        if (r.playing && sample.playingMs < 0)
            sample.playingMs = msSince(start, steadyNs());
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

    start = steadyNs();
    host.setStreamAddress(address);
    QCoreApplication::processEvents();
    auto *surface = window.rootObject()->findChild<VideoSurface *>();
    if (!surface)
        return sample;
    QObject::connect(surface, &VideoSurface::frameRendered, [&](qint64 renderedAt) {
        if (sample.frameMs >= 0)
            return;
        sample.frameMs = msSince(start, renderedAt);
        sample.frameSeenMs = msSince(start, steadyNs());
    });
    QElapsedTimer limit;
    limit.start();
    while ((sample.frameMs < 0 || sample.playingMs < 0) && limit.elapsed() < timeoutMs)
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

} // namespace

int main(int argc, char *argv[])
{
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    QGuiApplication app(argc, argv);
    const benchsupport::PlayerBenchSetup setup;
    const LoopbackClips clips;
    if (!clips.isValid()) {
        std::fprintf(stderr, "the clips could not be made\n");
        return 1;
    }

    for (const LoopbackClips::Form form : {LoopbackClips::Form::MpegTs, LoopbackClips::Form::Hls}) {
        const QString address = clips.address(form, 1);
        const char *name = LoopbackClips::name(form);
        QList<double> frames, framesSeen, playing, plain, plainFrames, optionFrames;
        benchsupport::PlainRenderClient plainClient;
        // The same client with the player's own options (outputs aside, and without the start
        // paused, which the player lifts with its open): what the options cost, apart from the
        // video view.
        benchsupport::PlainRenderClient::Options options;
        for (const auto &option : MpvPlayer::creationOptions({})) {
            if (option.first != QLatin1String("vo") && option.first != QLatin1String("ao")
                && option.first != QLatin1String("pause"))
                options.append(option);
        }
        benchsupport::PlainRenderClient optionsClient(options);
        // Taken in turns, so that a change of the machine's load weighs on all three alike.
        for (int i = 0; i < runs; ++i) {
            const Sample sample = openInWindow(address);
            frames << sample.frameMs;
            framesSeen << sample.frameSeenMs;
            playing << sample.playingMs;
            plain << openPlain(address);
            plainFrames << plainClient.open(address);
            plainClient.close();
            optionFrames << optionsClient.open(address);
            optionsClient.close();
        }
        std::printf("%s over loopback\n", name);
        std::printf("  open -> first rendered frame:   %s\n", qPrintable(figures(frames)));
        std::printf("  open -> first frame reported on the interface thread: %s\n", qPrintable(figures(framesSeen)));
        std::printf("  open -> first playing report:   %s\n", qPrintable(figures(playing)));
        std::printf("  plain libmpv, open -> playback: %s\n", qPrintable(figures(plain)));
        std::printf("  plain libmpv render-API client, open -> first rendered frame: %s\n",
                    qPrintable(figures(plainFrames)));
        std::printf("  the same client with the player's options, open -> first rendered frame: %s\n",
                    qPrintable(figures(optionFrames)));
        std::printf("  first rendered frame, ours / plain render client: %.2f (medians; target 1.2); "
                    "ours / the client with the player's options: %.2f\n",
                    median(frames) / median(plainFrames), median(frames) / median(optionFrames));
    }
    return 0;
}
