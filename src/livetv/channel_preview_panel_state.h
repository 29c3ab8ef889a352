#pragma once

#include "catalog/catalog_item.h"
#include "catalog/epg_programme.h"
#include "catalog/playlist.h"
#include "livetv/live_channel_overlay_state.h"
#include "livetv/live_column.h"
#include "livetv/live_session.h"
#include "player/player_host.h"
#include "views/key_receiver.h"

#include <QAbstractListModel>
#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

namespace tarnovelle {

// The day's programmes of the previewed channel: start, replay mark, title and the highlight.
class PreviewProgrammeModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the channel preview")

public:
    enum Role { StartRole = Qt::UserRole + 1, TitleRole, CatchupRole, SelectedRole };

    explicit PreviewProgrammeModel(QObject *parent = nullptr) : QAbstractListModel(parent) {}
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // archiveDays: the channel's catch-up archive, which decides each row's replay mark.
    void setProgrammes(EpgProgrammeList programmes, int selected, qint64 archiveDays);
    void setSelected(int selected);
    const EpgProgrammeList &programmes() const { return m_programmes; }
    qint64 archiveDays() const { return m_archiveDays; }

private:
    EpgProgrammeList m_programmes;
    int m_selected = -1;
    qint64 m_archiveDays = 0;
};

// The right-hand column of the live TV screen: plays the live session's stream through one
// player host (a new address reuses its player), keeps the track lists the player announces and
// the volume in the session, keeps the window's full screen in step with the session's, and
// moves through the selected channel's programmes of the day with the preview keys.
class ChannelPreviewPanelState : public QObject, public KeyReceiver {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the live TV screen")
    Q_PROPERTY(tarnovelle::PlayerHost *playerHost READ playerHost CONSTANT)
    Q_PROPERTY(tarnovelle::PreviewProgrammeModel *programmes READ programmes CONSTANT)
    Q_PROPERTY(tarnovelle::LiveChannelOverlayState *overlay READ overlay CONSTANT)
    Q_PROPERTY(bool fullScreen READ fullScreen NOTIFY fullScreenChanged)
    Q_PROPERTY(tarnovelle::LiveColumns::Column focusColumn READ focusColumn NOTIFY focusColumnChanged)
    Q_PROPERTY(bool showsProgramme READ showsProgramme NOTIFY showsProgrammeChanged)
    Q_PROPERTY(QString titleLine READ titleLine NOTIFY titleLineChanged)
    Q_PROPERTY(QString description READ description NOTIFY descriptionChanged)
    Q_PROPERTY(int currentIndex READ currentIndex NOTIFY currentIndexChanged)
    Q_PROPERTY(int scrollDurationMs READ scrollDurationMs NOTIFY currentIndexChanged)
    Q_PROPERTY(bool windowFullScreen READ windowFullScreen NOTIFY windowFullScreenChanged)
    Q_PROPERTY(double volume READ volume NOTIFY volumeChanged)
    Q_PROPERTY(bool errorShown READ errorShown NOTIFY errorShownChanged)

public:
    // The window operation; tests replace it.
    using WindowFullScreen = std::function<void(bool full)>;

    // The overlay's favourite entry reads and writes the store. The panel sets the session's
    // volume and window full screen, which its player and the window report.
    ChannelPreviewPanelState(CatalogStore &store, LiveSession &session, QObject *parent = nullptr);
    ~ChannelPreviewPanelState() override;

    // The keys of the preview's programme list: up and down move, select opens the programme;
    // the others do nothing. The keys in full screen go to the live overlay.
    QCoro::Task<bool> keyUp(int step) override;
    QCoro::Task<bool> keyDown(int step) override;
    QCoro::Task<bool> keyLeft(int) override { return keyTaken(); }
    QCoro::Task<bool> keyRight(int) override { return keyTaken(); }
    QCoro::Task<bool> keySelect() override;
    QCoro::Task<bool> keyLongSelect() override { return keyTaken(); }
    QCoro::Task<BackAnswer> keyBack() override { return backAnswer(BackAnswer::Stay); }

    // Every player-state report of the preview's player.
    void handlePreviewReport(const PlayerStateReport &report);
    // Full screen inside the window (window false) or of the window too (window true); not
    // wanted leaves both.
    Q_INVOKABLE void switchPreviewFullScreen(bool wanted, bool window);
    // A tap on a programme of the list.
    Q_INVOKABLE void chooseProgramme(int index);
    // The failure view's retry: the stream is opened again.
    Q_INVOKABLE void retry();

    void setWindowFullScreenOperation(WindowFullScreen operation) { m_setWindowFullScreen = std::move(operation); }

    PlayerHost *playerHost() const { return m_host; }
    PreviewProgrammeModel *programmes() { return &m_programmes; }
    LiveChannelOverlayState *overlay() { return &m_overlay; }
    bool fullScreen() const { return m_session.fullScreen(); }
    LiveColumn focusColumn() const { return m_session.focusColumn(); }
    bool showsProgramme() const { return m_showsProgramme; }
    QString titleLine() const { return m_titleLine; }
    QString description() const { return m_description; }
    int currentIndex() const { return m_currentIndex; }
    int scrollDurationMs() const { return m_scrollDurationMs; }
    bool windowFullScreen() const { return m_session.windowFullScreen(); }
    double volume() const { return m_session.volume(); }
    // The player reported an error and has not buffered or played since.
    bool errorShown() const { return m_errorShown; }

Q_SIGNALS:
    void fullScreenChanged();
    void focusColumnChanged();
    void showsProgrammeChanged();
    void titleLineChanged();
    void descriptionChanged();
    void currentIndexChanged();
    void windowFullScreenChanged();
    void volumeChanged();
    void errorShownChanged();
    // A programme of the list was chosen; full screen is wanted or not.
    void programmeChosen(const tarnovelle::EpgProgramme &programme);
    void fullScreenWanted(bool on);
    // Play a past programme of the channel (the overlay's details).
    void playProgrammeRequested(const tarnovelle::EpgProgramme &programme);
    // The overlay changed a channel's favourite mark.
    void favouriteChanged(const tarnovelle::ChannelPtr &channel);

private:
    // What the session's change means for the list and the texts: its day changed, or the
    // focus moved to another column.
    enum class Change { Other, Day, Focus };
    void follow(Change change);
    int shownProgrammeIndex() const;
    int indexInDay(const EpgProgramme &programme) const;
    const EpgProgrammeList &day() const { return m_session.selectedDay().programmes; }
    void setErrorShown(bool shown);
    void moveCurrent(int delta, int step);
    void setCurrentIndex(int index, int step);
    void setWindowFullScreen(bool on);

    LiveSession &m_session;
    PlayerHost *m_host = nullptr;
    PreviewProgrammeModel m_programmes;
    // The programme shown (the replayed one, else the one on air) and the texts made of it.
    std::optional<EpgProgramme> m_shown;
    bool m_showsProgramme = false;
    QString m_titleLine;
    QString m_description;
    int m_currentIndex = 0;
    int m_scrollDurationMs = 350;
    bool m_errorShown = false;
    bool m_playing = false;
    WindowFullScreen m_setWindowFullScreen;
    // The view draws the preview full screen before the overlay follows and fills the banner,
    // whose texts are laid out as they always were: connected before the overlay is made.
    QMetaObject::Connection m_fullScreenShown =
        connect(&m_session, &LiveSession::fullScreenChanged, this, &ChannelPreviewPanelState::fullScreenChanged);
    LiveChannelOverlayState m_overlay;
};

} // namespace tarnovelle
