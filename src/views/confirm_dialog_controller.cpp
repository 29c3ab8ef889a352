/*
 * Keeps the state of a single message box: showMessage overwrites it, keys and taps move the
 * selection or answer, and close() clears it. Changes are written to the fields first and
 * published afterwards, since nothing else here emits the property signals. Whether
 * m_confirmAction is set decides between question and plain message, and with it what each key
 * does.
 */
#include "views/confirm_dialog_controller.h"

#include "views/logging.h"
#include "views/menu_action.h"

namespace tarnovelle {

ConfirmDialogController::ConfirmDialogController()
{
    m_publisher.remember();
}

QCoro::Task<bool> ConfirmDialogController::keyUp(int)
{
    Q_EMIT scrollRequested(-1);
    co_return true;
}

QCoro::Task<bool> ConfirmDialogController::keyDown(int)
{
    Q_EMIT scrollRequested(1);
    co_return true;
}

QCoro::Task<bool> ConfirmDialogController::keyRight(int)
{
    if (m_selectedButton == 0 && m_confirmAction && m_hasDismiss) {
        m_selectedButton = 1;
        m_publisher.publish();
    }
    co_return true;
}

QCoro::Task<bool> ConfirmDialogController::keyLeft(int)
{
    if (m_selectedButton == 1) {
        m_selectedButton = 0;
        m_publisher.publish();
    }
    co_return true;
}

QCoro::Task<bool> ConfirmDialogController::keySelect()
{
    runSelected();
    co_return true;
}

QCoro::Task<bool> ConfirmDialogController::keyLongSelect()
{
    runSelected();
    co_return true;
}

QCoro::Task<BackAnswer> ConfirmDialogController::keyBack()
{
    close();
    co_return BackAnswer::Stay;
}


void ConfirmDialogController::showMessage(const MessageOptions &options)
{
    m_visible = true;
    m_confirmAction = options.onConfirm;
    m_hasDismiss = true;
    // focusDismiss counts only for a question; a plain message starts at 0 even though it has no
    // confirm button.
    m_selectedButton = (m_confirmAction && options.focusDismiss) ? 1 : 0;
    m_title = options.title;
    m_message = options.message;
    m_confirmLabel = options.confirmLabel.isEmpty() ? QStringLiteral("Confirm") : options.confirmLabel;
    m_dismissLabel = options.dismissLabel.isEmpty() ? QStringLiteral("Cancel") : options.dismissLabel;
    qCInfo(lcViews).noquote() << "message box open:" << redact(m_title.value_or(QString()))
                              << redact(m_message.value_or(QString()));
    m_publisher.publish();
}

void ConfirmDialogController::close()
{
    // Nothing is open, so a repeated close neither logs nor publishes.
    if (!m_visible && !m_confirmAction && !m_hasDismiss)
        return;
    if (m_visible)
        qCInfo(lcViews) << "message box closed";
    m_visible = false;
    m_confirmAction = nullptr;
    m_hasDismiss = false;
    m_title.reset();
    m_message.reset();
    // The selected button and both labels keep their old values here; showMessage sets them
    // afresh.
    m_publisher.publish();
}

void ConfirmDialogController::runSelected()
{
    // In a plain message the selection is 0 without an action, so select falls through to close(),
    // just as button 1 does in a question.
    if (m_selectedButton == 0 && m_confirmAction)
        runConfirm();
    else if (m_hasDismiss)
        close();
}

void ConfirmDialogController::runConfirm()
{
    // Closed before the action runs: a message the action shows stays up, and a second select
    // (or tap) finds no action left to run twice.
    const std::function<void()> action = m_confirmAction;
    close();
    runAction(action, "confirm action");
}

void ConfirmDialogController::tapConfirm()
{
    // A tap names its button itself, so m_selectedButton is not consulted.
    if (m_confirmAction)
        runConfirm();
}

void ConfirmDialogController::tapDismiss()
{
    if (m_hasDismiss)
        close();
}

} // namespace tarnovelle
