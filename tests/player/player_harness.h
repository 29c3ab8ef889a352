#pragma once

#include "player/player_host.h"

#include <QList>

#include <memory>

namespace playertest {

// A screen's side of one playback: a host, everything it reported and every track list its
// view announced.
struct ScreenSide {
    QList<tarnovelle::PlayerStateReport> reports;
    tarnovelle::TrackOptions subtitles;
    tarnovelle::TrackOptions audio;
    tarnovelle::TrackOptions video;
    int subtitleAnnouncements = 0;
    std::unique_ptr<tarnovelle::PlayerHost> host = std::make_unique<tarnovelle::PlayerHost>();

    explicit ScreenSide(bool withReceiver = true)
    {
        using namespace tarnovelle;
        // Each announcement counts, also one the host's models take as no change.
        QObject::connect(host.get(), &PlayerHost::viewChanged, host.get(), [this] {
            if (VideoViewState *view = host->view())
                QObject::connect(view, &VideoViewState::tracksPublished, view, [this](TrackKind kind, const TrackOptions &o) {
                    switch (kind) {
                    case TrackKind::Audio: audio = o; break;
                    case TrackKind::Video: video = o; break;
                    case TrackKind::Subtitle:
                        subtitles = o;
                        ++subtitleAnnouncements;
                        break;
                    }
                });
        });
        if (withReceiver)
            QObject::connect(host.get(), &PlayerHost::stateReported, host.get(),
                             [this](const PlayerStateReport &r) { reports.append(r); });
    }

    // Plays an address; without a window the test stands in for the view's first frame.
    void play(const QString &address)
    {
        host->setStreamAddress(address);
        if (host->view())
            host->view()->firstFrameDrawn();
    }

    const tarnovelle::PlayerStateReport &last() const { return reports.constLast(); }
    bool anyReport(const std::function<bool(const tarnovelle::PlayerStateReport &)> &test) const
    {
        return std::any_of(reports.cbegin(), reports.cend(), test);
    }
    // Among the reports: one back before the first second, and a later one playing on past
    // one and a half.
    bool playedOnFromTheStart() const
    {
        using namespace std::chrono_literals;
        const auto back = std::find_if(reports.cbegin(), reports.cend(), [](const auto &r) { return r.position < 1s; });
        return std::any_of(back, reports.cend(), [](const auto &r) { return r.playing && r.position > 1500ms; });
    }
    int errorReports() const
    {
        return int(std::count_if(reports.cbegin(), reports.cend(), [](const auto &r) { return r.errorSeen; }));
    }
};

} // namespace playertest
