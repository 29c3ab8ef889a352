#pragma once

#include "catalog/api_client.h"
#include "catalog/playlist.h"
#include "core/property_publisher.h"
#include "shell/screen_state.h"
#include "views/key_receiver.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

namespace tarnovelle {

class Navigator;
class Page;

// The route to open after a playlist's first synchronisation: the first section that has
// items, else the settings.
QString firstRouteAfterSignIn(const Playlist &playlist);

// The state both sign-in screens share: which row the keys act on, whether the selected field
// is open for typing, and the texts the fields reported last.
class LoginFormState : public tarnovelle::ScreenState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("built by the route table")
    Q_PROPERTY(tarnovelle::LoginFormState::Row selectedRow READ selectedRow NOTIFY selectedRowChanged)
    Q_PROPERTY(bool textEntryActive READ textEntryActive NOTIFY textEntryActiveChanged)
    Q_PROPERTY(bool showBackButton READ showBackButton NOTIFY showBackButtonChanged)
    Q_PROPERTY(bool showWelcome READ showWelcome NOTIFY showWelcomeChanged)
    Q_PROPERTY(bool formShown READ formShown NOTIFY formShownChanged)
    Q_PROPERTY(QString buttonLabel READ buttonLabel CONSTANT)
    Q_PROPERTY(QString initialUsername READ initialUsername NOTIFY initialUsernameChanged)
    Q_PROPERTY(QString initialPassword READ initialPassword NOTIFY initialPasswordChanged)
    Q_PROPERTY(QUrl logo READ logo NOTIFY logoChanged)

public:
    // The rows from top to bottom; the back button shows only where the page can be left.
    enum class Row { BackButton = -1, Username, Password, Button };
    Q_ENUM(Row)

    static constexpr int delayMs = 100;

    Row selectedRow() const { return m_selectedRow; }
    bool textEntryActive() const { return m_textEntryActive; }
    QString username() const { return m_username; }
    QString password() const { return m_password; }
    virtual bool showBackButton() const = 0;
    virtual bool showWelcome() const { return false; }
    virtual bool formShown() const { return true; }
    virtual QString buttonLabel() const = 0;
    virtual QString initialUsername() const { return {}; }
    virtual QString initialPassword() const { return {}; }
    virtual QUrl logo() const;

    // The view calls this after its first frame: reads the route arguments.

    // The form's callbacks.
    Q_INVOKABLE void credentialsChanged(const QVariant &username, const QVariant &password);
    Q_INVOKABLE void selectRow(tarnovelle::LoginFormState::Row row);
    Q_INVOKABLE void fieldSubmitted(tarnovelle::LoginFormState::Row row);   // Return pressed in that field
    Q_INVOKABLE void buttonTapped();
    Q_INVOKABLE void closePage();
    Q_INVOKABLE virtual void submit() = 0;

    // The keys: up and down move between the rows (a field moved onto opens for typing a
    // moment later), select (held too) acts on the row; left and right do nothing; back leaves
    // a sign-in's wait (the page stays where it cannot be left) or the page.
    QCoro::Task<bool> keyDown(int step) override;
    QCoro::Task<bool> keyUp(int step) override;
    QCoro::Task<bool> keyLeft(int) override { return keyTaken(); }
    QCoro::Task<bool> keyRight(int) override { return keyTaken(); }
    QCoro::Task<bool> keySelect() override;
    QCoro::Task<bool> keyLongSelect() override;
    QCoro::Task<BackAnswer> keyBack() override;

Q_SIGNALS:
    void selectedRowChanged();
    void textEntryActiveChanged();
    void showBackButtonChanged();
    void showWelcomeChanged();
    void formShownChanged();
    void initialUsernameChanged();
    void initialPasswordChanged();
    void logoChanged();
    void submitted(bool ok);

protected:
    LoginFormState(const ScreenContext &context, Row initialRow, QObject *parent);
    void moveDown();
    void moveUp();
    void actOnRow();

    // An arrow move: closes the typing, then opens the field moved onto (the button reclaims
    // the keys instead).
    void moveTo(Row row);
    void setRow(Row row, bool typing);
    // Down on the button: the sign-in form starts again at the username, the edit form stays.
    virtual void keyDownOnButton() = 0;
    // The owner of a sign-in's request: the viewer's back key ends it, queued or on the wire.
    RequestOwner signInWait();

    Row m_selectedRow;
    bool m_textEntryActive = true;
    // Counts the arrow moves, so that a field opens only for the newest one.
    int m_moves = 0;
    std::unique_ptr<QObject> m_signInWait;
    QString m_username;
    QString m_password;
    // Derived screens remember their first values once built (the base cannot read them).
    PropertyPublisher m_publisher{this, staticMetaObject};
};

// "/login": adds a new playlist.
class LoginScreenState : public LoginFormState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("built by the route table")
public:
    explicit LoginScreenState(const ScreenContext &context, QObject *parent = nullptr);

    bool alreadyLogged() const { return m_alreadyLogged; }
    bool showBackButton() const override { return m_alreadyLogged; }
    bool showWelcome() const override { return !m_alreadyLogged; }
    QString buttonLabel() const override { return QStringLiteral("Sign in"); }

    void firstFrame() override;
    void submit() override;

protected:
    void keyDownOnButton() override;

private:
    QCoro::Task<void> submitNewPlaylist();
    bool m_alreadyLogged = false;
    bool m_submitting = false;
};

// "/settings/login": changes the username and password of an existing playlist.
class EditLoginScreenState : public LoginFormState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("built by the route table")
public:
    explicit EditLoginScreenState(const ScreenContext &context, QObject *parent = nullptr);

    PlaylistPtr playlist() const { return m_playlist; }
    bool showBackButton() const override { return true; }
    bool formShown() const override { return bool(m_playlist); }
    QString buttonLabel() const override { return QStringLiteral("Update data"); }
    QString initialUsername() const override;
    QString initialPassword() const override;
    QUrl logo() const override;

    void firstFrame() override;
    void submit() override;

protected:
    void keyDownOnButton() override;

private:
    QCoro::Task<void> submitLogin();
    PlaylistPtr m_playlist;
};

} // namespace tarnovelle
