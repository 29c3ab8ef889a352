/*
 * Turns a text field's edits into delayed reports to its owner. An edit updates the text at once
 * and restarts a single-shot timer; its timeout, or a flush, emits the pending text. Living fields
 * are kept in one process-wide list, so that all of them can be flushed together.
 */
#include "views/text_input_field_state.h"

#include "views/text_entry_hooks.h"
#include "views/logging.h"

#include <QList>

namespace tarnovelle {

namespace {

QList<TextInputFieldState *> &liveFields()
{
    static QList<TextInputFieldState *> fields;
    return fields;
}

} // namespace

void flushPendingTextChanges()
{
    // A copy: an owner's handler may create or destroy fields.
    const QList<TextInputFieldState *> fields = liveFields();
    for (TextInputFieldState *field : fields) {
        // An earlier handler may have deleted this field; only the pointer is compared, so a dead
        // one is not dereferenced.
        if (liveFields().contains(field))
            field->flushChange();
    }
}

TextInputFieldState::~TextInputFieldState()
{
    liveFields().removeAll(this);
}

void TextInputFieldState::flushChange()
{
    if (!m_changeTimer.isActive())
        return;
    // Stopped before the signals, so listeners already read changePending as false and the timeout
    // cannot report the same text again.
    m_changeTimer.stop();
    Q_EMIT changePendingChanged();
    Q_EMIT changed(m_pendingText);
}

TextInputFieldState::TextInputFieldState(QObject *parent) : QObject(parent)
{
    liveFields().append(this);
    m_changeTimer.setSingleShot(true);
    m_changeTimer.setInterval(changeDelayMs);
    connect(&m_changeTimer, &QTimer::timeout, this, [this] {
        Q_EMIT changePendingChanged();
        Q_EMIT changed(m_pendingText);
    });
}

void TextInputFieldState::setReportsChanges(bool reports)
{
    if (reports == m_reportsChanges)
        return;
    m_reportsChanges = reports;
    // Turning reports off drops the waiting text without reporting it.
    if (!reports && m_changeTimer.isActive()) {
        m_changeTimer.stop();
        Q_EMIT changePendingChanged();
    }
    Q_EMIT reportsChangesChanged();
}

void TextInputFieldState::restartChangeTimer(const QString &text)
{
    if (!m_reportsChanges)
        return;
    const bool wasPending = m_changeTimer.isActive();
    m_pendingText = text;
    m_changeTimer.start();
    // Signalled only when the wait begins; later keystrokes just restart it.
    if (!wasPending)
        Q_EMIT changePendingChanged();
}

void TextInputFieldState::edit(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    Q_EMIT textChanged();
    restartChangeTimer(text);
}

void TextInputFieldState::submit()
{
    // Comes before submitted, so a handler that flushes pending changes gets the current text even
    // if no change was waiting.
    restartChangeTimer(m_text);
    Q_EMIT submitted();
    reclaimOverlayHandlers(true);
}

void TextInputFieldState::tap()
{
    Q_EMIT tapped(true);
    beginTextEntry();
}

void TextInputFieldState::beginTextEntry()
{
    qCDebug(lcViews) << "text entry open";
    textEntryHandlers().setTyping(true);
}

void TextInputFieldState::setInitialText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    Q_EMIT textChanged();
}

} // namespace tarnovelle
