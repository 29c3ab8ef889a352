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

#include <QTimer>

#include <memory>

namespace tarnovelle {

KeyNavigationHostState::KeyNavigationHostState(QObject *parent) : QObject(parent)
{
    connect(&LoadingOverlayController::instance(), &LoadingOverlayController::loadingVisibleChanged, this,
            &KeyNavigationHostState::updateTakingKeys);
}

KeyNavigationHostState::~KeyNavigationHostState()
{
    if (m_page)
        m_page->backRequestHandler = nullptr;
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

void KeyNavigationHostState::keyEvent(int qtKey, bool pressed, bool autoRepeat)
{
    if (pressed)
        dispatch(qtKey, autoRepeat ? KeyKind::Repeat : KeyKind::Press);
    else if (!autoRepeat)
        dispatch(qtKey, KeyKind::Release);
}

void KeyNavigationHostState::dispatch(int qtKey, KeyKind kind)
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

    const KeyClassification key = KeyClassifier::instance().classify(qtKey, kind);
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

    if (!key.key)
        return;
    // Only a held key's repeats are paced; a new press always acts (the classifier drops
    // bounces). A release that calls nothing leaves the pace alone: under X11 it may be half of
    // an auto-repeat pair, and the repeat that follows it keeps the held key's pace.
    const qint64 now = Clock::instance().monotonicMs();
    if (key.kind == KeyKind::Repeat && key.key == m_lastKey && m_lastKeyTime && key.step > 0
        && *m_lastKeyTime + m_keyRepeatInterval / key.step > now)
        return;
    m_lastKey = key.key;
    m_lastKeyTime = now;

    if (!target)
        return;
    // Where a held select means nothing of its own, it selects once.
    const KeySlot slot = *key.key == KeySlot::LongSelect && !m_longSelectOnHold ? KeySlot::Select : *key.key;
    if (m_page)
        qCDebug(lcShell).noquote() << "key" << keyName(slot) << "to page" << m_page->routeName();
    // Handlers are started, not waited for: the next key is taken while one still runs.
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
