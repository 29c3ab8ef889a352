#pragma once

#include "shell/screen_state.h"

#include <QObject>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

namespace tarnovelle {

// The route of the in-app web view, pushed over the page that opened a link.
QString webViewRoute();

// The in-app web view: shows the address of the route argument `url` until Back, Escape or its
// back button closes the page. The keys stay with the page (the web page itself never takes
// them), so Back always closes it and the page below gets its keys back.
class WebViewScreenState : public tarnovelle::ScreenState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("built by the route table")
    Q_PROPERTY(QUrl url READ url CONSTANT)
    Q_PROPERTY(QString address READ address CONSTANT)
public:
    explicit WebViewScreenState(const ScreenContext &context, QObject *parent = nullptr);

    QUrl url() const { return m_url; }
    // The address as the bar shows it.
    QString address() const { return m_url.toString(); }

    Q_INVOKABLE void tapBack();

protected:
    // Select and back close the page; the other keys do nothing.
    QCoro::Task<bool> keyUp(int) override { return keyTaken(); }
    QCoro::Task<bool> keyDown(int) override { return keyTaken(); }
    QCoro::Task<bool> keyLeft(int) override { return keyTaken(); }
    QCoro::Task<bool> keyRight(int) override { return keyTaken(); }
    QCoro::Task<bool> keySelect() override;
    QCoro::Task<bool> keyLongSelect() override { return keyTaken(); }
    QCoro::Task<bool> keyBack() override;
    QCoro::Task<bool> refocus() override { return keyTaken(); }

private:
    void closePage();

    QUrl m_url;
};

} // namespace tarnovelle
