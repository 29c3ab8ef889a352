#pragma once

#include "catalog/playlist.h"
#include "shell/screen_state.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <array>
#include <functional>
#include <optional>

namespace tarnovelle {

class Navigator;

// What the start screen needs of the rest of the program; the root application binds the
// real operations, tests bind fakes.
struct StartScreenServices {
    // The body of a 200 answer for the address, nothing otherwise.
    std::function<QCoro::Task<std::optional<QString>>(QString url)> fetchText;
    QString updateEndpoint;   // empty: no update check
    QString appVersion;
};

// The page of "/": an animated intro of about 2.7 s branded with a playlist, the update check
// and the refresh of active playlists after the first frame, and after five seconds the
// section the viewer opened last (or the sign-in screen when there is no playlist).
class StartScreenState : public tarnovelle::ScreenState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("built by the route table")
    Q_PROPERTY(QList<bool> stepShown READ stepShown NOTIFY stepsChanged)
    Q_PROPERTY(QUrl logo READ logo NOTIFY brandChanged)
    Q_PROPERTY(QString tagline READ tagline NOTIFY brandChanged)
    Q_PROPERTY(QString pendingRoute READ pendingRoute NOTIFY pendingRouteChanged)

public:
    static constexpr int stepCount = 12;
    static constexpr int navigationDelayMs = 5000;
    static const QString fixedTagline;
    // The message that gives the update archive's address stays long enough to be copied out.
    static constexpr int updateAddressDisplayMs = 15000;

    StartScreenState(const ScreenContext &context, StartScreenServices services, QObject *parent = nullptr);

    // Set-up: brand, first route choice, the intro steps and the navigation timer.
    void initStartScreen();
    // The view calls this once its first frame has been drawn.
    void firstFrame() override;

    void chooseStartRoute(const std::vector<PlaylistPtr> &playlists);
    QCoro::Task<void> runStartChecks();
    QCoro::Task<void> checkForUpdate();
    QCoro::Task<void> refreshActivePlaylists(std::vector<PlaylistPtr> playlists);
    // Hands the archive's address to the desktop's opener and tells the viewer what came of it.
    static void openUpdateArchive(const QString &address);

    QList<bool> stepShown() const { return QList<bool>(m_steps.begin(), m_steps.end()); }
    PlaylistPtr brandPlaylist() const { return m_brand; }
    QUrl logo() const;
    QString tagline() const;
    QString pendingRoute() const { return m_pendingRoute; }

Q_SIGNALS:
    void stepsChanged();
    void brandChanged();
    void pendingRouteChanged();
    void startChecksFinished();

protected:
    // The start screen takes no keys.
    void started() override { initStartScreen(); }

private:
    void showStep(int index);
    void navigate();

    StartScreenServices m_services;
    std::array<bool, stepCount> m_steps{};
    PlaylistPtr m_brand;
    QString m_pendingRoute = QStringLiteral("/login");
    bool m_navigated = false;
};

} // namespace tarnovelle
