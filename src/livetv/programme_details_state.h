#pragma once

#include "catalog/catalog_item.h"
#include "catalog/epg_programme.h"
#include "core/property_publisher.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

namespace tarnovelle {

// What the programme details panel shows for one programme of one channel: its texts line by
// line (an empty text is a line not shown), and the play button ("Play" while it runs,
// "Replay" inside the channel's archive) beside "Close". The owner sets the programme and the
// focused button and handles the keys; taps come back through onPlay and onClose.
class ProgrammeDetailsState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the screens that show programmes")
    Q_PROPERTY(bool visible READ visible NOTIFY visibleChanged)
    Q_PROPERTY(QString title READ title NOTIFY titleChanged)
    Q_PROPERTY(QString icon READ icon NOTIFY iconChanged)
    Q_PROPERTY(QString times READ times NOTIFY timesChanged)
    Q_PROPERTY(QString seasonLine READ seasonLine NOTIFY seasonLineChanged)
    Q_PROPERTY(QString releaseLine READ releaseLine NOTIFY releaseLineChanged)
    Q_PROPERTY(QString description READ description NOTIFY descriptionChanged)
    Q_PROPERTY(QString directorsLine READ directorsLine NOTIFY directorsLineChanged)
    Q_PROPERTY(QString actorsLine READ actorsLine NOTIFY actorsLineChanged)
    Q_PROPERTY(QString producersLine READ producersLine NOTIFY producersLineChanged)
    Q_PROPERTY(QString writersLine READ writersLine NOTIFY writersLineChanged)
    Q_PROPERTY(QString categoriesLine READ categoriesLine NOTIFY categoriesLineChanged)
    Q_PROPERTY(QString ageLine READ ageLine NOTIFY ageLineChanged)
    Q_PROPERTY(bool playButtonShown READ playButtonShown NOTIFY playButtonShownChanged)
    Q_PROPERTY(QString playLabel READ playLabel NOTIFY playLabelChanged)
    Q_PROPERTY(tarnovelle::ProgrammeDetailsState::Button focusedButton READ focusedButton NOTIFY focusedButtonChanged)

public:
    // The panel's buttons: the play button ("Play" or "Replay") and "Close"; none where the
    // keys are elsewhere.
    enum class Button { None = -1, Play, Close };
    Q_ENUM(Button)

    explicit ProgrammeDetailsState(QObject *parent = nullptr);

    // None hides the panel.
    void show(ChannelPtr channel, std::optional<EpgProgramme> programme, Button focusedButton);
    void setFocusedButton(Button button);

    // A tap on the play button asks to play and then to close; a tap on "Close" to close.
    Q_INVOKABLE void tapPlay();
    Q_INVOKABLE void tapClose();

    bool visible() const { return m_programme && m_channel; }
    const std::optional<EpgProgramme> &programme() const { return m_programme; }
    ChannelPtr channel() const { return m_channel; }
    bool canReplay() const { return m_canReplay; }
    QString title() const;
    QString icon() const;
    QString times() const;
    QString seasonLine() const;
    QString releaseLine() const;
    QString description() const;
    QString directorsLine() const { return namesLine(QStringLiteral("Directors: "), &EpgProgramme::directors); }
    QString actorsLine() const { return namesLine(QStringLiteral("Actors: "), &EpgProgramme::actors); }
    QString producersLine() const { return namesLine(QStringLiteral("Producers: "), &EpgProgramme::producers); }
    QString writersLine() const { return namesLine(QStringLiteral("Writers: "), &EpgProgramme::writers); }
    QString categoriesLine() const;
    QString ageLine() const;
    bool playButtonShown() const;
    QString playLabel() const;
    Button focusedButton() const { return m_focusedButton; }

Q_SIGNALS:
    void visibleChanged();
    void titleChanged();
    void iconChanged();
    void timesChanged();
    void seasonLineChanged();
    void releaseLineChanged();
    void descriptionChanged();
    void directorsLineChanged();
    void actorsLineChanged();
    void producersLineChanged();
    void writersLineChanged();
    void categoriesLineChanged();
    void ageLineChanged();
    void playButtonShownChanged();
    void playLabelChanged();
    void focusedButtonChanged();
    void playRequested();
    void closeRequested();

private:
    QString namesLine(const QString &label, std::optional<QStringList> EpgProgramme::*list) const;

    ChannelPtr m_channel;
    std::optional<EpgProgramme> m_programme;
    Button m_focusedButton = Button::Close;
    bool m_canReplay = false;
    PropertyPublisher m_publisher{this, staticMetaObject};
};

} // namespace tarnovelle
