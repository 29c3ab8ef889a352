#pragma once

#include <QCoroTask>
#include <QEasingCurve>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QVariantAnimation>
#include <QtQml/qqmlregistration.h>

#include "livetv/wait_list.h"

#include <vector>

namespace tarnovelle {

class LinkedScrollController;

// The one horizontal offset that every sideways-scrolling view of the guide shows: the hour
// header, each channel row, the now marker and the scrollbar strip. The group holds the offset
// (in pixels) and runs the animations and flings itself; each view holds a controller of the
// group and binds its content position to it, so one change moves every view in the same
// frame, and a view made later (a row scrolled into view) starts where the others are.
class LinkedScrollGroup : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the guide grid")
    Q_PROPERTY(qreal offset READ offset NOTIFY offsetChanged)
    Q_PROPERTY(qreal maxOffset READ maxOffset WRITE setMaxOffset NOTIFY maxOffsetChanged)
    Q_PROPERTY(Direction direction READ direction NOTIFY directionChanged)
    Q_PROPERTY(bool moving READ moving NOTIFY movingChanged)

public:
    enum Direction { Idle, Forward, Reverse };
    Q_ENUM(Direction)

    explicit LinkedScrollGroup(QObject *parent = nullptr);
    ~LinkedScrollGroup() override;

    qreal offset() const { return m_offset; }
    // The largest offset a change may reach (content width less the rows' viewport); offsets
    // are kept within 0 and this.
    qreal maxOffset() const { return m_maxOffset; }
    void setMaxOffset(qreal maxOffset);
    Direction direction() const { return m_direction; }
    bool moving() const { return m_animation.state() == QAbstractAnimation::Running; }

    // A new controller of this group, owned by the caller; its view starts at the group's
    // offset (0 when no other view is attached).
    LinkedScrollController *addAndGet(QObject *parent = nullptr);
    // The controllers in order of creation.
    const std::vector<LinkedScrollController *> &controllers() const { return m_controllers; }
    bool hasAttached() const { return !m_controllers.empty(); }
    // The offset all attached views show.
    qreal groupOffset() const { return m_offset; }

    // Animates every attached view to the offset; completes when the animation has finished
    // or was stopped by another movement. With no view attached nothing moves.
    QCoro::Task<void> animateGroupTo(qreal offset, QEasingCurve curve, int durationMs);

    // A drag or a wheel step: moves every view at once and stops a running animation.
    Q_INVOKABLE void changeOffset(qreal offset);
    Q_INVOKABLE void scrollBy(qreal delta) { changeOffset(m_offset + delta); }
    // A jump: moves every view without announcing a scroll direction.
    Q_INVOKABLE void jumpTo(qreal offset);
    // Continues a drag released with this velocity (pixels a second), slowing to a stop.
    Q_INVOKABLE void fling(qreal velocity);
    // A touch on any view: stops a fling or animation in every view.
    Q_INVOKABLE void hold();

Q_SIGNALS:
    void offsetChanged();
    void maxOffsetChanged();
    void directionChanged();
    void movingChanged();
    void animationEnded();

private:
    friend class LinkedScrollController;
    void attach(LinkedScrollController *controller);
    void detach(LinkedScrollController *controller);
    qreal clamped(qreal offset) const;
    void setOffset(qreal offset, bool announceDirection);
    void setDirection(Direction direction);
    void startAnimation(qreal to, QEasingCurve curve, int durationMs);
    void stopAnimation();

    qreal m_offset = 0;
    qreal m_maxOffset = 1e9;
    Direction m_direction = Idle;
    std::vector<LinkedScrollController *> m_controllers;
    QVariantAnimation m_animation;
    quint64 m_animationRun = 0;
    WaitList m_animationWaiters{this};
};

// One view's handle on a group: made in C++ by addAndGet or declared in QML inside the view
// with `group` set. It is attached from the moment it has a group until it is destroyed.
class LinkedScrollController : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(tarnovelle::LinkedScrollGroup *group READ group WRITE setGroup NOTIFY groupChanged)
    Q_PROPERTY(qreal offset READ offset NOTIFY offsetChanged)

public:
    explicit LinkedScrollController(QObject *parent = nullptr);
    ~LinkedScrollController() override;

    LinkedScrollGroup *group() const { return m_group; }
    void setGroup(LinkedScrollGroup *group);
    bool attached() const { return m_attached; }
    qreal offset() const { return m_group ? m_group->offset() : 0.0; }

    // The group's other attached controllers, in order of creation.
    std::vector<LinkedScrollController *> peersWithClients() const;
    bool canLinkWithPeers() const { return !peersWithClients().empty(); }

    Q_INVOKABLE void dragBy(qreal delta);
    // A pointer drag on the view: it holds every view, then moves them by its translation (a
    // drag to the right shows earlier times) and flings on with its velocity when let go.
    Q_INVOKABLE void beginDrag();
    Q_INVOKABLE void dragTo(qreal translation);
    Q_INVOKABLE void endDrag(qreal velocity);
    Q_INVOKABLE void moveTo(qreal offset);
    Q_INVOKABLE void fling(qreal velocity);
    Q_INVOKABLE void hold();

    void classBegin() override { m_declared = true; }
    void componentComplete() override;

Q_SIGNALS:
    void groupChanged();
    void offsetChanged();

private:
    friend class LinkedScrollGroup;
    void attachToGroup();
    void detachFromGroup();

    QPointer<LinkedScrollGroup> m_group;
    QMetaObject::Connection m_offsetLink;
    bool m_attached = false;
    bool m_declared = false;
    bool m_complete = false;
    qreal m_dragStart = 0;
};

} // namespace tarnovelle
