#include "shell/key_classifier.h"

#include "core/clock.h"

#include <Qt>

namespace tarnovelle {

namespace {

bool isArrow(std::optional<KeySlot> key)
{
    return key == KeySlot::Up || key == KeySlot::Down || key == KeySlot::Left || key == KeySlot::Right;
}

// An arrow pressed this soon after the last registered event is a bounce, not a second press;
// the arrow just released, pressed again this soon, is the second half of X11's auto-repeat (a
// release and a press of the same instant, which Qt does not always flag as a repeat).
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

qint64 KeyClassifier::now()
{
    const qint64 t = Clock::instance().monotonicMs();
    if (!m_started) {
        m_started = true;
        // As if the last event were long past: the very first arrow press must not be
        // taken for a bounce.
        m_lastEventTime = t - kMinPressGapMs;
        m_holdStart = t;
    }
    return t;
}

qint64 KeyClassifier::secondsHeld(qint64 now) const
{
    if (!m_heldKey)
        return 0;
    return (now - m_holdStart) / 1000;
}

KeyClassification KeyClassifier::classify(int qtKey, KeyKind kind)
{
    const qint64 t = now();
    switch (kind) {
    case KeyKind::Press: {
        const std::optional<KeySlot> key = navigationKey(qtKey);
        if (isArrow(key) && m_released && m_released->qtKey == qtKey && t - m_released->at < kMinPressGapMs) {
            // The key was never let go: the hold goes on as it was, and this is its repeat.
            m_heldKey = key;
            m_holdStart = m_released->holdStart;
            m_selectHeld = m_released->selectHeld;
            m_released.reset();
            return classify(qtKey, KeyKind::Repeat);
        }
        m_released.reset();
        const qint64 held = key == m_heldKey ? secondsHeld(t) : 0;
        if (key == KeySlot::Select) {
            // Select acts on release (short) or on its first repeat (long).
            if (!m_selectHeld) {
                m_heldKey = KeySlot::Select;
                m_lastEventTime = t;
            }
            return {std::nullopt, -1, KeyKind::Press};
        }
        if (isArrow(key)) {
            if (t - m_lastEventTime >= kMinPressGapMs) {
                m_holdStart = t;
                m_lastEventTime = t;
                m_heldKey = key;
                return {key, repeatStepForSeconds(held), KeyKind::Press};
            }
            return {std::nullopt, -1, KeyKind::Press};
        }
        if (key == m_heldKey) {
            m_lastEventTime = t;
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
            m_lastEventTime = t;
            return {KeySlot::LongSelect, 1, KeyKind::Repeat};
        }
        m_lastEventTime = t;
        if (isArrow(m_heldKey))
            return {m_heldKey, repeatStepForSeconds(secondsHeld(t)), KeyKind::Repeat};
        return {m_heldKey, 1, KeyKind::Repeat};
    case KeyKind::Release: {
        m_released = Release{qtKey, t, m_holdStart, m_selectHeld};
        KeyClassification result{std::nullopt, 1, KeyKind::Release};
        if (m_heldKey == KeySlot::Back)
            result.endsHold = true;
        else if (m_heldKey == KeySlot::Select && m_selectHeld)
            result.endsHold = true;
        else if (m_heldKey == KeySlot::Select)
            result.key = KeySlot::Select;
        m_heldKey.reset();
        m_lastEventTime = t;
        m_selectHeld = false;
        return result;
    }
    case KeyKind::Other:
        break;
    }
    return {std::nullopt, -1, KeyKind::Other};
}

} // namespace tarnovelle
