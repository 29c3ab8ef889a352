/*
 * Gives a screen the page's keys when it starts and again when its page is uncovered, and makes
 * the first frame and the reveal happen once each.
 */
#include "shell/screen_state.h"

#include "shell/navigator.h"

#include <QTimer>

namespace tarnovelle {

ScreenState::ScreenState(const ScreenContext &context, QObject *parent)
    : QObject(parent), m_context(context), m_navigator(context.navigator), m_page(context.page)
{
    if (context.routeObserver && context.page) {
        connect(context.routeObserver, &RouteObserver::uncovered, this, [this](Page *uncovered) {
            if (uncovered && uncovered == m_page)
                installPageKeys();
        });
    }
}

void ScreenState::installPageKeys()
{
    if (!m_context.keys)
        return;
    m_context.keys->setReceiver(this);
}

void ScreenState::start()
{
    installPageKeys();
    started();
}

void ScreenState::firstFrameDrawn()
{
    if (m_firstFrameDrawn)
        return;
    // Set before the hook runs, so a call made from inside firstFrame() cannot start it again.
    m_firstFrameDrawn = true;
    firstFrame();
}

void ScreenState::reveal()
{
    if (m_loaded)
        return;
    m_loaded = true;
    Q_EMIT loadedChanged();
    // The timer is tied to this screen, so nothing runs if it is destroyed within the delay.
    QTimer::singleShot(fadeInDelayMs, this, [this] {
        m_shown = true;
        Q_EMIT shownChanged();
    });
}

} // namespace tarnovelle
