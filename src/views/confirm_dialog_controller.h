#pragma once

#include "core/app_hooks.h"
#include "core/property_publisher.h"
#include "views/app_singleton.h"
#include "views/key_receiver.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

namespace tarnovelle {

// The one app-wide message box and yes/no question: its state (drawn by ConfirmDialog in the
// overlay layer above the page stack) and the keys it takes while open. Created on first use.
// Button 0 is the confirm button (only for a question), button 1 the dismiss button.
class ConfirmDialogController : public QObject, public KeyReceiver, public AppSingleton<ConfirmDialogController> {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool dialogVisible READ dialogVisible NOTIFY dialogVisibleChanged)
    Q_PROPERTY(bool shown READ shown NOTIFY shownChanged)
    Q_PROPERTY(int selectedButton READ selectedButton NOTIFY selectedButtonChanged)
    Q_PROPERTY(QString title READ title NOTIFY titleChanged)
    Q_PROPERTY(bool hasTitle READ hasTitle NOTIFY hasTitleChanged)
    Q_PROPERTY(QString message READ message NOTIFY messageChanged)
    Q_PROPERTY(bool hasConfirm READ hasConfirm NOTIFY hasConfirmChanged)
    Q_PROPERTY(bool hasDismiss READ hasDismiss NOTIFY hasDismissChanged)
    Q_PROPERTY(QString confirmLabel READ confirmLabel NOTIFY confirmLabelChanged)
    Q_PROPERTY(QString dismissLabel READ dismissLabel NOTIFY dismissLabelChanged)

public:
    // Shows a message box, or a question when options.onConfirm is set; replaces what is open.
    void showMessage(const MessageOptions &options);
    void close();

    bool isOpen() const { return m_visible; }
    // The keys the page host sends while the dialog is open: left and right choose a button,
    // select (held too) presses it, back closes; up and down scroll a message too tall for
    // the window.
    QCoro::Task<bool> keyUp(int) override;
    QCoro::Task<bool> keyDown(int) override;
    QCoro::Task<bool> keyLeft(int step) override;
    QCoro::Task<bool> keyRight(int step) override;
    QCoro::Task<bool> keySelect() override;
    QCoro::Task<bool> keyLongSelect() override;
    QCoro::Task<BackAnswer> keyBack() override;
    QCoro::Task<bool> refocus() override { return keyTaken(); }

    bool dialogVisible() const { return m_visible; }
    bool shown() const { return m_visible && hasDismiss() && (m_title || m_message); }
    int selectedButton() const { return m_selectedButton; }
    QString title() const { return m_title.value_or(QString()); }
    bool hasTitle() const { return m_title.has_value(); }
    QString message() const { return m_message.value_or(QString()); }
    bool hasConfirm() const { return bool(m_confirmAction); }
    bool hasDismiss() const { return m_hasDismiss; }
    QString confirmLabel() const { return m_confirmLabel; }
    QString dismissLabel() const { return m_dismissLabel; }

    Q_INVOKABLE void tapConfirm();
    Q_INVOKABLE void tapDismiss();

Q_SIGNALS:
    void dialogVisibleChanged();
    void shownChanged();
    void selectedButtonChanged();
    void titleChanged();
    void hasTitleChanged();
    void messageChanged();
    void hasConfirmChanged();
    void hasDismissChanged();
    void confirmLabelChanged();
    void dismissLabelChanged();
    // The view scrolls its message by this many lines (negative: back up).
    void scrollRequested(int lines);

private:
    friend class AppSingleton<ConfirmDialogController>;
    ConfirmDialogController();
    void runSelected();
    void runConfirm();

    bool m_visible = false;
    int m_selectedButton = 0;
    std::optional<QString> m_title;
    std::optional<QString> m_message;
    std::function<void()> m_confirmAction;
    bool m_hasDismiss = false;
    QString m_confirmLabel = QStringLiteral("Confirm");
    QString m_dismissLabel = QStringLiteral("Cancel");
    PropertyPublisher m_publisher{this, staticMetaObject};
};

} // namespace tarnovelle
