#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

namespace tarnovelle {

// What `TextInputField` decides: it reports the text only after the viewer paused typing
// for 400 ms, tells the page's key navigation host when typing begins, and on submit asks
// the host to take the overlays' keys back. The QML field forwards the viewer's edits, taps
// and the Return key here; the owner hears `changed`, `submitted` and `tapped`.
class TextInputFieldState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString text READ text NOTIFY textChanged)
    Q_PROPERTY(bool reportsChanges READ reportsChanges WRITE setReportsChanges NOTIFY reportsChangesChanged)
    Q_PROPERTY(bool changePending READ changePending NOTIFY changePendingChanged)

public:
    static constexpr int changeDelayMs = 400;

    explicit TextInputFieldState(QObject *parent = nullptr);
    ~TextInputFieldState() override;

    QString text() const { return m_text; }

    // Whether the owner listens for changes; without a listener no timer is started.
    bool reportsChanges() const { return m_reportsChanges; }
    void setReportsChanges(bool reports);

    bool changePending() const { return m_changeTimer.isActive(); }
    const QTimer &changeTimer() const { return m_changeTimer; }

    // The viewer changed the text (typed, deleted, pasted).
    Q_INVOKABLE void edit(const QString &text);
    // The viewer pressed the field's action key (Return).
    Q_INVOKABLE void submit();
    // The viewer tapped the field.
    Q_INVOKABLE void tap();
    // Typing begins without a tap: the field was drawn highlighted or became active.
    Q_INVOKABLE void beginTextEntry();
    // The first drawing puts the owner's initial text in without reporting it.
    Q_INVOKABLE void setInitialText(const QString &text);
    // Reports a change still waiting for the pause now.
    void flushChange();

Q_SIGNALS:
    void textChanged();
    void reportsChangesChanged();
    void changePendingChanged();
    // The text after a pause in typing.
    void changed(const QString &text);
    void submitted();
    void tapped(bool tapped);

private:
    void restartChangeTimer(const QString &text);

    QString m_text;
    QString m_pendingText;
    bool m_reportsChanges = true;
    QTimer m_changeTimer;
};

// Reports every field's waiting change at once: a form that is submitted acts on what its
// fields show, not on what they reported before the last keystrokes.
void flushPendingTextChanges();

} // namespace tarnovelle
