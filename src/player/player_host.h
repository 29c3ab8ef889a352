#pragma once

#include "player/player_commands.h"
#include "player/video_view_state.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

namespace tarnovelle {

// The one way a screen plays a stream. The screen's state makes a PlayerHost with its command
// table and report receiver and sets the stream address; the host keeps a video view (and with
// it a player) exactly while an address is set, and hands every report on with the percent
// limited to 0..100. Its QML view, PlayerHostView, draws the video or a black 16:9 box.
//
// A screen embeds one like this:
//     // state (C++): one table, its three track notifications (as list models), then the host
//     m_commands = std::make_shared<PlayerCommands>();
//     m_tracks = TrackModels::bind(*m_commands, this);   // player/track_list_model.h
//     m_player = new PlayerHost(m_commands, [this](const PlayerStateReport &r) { onPlayerState(r); }, this);
//     m_player->setStreamAddress(channel.url);      // std::nullopt stops and removes the player
//     m_commands->playOrPause();                    // read the slot when calling it
//     // view (QML), with the state exposing the host as a property:
//     PlayerHostView { host: state.playerHost; overlay: Component { MyControls {} } }
class PlayerHost : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the screen's state")
    Q_PROPERTY(tarnovelle::VideoViewState *view READ view NOTIFY viewChanged)
    Q_PROPERTY(bool hasStreamAddress READ hasStreamAddress NOTIFY viewChanged)

public:
    explicit PlayerHost(std::shared_ptr<PlayerCommands> commands, PlayerStateReceiver receiver = {},
                        QObject *parent = nullptr);
    ~PlayerHost() override;

    // Missing: nothing to play (the view and its player go). Present, also empty: a view.
    void setStreamAddress(const std::optional<QString> &address);
    const std::optional<QString> &streamAddress() const { return m_address; }
    bool hasStreamAddress() const { return m_address.has_value(); }

    VideoViewState *view() const { return m_view; }
    const std::shared_ptr<PlayerCommands> &commands() const { return m_commands; }
    void setReportReceiver(PlayerStateReceiver receiver) { m_receiver = std::move(receiver); }

    // The receiver the host gives its view.
    void forwardPlayerState(PlayerStateReport report);

Q_SIGNALS:
    void viewChanged();

private:
    void removeView();

    std::shared_ptr<PlayerCommands> m_commands;
    PlayerStateReceiver m_receiver;
    std::optional<QString> m_address;
    QPointer<VideoViewState> m_view;
};

} // namespace tarnovelle
