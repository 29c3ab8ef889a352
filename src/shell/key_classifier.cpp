#include "shell/key_classifier.h"

#include "core/clock.h"

#include <Qt>

namespace tarnovelle {

namespace {

bool isArrow(std::optional<KeySlot> key)
{
    return key == KeySlot::Up || key == KeySlot::Down || key == KeySlot::Left || key == KeySlot::Right;
}

// An arrow pressed this soon after the last registered event is a bounce, not a second press.
constexpr qint64 kMinPressGapMs = 10;

} // namespace

std::optional<KeySlot> navigationKey(int qtKey)
{
    switch (qtKey) {
    case Qt::Key_Up: return KeySlot::Up;
    case Qt::Key_Down: return KeySlot::Down;
    case Qt::Key_Left: return KeySlot::Left;
    case Qt::Key_Right: return KeySlot::Right;
    case Qt::Key_Select:
    case Qt::Key_Space:
    // The keypad's Enter is Enter on every page, as it is in the text fields.
    case Qt::Key_Enter:
    case Qt::Key_Return: return KeySlot::Select;
    case Qt::Key_Escape: return KeySlot::Back;
    case Qt::Key_Tab: return KeySlot::Tab;
    case Qt::Key_Backtab: return KeySlot::Backtab;
    default: return std::nullopt;
    }
}

int repeatStepForSeconds(qint64 seconds)
{
    if (seconds <= 1)
        return 1;
    if (seconds <= 3)
        return 2;
    if (seconds <= 5)
        return 3;
    if (seconds <= 7)
        return 6;
    return 8;
}

KeyClassifier &KeyClassifier::instance()
{
    static KeyClassifier classifier;
    return classifier;
}

void KeyClassifier::reset()
{
    *this = KeyClassifier{};
}

void KeyClassifier::startAt(qint64 t)
{
    if (m_started)
        return;
    m_started = true;
    // As if the last event were long past: the very first arrow press must not be taken for a
    // bounce.
    m_lastEvent = KeyEventTime{t - kMinPressGapMs, 0};
    m_holdStart = t;
}

qint64 KeyClassifier::secondsHeld(qint64 now) const
{
    if (!m_heldKey)
        return 0;
    return (now - m_holdStart) / 1000;
}

qint64 KeyClassifier::sinceLastEvent(KeyEventTime time) const
{
    // The window system's times say how far apart the viewer's keys were, also when the
    // program takes them late, both at once from its queue.
    if (time.stamp != 0 && m_lastEvent.stamp != 0)
        return qint64(time.stamp) - qint64(m_lastEvent.stamp);
    return time.takenAt - m_lastEvent.takenAt;
}

KeyClassification KeyClassifier::classify(int qtKey, KeyKind kind)
{
    return classify(qtKey, kind, KeyEventTime{Clock::instance().monotonicMs(), 0});
}

KeyClassification KeyClassifier::classify(int qtKey, KeyKind kind, KeyEventTime time)
{
    startAt(time.takenAt);
    const qint64 t = time.takenAt;
    switch (kind) {
    case KeyKind::Press: {
        const std::optional<KeySlot> key = navigationKey(qtKey);
        const qint64 held = key == m_heldKey ? secondsHeld(t) : 0;
        if (key == KeySlot::Select) {
            // Select acts on release (short) or on its first repeat (long).
            if (!m_selectHeld) {
                m_heldKey = KeySlot::Select;
                m_lastEvent = time;
            }
            return {std::nullopt, -1, KeyKind::Press};
        }
        if (isArrow(key)) {
            if (sinceLastEvent(time) >= kMinPressGapMs) {
                m_holdStart = t;
                m_lastEvent = time;
                m_heldKey = key;
                return {key, repeatStepForSeconds(held), KeyKind::Press};
            }
            return {std::nullopt, -1, KeyKind::Press};
        }
        if (key == m_heldKey) {
            m_lastEvent = time;
            return {std::nullopt, -1, KeyKind::Other};
        }
        m_heldKey = key;
        m_holdStart = t;
        m_selectHeld = false;
        return {key, 1, KeyKind::Press};
    }
    case KeyKind::Repeat:
        if (m_heldKey == KeySlot::Select) {
            if (m_selectHeld)
                return {std::nullopt, 1, KeyKind::Repeat};
            m_selectHeld = true;
            m_lastEvent = time;
            return {KeySlot::LongSelect, 1, KeyKind::Repeat};
        }
        m_lastEvent = time;
        if (isArrow(m_heldKey))
            return {m_heldKey, repeatStepForSeconds(secondsHeld(t)), KeyKind::Repeat};
        return {m_heldKey, 1, KeyKind::Repeat};
    case KeyKind::Release: {
        KeyClassification result{std::nullopt, 1, KeyKind::Release};
        if (m_heldKey == KeySlot::Back)
            result.endsHold = true;
        else if (m_heldKey == KeySlot::Select && m_selectHeld)
            result.endsHold = true;
        else if (m_heldKey == KeySlot::Select)
            result.key = KeySlot::Select;
        m_heldKey.reset();
        m_lastEvent = time;
        m_selectHeld = false;
        return result;
    }
    case KeyKind::Other:
        break;
    }
    return {std::nullopt, -1, KeyKind::Other};
}

} // namespace tarnovelle
