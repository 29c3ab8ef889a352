/*
 * Drives the two sign-in forms from keys, taps and the texts their fields report. Key handlers
 * change the selected row and the typing flag, then publish both to the view; typed text is only
 * stored until a submit copies it into a Credentials. A submit is a coroutine that waits for its
 * request under an owner held by the form, so the back key can end the wait by destroying that
 * owner. The edit form can submit only after its first frame has taken a playlist from the route
 * arguments.
 */
#include "shell/login_screen_state.h"

#include "catalog/playlist_admission.h"
#include "shell/app_pictures.h"
#include "shell/logging.h"
#include "shell/navigator.h"
#include "shell/route_arguments.h"
#include "views/text_input_field_state.h"
#include "views/text_entry_hooks.h"

#include <QTimer>

namespace tarnovelle {

// The order of the checks decides: 0 channels, 12 movies and 3 series give "/movie", and three
// zero counts give "/settings".
QString firstRouteAfterSignIn(const Playlist &playlist)
{
    if (playlist.channelCount >= 1)
        return QStringLiteral("/channel");
    if (playlist.movieCount >= 1)
        return QStringLiteral("/movie");
    if (playlist.seriesCount >= 1)
        return QStringLiteral("/series");
    return QStringLiteral("/settings");
}

LoginFormState::LoginFormState(const ScreenContext &context, Row initialRow, QObject *parent)
    : ScreenState(context, parent), m_selectedRow(initialRow)
{
}

QUrl LoginFormState::logo() const
{
    return builtInLogo();
}

// The step is ignored, so each call moves by one row at most.
QCoro::Task<bool> LoginFormState::keyDown(int)
{
    moveDown();
    co_return true;
}

QCoro::Task<bool> LoginFormState::keyUp(int)
{
    moveUp();
    co_return true;
}

QCoro::Task<bool> LoginFormState::keySelect()
{
    actOnRow();
    co_return true;
}

QCoro::Task<bool> LoginFormState::keyLongSelect()
{
    return keySelect();
}

QCoro::Task<BackAnswer> LoginFormState::keyBack()
{
    // The loading overlay lets back through to a sign-in's wait: it ends, nothing more is sent,
    // and the form takes the keys again (a page that can be left closes too).
    m_signInWait.reset();
    return backAnswer(BackAnswer::MayClose);
}

RequestOwner LoginFormState::signInWait()
{
    // Assigning the new object destroys the previous one, so the form holds one owner at a time
    // and a second call ends the first call's wait.
    m_signInWait = std::make_unique<QObject>();
    return RequestOwner(m_signInWait.get(), RequestKind::Viewer);
}

// An invalid or null value leaves that text as it was, so one field can report alone: a new
// username with a null password changes only m_username.
void LoginFormState::credentialsChanged(const QVariant &username, const QVariant &password)
{
    // Stored without a redraw: the fields already show what the viewer typed.
    if (username.isValid() && !username.isNull())
        m_username = username.toString();
    if (password.isValid() && !password.isNull())
        m_password = password.toString();
}

void LoginFormState::setRow(Row row, bool typing)
{
    m_selectedRow = row;
    m_textEntryActive = typing;
    m_publisher.publish();
}

// Unlike setRow, this keeps the typing flag: Return in an open username field selects the password
// with typing still on.
void LoginFormState::selectRow(Row row)
{
    m_selectedRow = row;
    m_publisher.publish();
}

void LoginFormState::fieldSubmitted(Row row)
{
    if (row == Row::Username) {
        selectRow(Row::Password);
    } else if (row == Row::Password) {
        // Return here only selects the button; signing in takes another press.
        selectRow(Row::Button);
        qCDebug(lcShell) << "on complete";
    }
}

void LoginFormState::buttonTapped()
{
    selectRow(Row::Button);
    submit();
}

void LoginFormState::moveDown()
{
    switch (m_selectedRow) {
    case Row::BackButton: moveTo(Row::Username); break;
    case Row::Username: moveTo(Row::Password); break;
    case Row::Password: moveTo(Row::Button); break;
    case Row::Button: keyDownOnButton(); break;
    }
}

void LoginFormState::moveUp()
{
    switch (m_selectedRow) {
    case Row::Button: moveTo(Row::Password); break;
    case Row::Password: moveTo(Row::Username); break;
    case Row::Username:
        // Without a back button the username is the top row, and Up leaves the row and the typing
        // as they are.
        if (showBackButton()) {
            ++m_moves;
            setRow(Row::BackButton, false);
        }
        break;
    case Row::BackButton: break;
    }
}

void LoginFormState::closePage()
{
    // Pops only while this page is on top, since pop would otherwise close a different page.
    if (navigator() && page() && navigator()->currentPage() == page())
        navigator()->pop();
}

void LoginFormState::moveTo(Row row)
{
    // An arrow closes the typing; a moment later a field moved onto opens for typing, and the
    // button takes the keys back from the field that had them.
    setRow(row, false);
    // Comparing rows alone would not be enough. Down, Up, Down from the username within 100 ms
    // gives Password as move 1, Username as 2 and Password as 3: the first timer finds its own row
    // selected again, but 1 is not 3, so it leaves the opening to the third.
    const int move = ++m_moves;
    if (row == Row::Button) {
        QTimer::singleShot(delayMs, this, [] { reclaimOverlayHandlers(true); });
        return;
    }
    QTimer::singleShot(delayMs, this, [this, row, move] {
        // Only the newest move opens its field: a quicker press has moved on since, and an
        // older one must not leave the typing switched on for the row it reached.
        if (move != m_moves || m_selectedRow != row)
            return;
        setRow(row, true);
        qCDebug(lcShell) << "row" << int(row) << "open for typing";
    });
}

void LoginFormState::actOnRow()
{
    switch (m_selectedRow) {
    case Row::BackButton:
        closePage();
        break;
    case Row::Button:
        submit();
        break;
    case Row::Username:
    case Row::Password: {
        const Row row = m_selectedRow;
        // The field opens once control is back in the event loop, not inside the key's own
        // handling.
        QTimer::singleShot(0, this, [this, row] {
            setRow(row, true);
            qCDebug(lcShell) << "row" << int(row) << "open for typing";
        });
        break;
    }
    }
}

// --- "/login" ---

LoginScreenState::LoginScreenState(const ScreenContext &context, QObject *parent)
    : LoginFormState(context, Row::Username, parent)
{
    // Called here because showBackButton is still pure virtual while the base constructor runs.
    m_publisher.remember();
}

void LoginScreenState::firstFrame()
{
    if (!page())
        return;
    const QVariantMap args = page()->arguments();
    const auto it = args.constFind(QStringLiteral("already_logged"));
    // Without this argument the form keeps its first state: username selected, welcome shown, no
    // back button.
    if (it != args.constEnd() && it->isValid() && !it->isNull()) {
        m_alreadyLogged = it->toBool();
        m_selectedRow = Row::BackButton;
        m_publisher.publish();
    }
}

void LoginScreenState::keyDownOnButton()
{
    // Back at the top without opening the field: Enter opens it.
    ++m_moves;
    setRow(Row::Username, m_textEntryActive);
}

void LoginScreenState::submit()
{
    submitNewPlaylist();
}

QCoro::Task<void> LoginScreenState::submitNewPlaylist()
{
    // A second Enter during the wait is dropped here; going on would call signInWait again and end
    // the request already running.
    if (m_submitting)
        co_return;
    // The fields hand their text over after a pause in typing; a fast Enter must not sign in
    // with what they held before the last keystrokes.
    flushPendingTextChanges();
    m_submitting = true;
    // The form can be destroyed while the coroutine waits, so no member is touched after the wait
    // until this pointer has been checked.
    QPointer<LoginScreenState> self(this);
    PlaylistPtr added;
    Credentials credentials(m_username, m_password);
    try {
        // The namespace is needed because the member function of the same name hides the free one.
        added = co_await tarnovelle::submitNewPlaylist(store(), playlists(), std::move(credentials), signInWait());
    } catch (const std::exception &e) {
        // An exception leaves added null, so it ends as a failed sign-in: submitted(false) is
        // emitted and the form stays open.
        qCWarning(lcShell).noquote() << "sign-in failed:" << redact(QString::fromUtf8(e.what()));
    }
    if (!self)
        co_return;
    // Cleared before the signal, so a handler of submitted can already start another try.
    m_submitting = false;
    Q_EMIT submitted(bool(added));
    if (added && navigator() && page() && navigator()->currentPage() == page())
        navigator()->popAndPush(firstRouteAfterSignIn(*added));
}

// --- "/settings/login" ---

EditLoginScreenState::EditLoginScreenState(const ScreenContext &context, QObject *parent)
    : LoginFormState(context, Row::BackButton, parent)
{
    m_publisher.remember();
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

void EditLoginScreenState::firstFrame()
{
    // With no arguments the page stays open without a playlist: the form is hidden and a submit
    // returns at once.
    if (!page() || page()->arguments().isEmpty())
        return;
    const std::optional<PlaylistPtr> playlist = routeArgument<PlaylistPtr>(page()->arguments(), QStringLiteral("playlist"));
    // Both the optional and the pointer inside it can be empty, and either case closes the page.
    if (!playlist || !*playlist) {
        closePage();
        return;
    }
    m_playlist = *playlist;
    // Starting from the account's own texts lets the viewer change only the password and still
    // submit the stored username.
    m_username = m_playlist->account.username;
    m_password = m_playlist->account.password;
    m_publisher.publish();
}

void EditLoginScreenState::keyDownOnButton() {}

void EditLoginScreenState::submit()
{
    submitLogin();
}

QCoro::Task<void> EditLoginScreenState::submitLogin()
{
    if (!m_playlist)
        co_return;
    // Must come before the Credentials are built, or they would miss the last keystrokes.
    flushPendingTextChanges();
    QPointer<EditLoginScreenState> self(this);
    bool ok = false;
    Credentials credentials(m_username, m_password);
    try {
        ok = co_await tarnovelle::updatePlaylistCredentials(store(), playlists(), m_playlist, std::move(credentials),
                                                            signInWait());
    } catch (const std::exception &e) {
        qCWarning(lcShell).noquote() << "changing the sign-in failed:" << redact(QString::fromUtf8(e.what()));
    }
    if (!self)
        co_return;
    Q_EMIT submitted(ok);
    // After a failure the page stays open with the typed texts for another try; only a success is
    // announced and closes it.
    if (!ok)
        co_return;
    playlists().announce();
    closePage();
}

} // namespace tarnovelle
