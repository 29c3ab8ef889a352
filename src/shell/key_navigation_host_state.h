#pragma once

#include "shell/key_classifier.h"
#include "shell/navigator.h"
#include "views/key_receiver.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace tarnovelle {

// The key handling of one page (KeyNavigationHost draws it): turns the keys that reach the
// page into navigation commands and hands them to the topmost receiver, the option menu when
// it is open, else the confirm dialog, else the page's receiver (PageKeys). While the loading overlay
// shows no key is handled. It also answers the navigator's requests to close the page.
//
// The view names its focus item as keySource: every key event that reaches that item goes to
// keyEvent() with its own time and is accepted, so Qt's own focus traversal never acts. C++ and
// tests call keyEvent(), or dispatch() with the kind of the event.
class KeyNavigationHostState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(tarnovelle::PageKeys *pageKeys READ pageKeys WRITE setPageKeys NOTIFY inputsChanged)
    Q_PROPERTY(tarnovelle::Page *page READ page WRITE setPage NOTIFY inputsChanged)
    Q_PROPERTY(tarnovelle::RouteObserver *routeObserver READ routeObserver WRITE setRouteObserver NOTIFY inputsChanged)
    Q_PROPERTY(bool sectionPage READ sectionPage WRITE setSectionPage NOTIFY inputsChanged)
    Q_PROPERTY(bool longSelectOnHold READ longSelectOnHold WRITE setLongSelectOnHold NOTIFY inputsChanged)
    Q_PROPERTY(int keyRepeatInterval READ keyRepeatInterval WRITE setKeyRepeatInterval NOTIFY inputsChanged)
    Q_PROPERTY(bool typingActive READ typingActive NOTIFY typingActiveChanged)
    Q_PROPERTY(QQuickItem *keySource READ keySource WRITE setKeySource NOTIFY inputsChanged)

public:
    explicit KeyNavigationHostState(QObject *parent = nullptr);
    ~KeyNavigationHostState() override;

    PageKeys *pageKeys() const { return m_pageKeys; }
    void setPageKeys(PageKeys *keys);
    // Takes the route's flags and answers the page's close requests from now on.
    Page *page() const { return m_page; }
    void setPage(Page *page);
    RouteObserver *routeObserver() const { return m_routeObserver; }
    void setRouteObserver(RouteObserver *observer);

    bool sectionPage() const { return m_sectionPage; }
    void setSectionPage(bool value);
    bool longSelectOnHold() const { return m_longSelectOnHold; }
    void setLongSelectOnHold(bool value);
    int keyRepeatInterval() const { return m_keyRepeatInterval; }
    void setKeyRepeatInterval(int ms);

    bool typingActive() const { return m_typingActive; }
    void setTypingActive(bool typing);

    QQuickItem *keySource() const { return m_keySource; }
    void setKeySource(QQuickItem *item);

    std::optional<KeySlot> lastKey() const { return m_lastKey; }

    // A key event from the view, with its own time (the window system's, in ms; 0 when
    // unknown). X11 sends a held key's repeats as release/press pairs of one instant; the
    // release of a pair that Qt marks as automatic is dropped and its press is a repeat. Qt marks
    // only a pair whose press has already come in with its release, so every other release
    // waits a moment (kReleaseWaitMs) before it acts: a press of the same key of the release's
    // own time (of unknown time: taken within the wait) joins it into a repeat of the hold.
    void keyEvent(int qtKey, bool pressed, bool autoRepeat, quint64 stamp = 0);
    void dispatch(int qtKey, KeyKind kind);
    // A release is waiting to see whether a press of its own instant follows (tests wait for
    // it to act).
    static bool releaseWaiting();

    // The answer to a close request of the navigator.
    QCoro::Task<bool> onBackRequest();

    // The page's first frame is up: take the focus and become the text entry target.
    Q_INVOKABLE void pageShown();
    // The page above was closed.
    Q_INVOKABLE void pageUncovered();
    // The view's focus scope has the keyboard focus (or lost it). A page that is closed, or
    // covered by another, does not keep a focus it gains: the page on top takes it back.
    Q_INVOKABLE void setFocused(bool focused);

Q_SIGNALS:
    void inputsChanged();
    void typingActiveChanged();
    // The view gives its focus item the keyboard focus.
    void focusRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void dispatch(int qtKey, KeyKind kind, KeyEventTime time);
    // The waiting release acts now, on the host that received it.
    static void settleWaitingRelease();
    void releaseWaitEnded();
    KeyReceiver *receiver() const;
    KeyReceiver *pageReceiver() const;
    void registerHandlers();
    void registerTextEntry();
    void requestFocusSoon();
    bool answerBackRequestNow();
    void closeWhenAllowed(QCoro::Task<BackAnswer> answer);
    void updateTakingKeys();
    // Whether the page is the navigator's top page (a host without a navigator's page is).
    bool pageOnTop() const;

    QMetaObject::Connection m_focusReturnedConnection;

    QPointer<QQuickItem> m_keySource;
    QTimer m_releaseWait;
    QPointer<PageKeys> m_pageKeys;
    QPointer<Page> m_page;
    QPointer<RouteObserver> m_routeObserver;
    QMetaObject::Connection m_uncoveredConnection;
    bool m_sectionPage = false;
    bool m_longSelectOnHold = true;
    int m_keyRepeatInterval = 80;
    bool m_typingActive = false;
    bool m_focused = false;
    bool m_takingKeys = false;
    std::optional<KeySlot> m_lastKey;
    std::optional<qint64> m_lastKeyTime;
    // The select key whose press this host handed on, and to whom: a release acts only for
    // that same press and receiver.
    struct SelectPress {
        int qtKey;
        const KeyReceiver *receiver;
    };
    std::optional<SelectPress> m_selectPress;
};

} // namespace tarnovelle
