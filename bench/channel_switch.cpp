// Zapping in the live TV preview: the time from a channel switch (the preview's one player
// host given the next channel's address, a new "loadfile" on the same player) to the first
// rendered frame of the new channel, on the loopback clip as MPEG-TS and as HLS, beside a plain
// libmpv render-API client that loads the same address into its playing player, in turns in
// the same run.

#include "qml_plugin_imports.h"

#include "support/bench_figures.h"
#include "support/loopback_clips.h"
#include "support/plain_render_client.h"
#include "support/player_bench_setup.h"

#include "livetv/channel_preview_panel_state.h"
#include "support/fake_catalog_store.h"
#include "player/video_surface.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>

#include <cstdio>

using namespace tarnovelle;
using benchsupport::figures;
using benchsupport::LoopbackClips;
using benchsupport::median;
using benchsupport::msSince;
using benchsupport::steadyNs;

namespace {

constexpr int switches = 9;
constexpr int timeoutMs = 20000;

// The live session selects the channel and plays its address, as the screen does.
void switchChannel(LiveSession &session, const QString &address, int number)
{
    auto channel = std::make_shared<Channel>();
    channel->stream_id = number;
    channel->name = QStringLiteral("Channel %1").arg(number);
    session.setSelectedChannel(channel, {});
    session.setStreamAddress(address);
}

// The preview panel in a real window, switched from channel to channel; each figure is one
// switch to the first rendered frame of the new channel.
QList<double> switchInPreview(const LoopbackClips &clips, LoopbackClips::Form form)
{
    QList<double> times;
    testsupport::UnopenedStore store;   // the preview reads nothing of the catalogue here
    LiveSession session;
    ChannelPreviewPanelState panel(store, session);
    QQuickView window;
    window.engine()->addImportPath(QStringLiteral("qrc:/"));
    window.setInitialProperties({{QStringLiteral("panel"), QVariant::fromValue(&panel)}});
    window.setResizeMode(QQuickView::SizeRootObjectToView);
    window.setSource(QUrl(QStringLiteral("qrc:/Tarnovelle/LiveTv/ChannelPreviewPanel.qml")));
    window.resize(1280, 720);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return times;

    qint64 start = 0;
    double frameMs = -1;
    QMetaObject::Connection frames;
    const auto waitForFrame = [&]() -> double {
        QElapsedTimer limit;
        limit.start();
        while (frameMs < 0 && limit.elapsed() < timeoutMs)
            QTest::qWait(1);
        return frameMs;
    };
    // The first channel opens the player; the switches that follow are measured.
    for (int i = 0; i <= switches; ++i) {
        const int channel = i % LoopbackClips::channelCount + 1;
        frameMs = -1;
        start = steadyNs();
        switchChannel(session, clips.address(form, channel), channel);
        if (i == 0) {
            QCoreApplication::processEvents();
            auto *surface = window.rootObject()->findChild<VideoSurface *>();
            if (!surface)
                return times;
            frames = QObject::connect(surface, &VideoSurface::frameRendered, [&](qint64 renderedAt) {
                if (frameMs < 0)
                    frameMs = msSince(start, renderedAt);
            });
        }
        const double ms = waitForFrame();
        if (i > 0)
            times << ms;
        // A viewer stays on a channel a moment before the next.
        QTest::qWait(200);
    }
    QObject::disconnect(frames);
    return times;
}

// The plain client: the first channel opened, then each switch a "loadfile" of the next.
QList<double> switchInPlainClient(const LoopbackClips &clips, LoopbackClips::Form form)
{
    QList<double> times;
    benchsupport::PlainRenderClient client;
    if (client.open(clips.address(form, 1)) < 0)
        return times;
    for (int i = 1; i <= switches; ++i) {
        const int channel = i % LoopbackClips::channelCount + 1;
        times << client.load(clips.address(form, channel));
        QTest::qWait(200);
    }
    return times;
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

    constexpr int rounds = 3;
    for (const LoopbackClips::Form form : {LoopbackClips::Form::MpegTs, LoopbackClips::Form::Hls}) {
        QList<double> ours, plain;
        // In turns, so that a change of the machine's load weighs on both alike.
        for (int round = 0; round < rounds; ++round) {
            ours << switchInPreview(clips, form);
            plain << switchInPlainClient(clips, form);
        }
        std::printf("%s over loopback, channel switch -> first rendered frame of the new channel\n",
                    LoopbackClips::name(form));
        std::printf("  live TV preview:                 %s\n", qPrintable(figures(ours)));
        std::printf("  plain libmpv render-API client:  %s\n", qPrintable(figures(plain)));
        std::printf("  ours / plain: %.2f (medians; target 1.2)\n", median(ours) / median(plain));
    }
    return 0;
}
