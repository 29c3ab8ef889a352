#pragma once

#include "catalog/catalog_item.h"
#include "catalog/epg_programme.h"
#include "core/property_publisher.h"
#include "livetv/live_session.h"

#include <QEasingCurve>
#include <QObject>
#include <QVariantAnimation>
#include <QtQml/qqmlregistration.h>

namespace tarnovelle {

// What the live overlay shows over a full-screen channel: a back arrow and a panel that
// slides in from the bottom with the channel, one programme of the day (with arrows to the
// previous and next one), the volume and the full-screen buttons. It follows the overlay's
// programme index through the overlay's announcements; its own arrows move only its own copy.
// Full screen, the window's and the volume are the live session's. Its texts all derive from
// the channel's day and the index: after each change it announces those that moved.
class ChannelBannerState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the live channel overlay")
    Q_PROPERTY(double slide READ slide NOTIFY slideChanged)
    Q_PROPERTY(bool shown READ shown NOTIFY shownChanged)
    Q_PROPERTY(int programmeIndex READ programmeIndex NOTIFY programmeIndexChanged)
    Q_PROPERTY(bool programmeShown READ programmeShown NOTIFY programmeShownChanged)
    Q_PROPERTY(bool programmeLineShown READ programmeLineShown NOTIFY programmeLineShownChanged)
    Q_PROPERTY(bool previousArrowShown READ previousArrowShown NOTIFY previousArrowShownChanged)
    Q_PROPERTY(bool nextArrowShown READ nextArrowShown NOTIFY nextArrowShownChanged)
    Q_PROPERTY(QString channelName READ channelName NOTIFY channelNameChanged)
    Q_PROPERTY(QString channelLogo READ channelLogo NOTIFY channelLogoChanged)
    Q_PROPERTY(QString programmeLine READ programmeLine NOTIFY programmeLineChanged)
    Q_PROPERTY(bool catchupMark READ catchupMark NOTIFY catchupMarkChanged)
    Q_PROPERTY(QString description READ description NOTIFY descriptionChanged)
    Q_PROPERTY(double progress READ progress NOTIFY progressChanged)
    Q_PROPERTY(bool fullScreen READ fullScreen NOTIFY fullScreenChanged)
    Q_PROPERTY(bool windowFullScreen READ windowFullScreen NOTIFY windowFullScreenChanged)
    Q_PROPERTY(double volume READ volume NOTIFY volumeChanged)

public:
    static constexpr int slideMs = 400;

    explicit ChannelBannerState(const LiveSession &session, QObject *parent = nullptr);
    ~ChannelBannerState() override;

    // The banner comes to exist, showing the channel's day at the overlay's index while the
    // overlay's controls are shown: it slides in and follows the announcements, unless the day
    // is empty.
    void start(bool shown, int programmeIndex, ChannelPtr channel, EpgProgrammeList day);
    // The overlay's channel, day or controls changed: it slides out when shown went off, and in
    // again (taking the overlay's index) when it came on.
    void update(bool shown, int programmeIndex, ChannelPtr channel, EpgProgrammeList day);
    // The banner goes away: the slide stops and the announcements are no longer followed.
    void end();
    bool started() const { return m_started; }
    bool following() const { return m_subscribed; }
    // One announcement of the overlay's programme index.
    void followAnnouncement(int index);

    // The arrows beside the programme: -1 the previous one, +1 the next one.
    Q_INVOKABLE void stepProgramme(int delta);
    Q_INVOKABLE void tapBackArrow();
    Q_INVOKABLE void tapWindowButton();
    Q_INVOKABLE void tapFullScreenButton();
    Q_INVOKABLE void tapOptions();
    Q_INVOKABLE void chooseVolume(double volume);

    // 0: one panel height below its place, 1: in place; eased.
    double slide() const;
    // The unshaped run of the slide, 0..1, and whether it is running.
    double slideRun() const { return m_run; }
    bool sliding() const { return m_animation.state() == QAbstractAnimation::Running; }
    bool shown() const { return m_shown; }
    int programmeIndex() const { return m_index; }
    bool programmeShown() const { return m_programmeShown; }
    bool hasProgramme() const { return m_index >= 0 && m_index < int(m_day.size()); }
    bool programmeLineShown() const { return m_programmeShown && hasProgramme(); }
    bool previousArrowShown() const { return m_programmeShown && hasProgramme(); }
    bool nextArrowShown() const { return m_programmeShown && m_index < int(m_day.size()); }
    QString channelName() const;
    QString channelLogo() const;
    QString programmeLine() const;
    bool catchupMark() const;
    QString description() const;
    double progress() const;
    bool fullScreen() const { return m_session.fullScreen(); }
    bool windowFullScreen() const { return m_session.windowFullScreen(); }
    double volume() const { return m_session.volume(); }

Q_SIGNALS:
    // Its buttons: full screen wanted or not (of the window too or not), the options menu, a volume.
    void fullScreenRequested(bool wanted, bool window);
    void menuRequested();
    void volumeChosen(double volume);
    // An arrow stepped to another programme: the overlay keeps the controls up for it, as
    // for a programme key.
    void programmeStepped();
    void slideChanged();
    void shownChanged();
    void programmeIndexChanged();
    void programmeShownChanged();
    void programmeLineShownChanged();
    void previousArrowShownChanged();
    void nextArrowShownChanged();
    void channelNameChanged();
    void channelLogoChanged();
    void programmeLineChanged();
    void catchupMarkChanged();
    void descriptionChanged();
    void progressChanged();
    void fullScreenChanged();
    void windowFullScreenChanged();
    void volumeChanged();

private:
    // Takes what the overlay shows; true when shown came on, false when it went off.
    std::optional<bool> take(bool shown, ChannelPtr channel, EpgProgrammeList day);
    void runSlide(double target);
    void setRun(double run);
    const EpgProgramme *programme() const;

    const LiveSession &m_session;
    bool m_shown = false;
    ChannelPtr m_channel;
    EpgProgrammeList m_day;
    bool m_started = false;
    bool m_subscribed = false;
    int m_index = 0;
    bool m_programmeShown = false;
    double m_run = 0;
    QVariantAnimation m_animation;
    QEasingCurve m_curve{QEasingCurve::BezierSpline};
    PropertyPublisher m_publisher{this, staticMetaObject};
};

} // namespace tarnovelle
