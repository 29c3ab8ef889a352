#include "player/player_host.h"

#include <algorithm>

namespace tarnovelle {

PlayerHost::PlayerHost(std::shared_ptr<PlayerCommands> commands, PlayerStateReceiver receiver, QObject *parent)
    : QObject(parent), m_commands(commands ? std::move(commands) : std::make_shared<PlayerCommands>()),
      m_receiver(std::move(receiver))
{
}

PlayerHost::~PlayerHost()
{
    removeView();
}

void PlayerHost::setStreamAddress(const std::optional<QString> &address)
{
    const bool had = m_address.has_value();
    m_address = address;
    if (!address) {
        if (had || m_view)
            removeView();
        return;
    }
    if (m_view) {
        m_view->updateStreamAddress(address);
        return;
    }
    QPointer<PlayerHost> self(this);
    m_view = new VideoViewState(mediaPlayerFactory()(), m_commands, address,
                                [self](const PlayerStateReport &report) {
                                    if (self)
                                        self->forwardPlayerState(report);
                                },
                                this);
    Q_EMIT viewChanged();
}

void PlayerHost::removeView()
{
    if (!m_view)
        return;
    VideoViewState *view = m_view;
    m_view = nullptr;
    // The player goes now; the state object after the views that draw it have let go.
    view->dispose();
    view->deleteLater();
    Q_EMIT viewChanged();
}

void PlayerHost::forwardPlayerState(PlayerStateReport report)
{
    if (report.percent < 0.0)
        report.percent = 0.0;
    else if (report.percent > 100.0)
        report.percent = 100.0;
    if (m_receiver) {
        const PlayerStateReceiver receiver = m_receiver;
        receiver(report);
    }
}

} // namespace tarnovelle
