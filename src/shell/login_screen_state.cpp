#include "shell/login_screen_state.h"

#include "shell/app_pictures.h"
#include "shell/logging.h"
#include "shell/navigator.h"
#include "shell/route_arguments.h"
#include "views/text_input_field_state.h"
#include "views/text_entry_hooks.h"

#include <QTimer>

namespace tarnovelle {

LoginFormState::LoginFormState(const ScreenContext &context, LoginServices services, int initialRow, QObject *parent)
    : ScreenState(context, parent), m_services(std::move(services)), m_selectedRow(initialRow)
{
}

QUrl LoginFormState::logo() const
{
    return builtInLogo();
}

void LoginFormState::installKeys(KeyHandlerSet &keys)
{
    QPointer<LoginFormState> self(this);
    auto act = [self](void (LoginFormState::*op)()) {
        return [self, op](auto &&...) -> QCoro::Task<bool> {
            if (self)
                ((*self).*op)();
            co_return true;
        };
    };
    keys.onDown = act(&LoginFormState::keyDown);
    keys.onUp = act(&LoginFormState::keyUp);
    keys.onSelect = act(&LoginFormState::keySelect);
    keys.onLongSelect = act(&LoginFormState::keySelect);
    keys.onLeft = noopKeyHandler;
    keys.onRight = noopKeyHandler;
    keys.onBack = noopKeyHandler;
}

void LoginFormState::credentialsChanged(const QVariant &username, const QVariant &password)
{
    // Stored without a redraw: the fields already show what the viewer typed.
    if (username.isValid() && !username.isNull())
        m_username = username.toString();
    if (password.isValid() && !password.isNull())
        m_password = password.toString();
}

void LoginFormState::setRow(int row, bool typing)
{
    m_selectedRow = row;
    m_textEntryActive = typing;
    m_publisher.publish();
}

void LoginFormState::selectRow(int row)
{
    m_selectedRow = row;
    m_publisher.publish();
}

void LoginFormState::fieldSubmitted(int row)
{
    if (row == 0) {
        selectRow(1);
    } else if (row == 1) {
        selectRow(2);
        qCDebug(lcShell) << "on complete";
    }
}

void LoginFormState::buttonTapped()
{
    selectRow(2);
    submit();
}

void LoginFormState::closePage()
{
    if (navigator() && page() && navigator()->currentPage() == page())
        navigator()->pop();
}

void LoginFormState::moveTo(int row)
{
    setRow(row, false);
    QPointer<LoginFormState> self(this);
    if (row == 2) {
        QTimer::singleShot(delayMs, this, [] { reclaimOverlayHandlers(true); });
    } else {
        QTimer::singleShot(delayMs, this, [this] {
            m_textEntryActive = true;
            m_publisher.publish();
            qCDebug(lcShell) << "row" << m_selectedRow << "open for typing";
        });
    }
}

void LoginFormState::keySelect()
{
    switch (m_selectedRow) {
    case -1:
        closePage();
        break;
    case 2:
        submit();
        break;
    default: {
        const int row = m_selectedRow;
        QTimer::singleShot(0, this, [this, row] { setRow(row, true); });
        break;
    }
    }
}

// --- "/login" ---

LoginScreenState::LoginScreenState(const ScreenContext &context, LoginServices services, QObject *parent)
    : LoginFormState(context, std::move(services), 0, parent)
{    m_publisher.remember();
}

void LoginScreenState::firstFrameDrawn()
{
    if (!page())
        return;
    const QVariantMap args = page()->arguments();
    const auto it = args.constFind(QStringLiteral("already_logged"));
    if (it != args.constEnd() && it->isValid() && !it->isNull()) {
        m_alreadyLogged = it->toBool();
        m_selectedRow = -1;
        m_publisher.publish();
    }
}

void LoginScreenState::keyDown()
{
    if (m_selectedRow == 2) {
        setRow(0, m_textEntryActive);
        return;
    }
    moveTo(m_selectedRow + 1);
}

void LoginScreenState::keyUp()
{
    if (m_selectedRow == 1 || m_selectedRow == 2)
        moveTo(m_selectedRow - 1);
    else if (m_selectedRow == 0 && m_alreadyLogged)
        setRow(-1, false);
}

void LoginScreenState::submit()
{
    submitNewPlaylist();
}

QCoro::Task<void> LoginScreenState::submitNewPlaylist()
{
    if (!m_services.submitNewPlaylist || m_submitting)
        co_return;
    // The fields hand their text over after a pause in typing; a fast Enter must not sign in
    // with what they held before the last keystrokes.
    flushPendingTextChanges();
    m_submitting = true;
    QPointer<LoginScreenState> self(this);
    std::optional<QString> route;
    try {
        route = co_await m_services.submitNewPlaylist(m_username, m_password);
    } catch (const std::exception &e) {
        qCWarning(lcShell).noquote() << "sign-in failed:" << redact(QString::fromUtf8(e.what()));
    }
    if (!self)
        co_return;
    m_submitting = false;
    Q_EMIT submitted(route.has_value());
    if (route && navigator() && page() && navigator()->currentPage() == page())
        navigator()->popAndPush(*route);
}

// --- "/settings/login" ---

EditLoginScreenState::EditLoginScreenState(const ScreenContext &context, LoginServices services, QObject *parent)
    : LoginFormState(context, std::move(services), -1, parent)
{    m_publisher.remember();
}

QString EditLoginScreenState::initialUsername() const
{
    return m_playlist ? m_playlist->account.username : QString();
}

QString EditLoginScreenState::initialPassword() const
{
    return m_playlist ? m_playlist->account.password : QString();
}

QUrl EditLoginScreenState::logo() const
{
    return m_playlist ? accountLogo(m_playlist->account) : builtInLogo();
}

void EditLoginScreenState::firstFrameDrawn()
{
    if (!page() || page()->arguments().isEmpty())
        return;
    const std::optional<PlaylistPtr> playlist = routeArgument<PlaylistPtr>(page()->arguments(), QStringLiteral("playlist"));
    if (!playlist || !*playlist) {
        closePage();
        return;
    }
    m_playlist = *playlist;
    m_username = m_playlist->account.username;
    m_password = m_playlist->account.password;
    m_publisher.publish();
}

void EditLoginScreenState::keyDown()
{
    if (m_selectedRow == 2)
        return;
    moveTo(m_selectedRow + 1);
}

void EditLoginScreenState::keyUp()
{
    if (m_selectedRow == 1 || m_selectedRow == 2)
        moveTo(m_selectedRow - 1);
    else if (m_selectedRow == 0)
        setRow(-1, false);
}

void EditLoginScreenState::submit()
{
    submitLogin();
}

QCoro::Task<void> EditLoginScreenState::submitLogin()
{
    if (!m_playlist || !m_services.updatePlaylistCredentials)
        co_return;
    flushPendingTextChanges();
    QPointer<EditLoginScreenState> self(this);
    bool ok = false;
    try {
        ok = co_await m_services.updatePlaylistCredentials(m_playlist, m_password, m_username);
    } catch (const std::exception &e) {
        qCWarning(lcShell).noquote() << "changing the sign-in failed:" << redact(QString::fromUtf8(e.what()));
    }
    if (!self)
        co_return;
    Q_EMIT submitted(ok);
    if (!ok)
        co_return;
    playlists().announce();
    closePage();
}

} // namespace tarnovelle
