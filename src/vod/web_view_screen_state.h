#pragma once

#include "shell/screen_state.h"

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

namespace tarnovelle {

// The route of the in-app web view, pushed over the page that opened a link.
QString webViewRoute();

// The in-app web view: shows the page of the route argument `url`, kept on that address's host,
// until Back, Escape or its back button closes it. The page takes the pointer and the keys
// (arrows, Enter and space reach it); Back and Escape close the view whatever the page does
// with them.
class WebViewScreenState : public tarnovelle::ScreenState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("built by the route table")
    Q_PROPERTY(QUrl url READ url CONSTANT)
    Q_PROPERTY(QString address READ address NOTIFY addressChanged)
public:
    explicit WebViewScreenState(const ScreenContext &context, QObject *parent = nullptr);

    QUrl url() const { return m_url; }
    // The page's current address as the bar shows it.
    QString address() const { return m_address.toString(); }

    // The view's page moved to another address.
    Q_INVOKABLE void showAddress(const QUrl &address);
    // Whether the view may load the address: in the main frame only web addresses on the
    // link's own host; in a frame within the page (a player the page embeds) https addresses.
    // The view opens a new window's address in itself when the main frame may load it.
    Q_INVOKABLE bool allowsNavigation(const QUrl &address, bool mainFrame) const;
    // Takes Back and Escape from the page item before the page sees them, so that they reach
    // this screen's keys whatever the page does with them.
    Q_INVOKABLE void keepBackKeyFrom(QQuickItem *page);

    Q_INVOKABLE void tapBack();
    // The page has loaded: it takes the keys unless the view has been closed or covered since.
    Q_INVOKABLE void pageLoaded();

Q_SIGNALS:
    void addressChanged();
    // The view gives the page the keyboard focus.
    void pageFocusRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

    // A key that reaches the screen itself (the page does not have the keys) hands the keys to
    // the page; back closes the view.
    QCoro::Task<bool> keyUp(int) override { return focusPage(); }
    QCoro::Task<bool> keyDown(int) override { return focusPage(); }
    QCoro::Task<bool> keyLeft(int) override { return focusPage(); }
    QCoro::Task<bool> keyRight(int) override { return focusPage(); }
    QCoro::Task<bool> keySelect() override { return focusPage(); }
    QCoro::Task<bool> keyLongSelect() override { return focusPage(); }
    QCoro::Task<BackAnswer> keyBack() override;
    QCoro::Task<bool> refocus() override { return keyTaken(); }

private:
    QCoro::Task<bool> focusPage();
    void closePage();
    bool onTop() const;

    QUrl m_url;
    QUrl m_address;
    QPointer<QQuickItem> m_page;
};

} // namespace tarnovelle
