#pragma once

#include "player/player_host.h"

#include <QList>

#include <memory>

namespace playertest {

// A screen's side of one playback: the command table with its three notifications filled, a
// host, and everything the view told it.
struct ScreenSide {
    std::shared_ptr<tarnovelle::PlayerCommands> commands = std::make_shared<tarnovelle::PlayerCommands>();
    QList<tarnovelle::PlayerStateReport> reports;
    tarnovelle::TrackOptions subtitles;
    tarnovelle::TrackOptions audio;
    tarnovelle::TrackOptions video;
    int subtitleAnnouncements = 0;
    std::unique_ptr<tarnovelle::PlayerHost> host;

    explicit ScreenSide(bool withReceiver = true)
    {
        commands->onSubtitleTracks = [this](const tarnovelle::TrackOptions &o) {
            subtitles = o;
            ++subtitleAnnouncements;
        };
        commands->onAudioTracks = [this](const tarnovelle::TrackOptions &o) { audio = o; };
        commands->onVideoTracks = [this](const tarnovelle::TrackOptions &o) { video = o; };
        tarnovelle::PlayerStateReceiver receiver;
        if (withReceiver)
            receiver = [this](const tarnovelle::PlayerStateReport &r) { reports.append(r); };
        host = std::make_unique<tarnovelle::PlayerHost>(commands, receiver);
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
    int errorReports() const
    {
        return int(std::count_if(reports.cbegin(), reports.cend(), [](const auto &r) { return r.errorSeen; }));
    }
};

} // namespace playertest
