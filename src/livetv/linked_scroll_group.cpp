/*
 * Keeps one horizontal pixel offset for a set of views and moves them together. Changes of the
 * offset go through setOffset, which clamps and signals them, and attached controllers pass the
 * signal on to their views. Drags and jumps stop a running animation and set the offset directly,
 * while flings and timed moves let the animation feed it value by value. However the animation
 * stops, one handler sets the direction to Idle and wakes the coroutines waiting in
 * animateGroupTo. Group and controllers may be destroyed in either order, since each side unlinks
 * itself from the other.
 */
#include "livetv/linked_scroll_group.h"

#include <algorithm>
#include <cmath>

namespace tarnovelle {

namespace {
// Slowing of a fling, pixels a second per second.
constexpr qreal flingDeceleration = 3000.0;
} // namespace

LinkedScrollGroup::LinkedScrollGroup(QObject *parent) : QObject(parent)
{
    connect(&m_animation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { setOffset(value.toReal(), true); });
    // Qt calls this from inside stop(), so after stopAnimation has ended a run the direction is
    // already Idle.
    connect(&m_animation, &QVariantAnimation::stateChanged, this,
            [this](QAbstractAnimation::State newState, QAbstractAnimation::State) {
                Q_EMIT movingChanged();
                if (newState == QAbstractAnimation::Stopped) {
                    setDirection(Idle);
                    m_animationWaiters.resumeAll();
                    Q_EMIT animationEnded();
                }
            });
}

LinkedScrollGroup::~LinkedScrollGroup()
{
    // A controller that outlives the group must not call detach on it, so its attached mark is
    // cleared here.
    for (LinkedScrollController *controller : m_controllers) {
        controller->m_attached = false;
        disconnect(controller->m_offsetLink);
    }
    // The animation member is destroyed after this body and may still report a stop; the handler
    // would then use the waiters, which are gone by that time.
    m_animation.disconnect(this);
}

void LinkedScrollGroup::setMaxOffset(qreal maxOffset)
{
    maxOffset = std::max<qreal>(0.0, maxOffset);
    // qFuzzyCompare does not work against 0, which is an allowed maximum, so both sides are moved
    // up by 1.
    if (qFuzzyCompare(maxOffset + 1, m_maxOffset + 1))
        return;
    m_maxOffset = maxOffset;
    Q_EMIT maxOffsetChanged();
    if (m_offset > m_maxOffset)
        setOffset(m_maxOffset, false);
}

LinkedScrollController *LinkedScrollGroup::addAndGet(QObject *parent)
{
    auto *controller = new LinkedScrollController(parent);
    controller->setGroup(this);
    return controller;
}

void LinkedScrollGroup::attach(LinkedScrollController *controller)
{
    // A view that arrives while no other is attached starts a fresh strip at 0.
    if (m_controllers.empty() && m_animation.state() != QAbstractAnimation::Running)
        setOffset(0.0, false);
    m_controllers.push_back(controller);
}

void LinkedScrollGroup::detach(LinkedScrollController *controller)
{
    m_controllers.erase(std::remove(m_controllers.begin(), m_controllers.end(), controller), m_controllers.end());
    if (m_controllers.empty())
        stopAnimation();
}

qreal LinkedScrollGroup::clamped(qreal offset) const
{
    return std::clamp<qreal>(offset, 0.0, m_maxOffset);
}

void LinkedScrollGroup::setDirection(Direction direction)
{
    if (direction == m_direction)
        return;
    m_direction = direction;
    Q_EMIT directionChanged();
}

void LinkedScrollGroup::setOffset(qreal offset, bool announceDirection)
{
    offset = clamped(offset);
    // Compared after clamping, so pushing on at an end signals nothing: at 3000 of 3000 a request
    // for 3200 leaves even the direction alone.
    if (offset == m_offset)
        return;
    if (announceDirection)
        setDirection(offset > m_offset ? Forward : Reverse);
    m_offset = offset;
    Q_EMIT offsetChanged();
}

void LinkedScrollGroup::stopAnimation()
{
    if (m_animation.state() == QAbstractAnimation::Running)
        m_animation.stop();
}

void LinkedScrollGroup::startAnimation(qreal to, QEasingCurve curve, int durationMs)
{
    stopAnimation();
    // A waiter of the run just stopped may resume only after the new start; the changed number
    // tells it that its own run is over.
    ++m_animationRun;
    m_animation.setStartValue(m_offset);
    m_animation.setEndValue(clamped(to));
    m_animation.setEasingCurve(curve);
    // A fling at 2 pixels a second lasts 0.67 ms, which is cut to 0 as a whole number, so 1 ms is
    // the least.
    m_animation.setDuration(std::max(1, durationMs));
    m_animation.start();
}

QCoro::Task<void> LinkedScrollGroup::animateGroupTo(qreal offset, QEasingCurve curve, int durationMs)
{
    if (!hasAttached())
        co_return;
    if (qFuzzyCompare(clamped(offset) + 1, m_offset + 1)) {
        stopAnimation();
        co_return;
    }
    startAnimation(offset, std::move(curve), durationMs);
    const quint64 run = m_animationRun;
    QPointer<LinkedScrollGroup> self(this);
    // The group may be destroyed during the wait, so self is tested before any member is read.
    while (self && m_animationRun == run && m_animation.state() == QAbstractAnimation::Running)
        co_await m_animationWaiters.wait();
}

void LinkedScrollGroup::changeOffset(qreal offset)
{
    stopAnimation();
    setOffset(offset, true);
}

void LinkedScrollGroup::jumpTo(qreal offset)
{
    stopAnimation();
    setOffset(offset, false);
}

void LinkedScrollGroup::fling(qreal velocity)
{
    if (std::abs(velocity) < 1.0 || !hasAttached())
        return;
    // Constant slowing: 1500 pixels a second stops after 0.5 s and 375 pixels. OutQuad starts at
    // twice the average speed, here 1500, so the fling takes over without a jerk.
    const qreal seconds = std::abs(velocity) / flingDeceleration;
    const qreal distance = velocity * seconds / 2.0;
    startAnimation(m_offset + distance, QEasingCurve(QEasingCurve::OutQuad), int(seconds * 1000.0));
}

void LinkedScrollGroup::hold()
{
    stopAnimation();
    // A drag leaves its direction set with no animation running, which stopAnimation alone would
    // not clear.
    setDirection(Idle);
}

LinkedScrollController::LinkedScrollController(QObject *parent) : QObject(parent) {}

LinkedScrollController::~LinkedScrollController()
{
    detachFromGroup();
}

void LinkedScrollController::setGroup(LinkedScrollGroup *group)
{
    if (group == m_group)
        return;
    detachFromGroup();
    m_group = group;
    Q_EMIT groupChanged();
    // A controller declared in QML attaches only in componentComplete; one made in C++ never gets
    // classBegin and attaches now.
    if (!m_declared || m_complete)
        attachToGroup();
    Q_EMIT offsetChanged();
}

void LinkedScrollController::componentComplete()
{
    m_complete = true;
    attachToGroup();
    Q_EMIT offsetChanged();
}

void LinkedScrollController::attachToGroup()
{
    if (!m_group || m_attached)
        return;
    m_group->attach(this);
    m_attached = true;
    // Linked after attach, which may reset the offset to 0; the callers emit offsetChanged
    // themselves once this returns.
    m_offsetLink = connect(m_group, &LinkedScrollGroup::offsetChanged, this, &LinkedScrollController::offsetChanged);
}

void LinkedScrollController::detachFromGroup()
{
    if (!m_attached)
        return;
    m_attached = false;
    disconnect(m_offsetLink);
    if (m_group)
        m_group->detach(this);
}

std::vector<LinkedScrollController *> LinkedScrollController::peersWithClients() const
{
    std::vector<LinkedScrollController *> peers;
    if (!m_group)
        return peers;
    for (LinkedScrollController *controller : m_group->controllers()) {
        if (controller != this)
            peers.push_back(controller);
    }
    return peers;
}

void LinkedScrollController::dragBy(qreal delta)
{
    if (m_group)
        m_group->scrollBy(delta);
}

void LinkedScrollController::beginDrag()
{
    if (!m_group)
        return;
    m_group->hold();
    m_dragStart = m_group->offset();
}

void LinkedScrollController::dragTo(qreal translation)
{
    // The translation counts from the drag's start, not from the last event: starting at 400, a
    // translation of 150 gives 250 however often it is repeated.
    if (m_group)
        m_group->changeOffset(m_dragStart - translation);
}

void LinkedScrollController::endDrag(qreal velocity)
{
    if (m_group)
        m_group->fling(-velocity);
}

void LinkedScrollController::moveTo(qreal offset)
{
    if (m_group)
        m_group->changeOffset(offset);
}

void LinkedScrollController::fling(qreal velocity)
{
    if (m_group)
        m_group->fling(velocity);
}

void LinkedScrollController::hold()
{
    if (m_group)
        m_group->hold();
}

} // namespace tarnovelle
