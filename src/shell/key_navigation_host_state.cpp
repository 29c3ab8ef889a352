#include "shell/key_navigation_host_state.h"

#include "core/app_hooks.h"
#include "core/clock.h"
#include "core/logging.h"
#include "shell/logging.h"
#include "shell/navigator.h"
#include "views/confirm_dialog_controller.h"
#include "views/loading_overlay_controller.h"
#include "views/option_menu_controller.h"
#include "views/text_entry_hooks.h"

#include <QKeyEvent>
#include <QTimer>

#include <memory>
#include <utility>

namespace tarnovelle {

namespace {

// How long a release waits for a press of its own instant before it acts: a few milliseconds,
// which a short select waits too.
constexpr int kReleaseWaitMs = 15;

// The one release that waits, process-wide: the press that joins it may reach another page's
// host when the focus moved on in between.
struct WaitingRelease {
    QPointer<KeyNavigationHostState> host;
    int qtKey = 0;
    KeyEventTime time;
    quint64 serial = 0;
};
std::optional<WaitingRelease> g_waitingRelease;
quint64 g_releaseSerial = 0;

// A press that is the second half of an auto-repeat pair with the waiting release.
bool joinsWaitingRelease(int qtKey, KeyEventTime time)
{
    if (!g_waitingRelease || g_waitingRelease->qtKey != qtKey)
        return false;
    const KeyEventTime &released = g_waitingRelease->time;
    if (time.stamp != 0 && released.stamp != 0)
        return time.stamp == released.stamp;
    return time.takenAt - released.takenAt < kReleaseWaitMs;
}

} // namespace

KeyNavigationHostState::KeyNavigationHostState(QObject *parent) : QObject(parent)
{
    connect(&LoadingOverlayController::instance(), &LoadingOverlayController::loadingVisibleChanged, this,
            &KeyNavigationHostState::updateTakingKeys);
    m_releaseWait.setSingleShot(true);
    m_releaseWait.setInterval(kReleaseWaitMs);
    connect(&m_releaseWait, &QTimer::timeout, this, &KeyNavigationHostState::releaseWaitEnded);
}

KeyNavigationHostState::~KeyNavigationHostState()
{
    if (m_page)
        m_page->backRequestHandler = nullptr;
    if (g_waitingRelease && g_waitingRelease->host == this) {
        // The page goes with the key's release still waiting: the key is let go, nothing acts.
        KeyClassifier::instance().classify(g_waitingRelease->qtKey, KeyKind::Release, g_waitingRelease->time);
        g_waitingRelease.reset();
    }
}

void KeyNavigationHostState::setKeySource(QQuickItem *item)
{
    if (m_keySource == item)
        return;
    if (m_keySource)
        m_keySource->removeEventFilter(this);
    m_keySource = item;
    if (item)
        item->installEventFilter(this);
    Q_EMIT inputsChanged();
}

bool KeyNavigationHostState::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_keySource && (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease)) {
        auto *key = static_cast<QKeyEvent *>(event);
        keyEvent(key->key(), event->type() == QEvent::KeyPress, key->isAutoRepeat(), key->timestamp());
        key->accept();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void KeyNavigationHostState::setPageKeys(PageKeys *keys)
{
    if (m_pageKeys == keys)
        return;
    m_pageKeys = keys;
    Q_EMIT inputsChanged();
}

void KeyNavigationHostState::setPage(Page *page)
{
    if (m_page == page)
        return;
    if (m_page)
        m_page->backRequestHandler = nullptr;
    m_page = page;
    if (page) {
        m_sectionPage = page->sectionPage();
        m_longSelectOnHold = page->longSelectOnHold();
        m_keyRepeatInterval = page->keyRepeatInterval();
        page->backRequestHandler = [self = QPointer(this)] {
            return self ? self->answerBackRequestNow() : true;
        };
    }
    Q_EMIT inputsChanged();
}

void KeyNavigationHostState::setRouteObserver(RouteObserver *observer)
{
    if (m_routeObserver == observer)
        return;
    disconnect(m_uncoveredConnection);
    disconnect(m_focusReturnedConnection);
    m_routeObserver = observer;
    if (observer) {
        m_uncoveredConnection = connect(observer, &RouteObserver::uncovered, this, [this](Page *page) {
            if (page && page == m_page)
                pageUncovered();
        });
        m_focusReturnedConnection = connect(observer, &RouteObserver::focusReturned, this, [this](Page *page) {
            if (page && page == m_page)
                requestFocusSoon();
        });
    }
    Q_EMIT inputsChanged();
}

void KeyNavigationHostState::setSectionPage(bool value)
{
    if (m_sectionPage == value)
        return;
    m_sectionPage = value;
    Q_EMIT inputsChanged();
}

void KeyNavigationHostState::setLongSelectOnHold(bool value)
{
    if (m_longSelectOnHold == value)
        return;
    m_longSelectOnHold = value;
    Q_EMIT inputsChanged();
}

void KeyNavigationHostState::setKeyRepeatInterval(int ms)
{
    if (m_keyRepeatInterval == ms)
        return;
    m_keyRepeatInterval = ms;
    Q_EMIT inputsChanged();
}

void KeyNavigationHostState::setTypingActive(bool typing)
{
    if (m_typingActive == typing)
        return;
    m_typingActive = typing;
    Q_EMIT typingActiveChanged();
}

KeyReceiver *KeyNavigationHostState::receiver() const
{
    if (OptionMenuController::instance().isOpen())
        return &OptionMenuController::instance();
    if (ConfirmDialogController::instance().isOpen())
        return &ConfirmDialogController::instance();
    return pageReceiver();
}

KeyReceiver *KeyNavigationHostState::pageReceiver() const
{
    return m_pageKeys ? m_pageKeys->receiver() : nullptr;
}

void KeyNavigationHostState::keyEvent(int qtKey, bool pressed, bool autoRepeat, quint64 stamp)
{
    if (!pressed && autoRepeat)
        return;
    const KeyEventTime time{Clock::instance().monotonicMs(), stamp};
    if (pressed && !autoRepeat && joinsWaitingRelease(qtKey, time)) {
        // The key was never let go: its release is dropped and this press is a repeat.
        if (g_waitingRelease->host)
            g_waitingRelease->host->m_releaseWait.stop();
        g_waitingRelease.reset();
        dispatch(qtKey, KeyKind::Repeat, time);
        return;
    }
    // Events act in the order they came.
    settleWaitingRelease();
    if (!pressed) {
        g_waitingRelease = WaitingRelease{this, qtKey, time, ++g_releaseSerial};
        m_releaseWait.start();
        return;
    }
    dispatch(qtKey, autoRepeat ? KeyKind::Repeat : KeyKind::Press, time);
}

bool KeyNavigationHostState::releaseWaiting()
{
    return g_waitingRelease.has_value();
}

void KeyNavigationHostState::settleWaitingRelease()
{
    if (!g_waitingRelease)
        return;
    const WaitingRelease release = *std::exchange(g_waitingRelease, std::nullopt);
    if (!release.host)
        return;
    release.host->m_releaseWait.stop();
    release.host->dispatch(release.qtKey, KeyKind::Release, release.time);
}

void KeyNavigationHostState::releaseWaitEnded()
{
    if (!g_waitingRelease || g_waitingRelease->host != this)
        return;
    // Input that came in while the wait ran out (the program busy for longer than the wait) is
    // taken first: a press of the release's instant still joins it.
    QTimer::singleShot(0, this, [serial = g_waitingRelease->serial] {
        if (g_waitingRelease && g_waitingRelease->serial == serial)
            settleWaitingRelease();
    });
}

void KeyNavigationHostState::dispatch(int qtKey, KeyKind kind)
{
    dispatch(qtKey, kind, KeyEventTime{Clock::instance().monotonicMs(), 0});
}

void KeyNavigationHostState::dispatch(int qtKey, KeyKind kind, KeyEventTime time)
{
    // Keys pressed while loading are lost, releases included; only a wait that its page can
    // abandon lets the back key through, so that the viewer can leave instead of waiting.
    if (LoadingOverlayController::instance().loadingVisible()) {
        if (abandonableWaitRunning() && kind == KeyKind::Press && navigationKey(qtKey) == KeySlot::Back) {
            if (m_pageKeys)
                closeWhenAllowed(m_pageKeys->back());
        }
        return;
    }
    reclaimOverlayHandlers(false);

    const KeyClassification key = KeyClassifier::instance().classify(qtKey, kind, time);
    KeyReceiver *target = receiver();

    if (navigationKey(qtKey) == KeySlot::Select) {
        if (kind == KeyKind::Press) {
            m_selectPress = SelectPress{qtKey, target};
        } else if (kind == KeyKind::Release) {
            // A release whose press went to a text field, to another page, or to the page
            // before a message opened over it, must not act on what is there now.
            const bool ownPress = m_selectPress && m_selectPress->qtKey == qtKey && m_selectPress->receiver == target;
            m_selectPress.reset();
            if (!ownPress && key.key == KeySlot::Select)
                return;
        }
    }

    if (key.endsHold) {
        // Escape let go, or select after its long press: the next press is a press of its own.
        m_lastKey.reset();
        m_lastKeyTime.reset();
        return;
    }
    if (!key.key)
        return;
    // The same key again sooner than the page's interval (divided by the step) is dropped,
    // whether pressed, repeated or, for a short select, released: a held key keeps the page's
    // pace and a double press acts once. An event that calls nothing (the press of select, the
    // release of an arrow) leaves the pace alone.
    if (key.key == m_lastKey && m_lastKeyTime && key.step > 0
        && *m_lastKeyTime + m_keyRepeatInterval / key.step > time.takenAt)
        return;
    m_lastKey = key.key;
    m_lastKeyTime = time.takenAt;

    if (!target)
        return;
    // Where a held select means nothing of its own, it selects once.
    const KeySlot slot = *key.key == KeySlot::LongSelect && !m_longSelectOnHold ? KeySlot::Select : *key.key;
    if (m_page)
        qCDebug(lcShell).noquote() << "key" << keyName(slot) << "to page" << m_page->routeName();
    // Handlers are started, not waited for: the next key is taken while one still runs. Each
    // knows at its start whether the key is held (a list that wraps stops at its end then).
    const RepeatedKey repeat(key.kind == KeyKind::Repeat);
    switch (slot) {
    case KeySlot::Back:
        if (target != pageReceiver()) {
            sendKey(target, KeySlot::Back);
        } else if (m_typingActive) {
            // Back in a field being typed in ends the typing, as the navigator's back does,
            // and leaves the page open; the next back may leave it.
            setTypingActive(false);
            sendKey(target, KeySlot::Back);
        } else {
            closeWhenAllowed(sendBack(target));
        }
        break;
    case KeySlot::LongSelect: sendKey(target, KeySlot::LongSelect); break;
    default: sendKey(target, slot, key.step); break;
    }
}

QCoro::Task<bool> KeyNavigationHostState::onBackRequest()
{
    if (LoadingOverlayController::instance().loadingVisible())
        co_return !m_sectionPage;
    requestFocusSoon();
    if (m_typingActive) {
        setTypingActive(false);
        co_return false;
    }
    if (ConfirmDialogController::instance().isOpen()) {
        sendKey(&ConfirmDialogController::instance(), KeySlot::Back);
        co_return false;
    }
    if (OptionMenuController::instance().isOpen()) {
        sendKey(&OptionMenuController::instance(), KeySlot::Back);
        co_return false;
    }
    if (!m_pageKeys)
        co_return true;
    co_return co_await m_pageKeys->back() == BackAnswer::MayClose;
}

void KeyNavigationHostState::closeWhenAllowed(QCoro::Task<BackAnswer> answer)
{
    // A pushed page whose back key has nothing left to hide says it may close: back then
    // leaves it for the page below. A page alone on the stack stays.
    [](QCoro::Task<BackAnswer> answer, QPointer<Page> page) -> QCoro::Task<void> {
        const BackAnswer said = co_await std::move(answer);
        if (said != BackAnswer::MayClose || !page)
            co_return;
        auto *navigator = qobject_cast<Navigator *>(page->parent());
        if (navigator && navigator->depth() > 1 && navigator->currentPage() == page)
            navigator->pop();
    }(std::move(answer), m_page);
}

bool KeyNavigationHostState::answerBackRequestNow()
{
    // The navigator asks synchronously. Most back handlers answer without waiting; one that
    // waits gets "stay" now, and the page is closed when it later answers yes.
    struct Answer {
        bool done = false;
        bool value = false;
        bool late = false;
    };
    auto answer = std::make_shared<Answer>();
    [](QCoro::Task<bool> request, std::shared_ptr<Answer> answer, QPointer<Page> page) -> QCoro::Task<void> {
        const bool mayClose = co_await std::move(request);
        answer->done = true;
        answer->value = mayClose;
        if (answer->late && mayClose && page) {
            if (auto *navigator = qobject_cast<Navigator *>(page->parent());
                navigator && navigator->currentPage() == page)
                navigator->pop();
        }
    }(onBackRequest(), answer, m_page);
    if (answer->done)
        return answer->value;
    answer->late = true;
    return false;
}

void KeyNavigationHostState::requestFocusSoon()
{
    QTimer::singleShot(0, this, &KeyNavigationHostState::focusRequested);
}

void KeyNavigationHostState::registerTextEntry()
{
    textEntryHandlers().setTextEntry = [self = QPointer(this)](bool typing) {
        if (self)
            self->setTypingActive(typing);
    };
}

void KeyNavigationHostState::registerHandlers()
{
    registerTextEntry();
    // With one overlay layer above the page stack the overlays always reach the visible page;
    // what is left to reclaim is being the target of the page's text fields.
    reclaimOverlayHandlersHook() = [self = QPointer(this)](bool) {
        if (self)
            self->registerTextEntry();
    };
}

void KeyNavigationHostState::pageShown()
{
    Q_EMIT focusRequested();
    registerHandlers();
}

void KeyNavigationHostState::pageUncovered()
{
    requestFocusSoon();
    registerHandlers();
}

bool KeyNavigationHostState::pageOnTop() const
{
    auto *navigator = m_page ? qobject_cast<Navigator *>(m_page->parent()) : nullptr;
    return !navigator || navigator->currentPage() == m_page;
}

void KeyNavigationHostState::setFocused(bool focused)
{
    if (focused && !m_focused && !pageOnTop()) {
        // Something of a page that is gone or lies below another (a load ending late, a timer)
        // took the focus: the keys stay with the page on top.
        auto *navigator = qobject_cast<Navigator *>(m_page->parent());
        qCInfo(lcShell).noquote() << "page" << m_page->routeName() << "is not on top: its focus goes back to"
                                  << (navigator->currentPage() ? navigator->currentPage()->routeName() : QString());
        if (m_routeObserver && navigator->currentPage())
            Q_EMIT m_routeObserver->focusReturned(navigator->currentPage());
        return;
    }
    m_focused = focused;
    updateTakingKeys();
}

void KeyNavigationHostState::updateTakingKeys()
{
    // Said on the console each time the page starts taking keys again, so that whoever drives
    // the program from outside (the end-to-end tests) knows when a key press is no longer lost.
    const bool taking = m_page && m_focused && !LoadingOverlayController::instance().loadingVisible();
    if (taking == m_takingKeys)
        return;
    m_takingKeys = taking;
    if (taking)
        qCInfo(lcShell).noquote() << "keys reach page" << m_page->routeName();
}

} // namespace tarnovelle
