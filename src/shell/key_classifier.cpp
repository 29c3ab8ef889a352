#include "shell/key_classifier.h"

#include "core/clock.h"

#include <Qt>

namespace tarnovelle {

namespace {

bool isArrow(int code)
{
    return code >= NavCode::Up && code <= NavCode::Right;
}

// A press this soon after the last registered event is a bounce, not a second press.
constexpr qint64 kMinPressGapMs = 10;

} // namespace

int navigationCode(int qtKey)
{
    switch (qtKey) {
    case Qt::Key_Up: return NavCode::Up;
    case Qt::Key_Down: return NavCode::Down;
    case Qt::Key_Left: return NavCode::Left;
    case Qt::Key_Right: return NavCode::Right;
    case Qt::Key_Select:
    case Qt::Key_Space:
    case Qt::Key_Return: return NavCode::Select;
    case Qt::Key_Escape: return NavCode::Back;
    default: return NavCode::None;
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
    if (m_heldCode == NavCode::None)
        return 0;
    return (now - m_holdStart) / 1000;
}

KeyClassification KeyClassifier::classify(int qtKey, KeyKind kind)
{
    const qint64 t = now();
    switch (kind) {
    case KeyKind::Press: {
        const int c = navigationCode(qtKey);
        const qint64 held = c == m_heldCode ? secondsHeld(t) : 0;
        if (c == NavCode::Select) {
            // Select acts on release (short) or on its first repeat (long).
            if (!m_selectHeld) {
                m_heldCode = NavCode::Select;
                m_lastEventTime = t;
            }
            return {NavCode::None, -1, KeyKind::Press};
        }
        if (isArrow(c)) {
            if (t - m_lastEventTime >= kMinPressGapMs) {
                m_holdStart = t;
                m_lastEventTime = t;
                m_heldCode = c;
                return {c, repeatStepForSeconds(held), KeyKind::Press};
            }
            return {NavCode::None, -1, KeyKind::Press};
        }
        if (c == m_heldCode) {
            m_lastEventTime = t;
            return {NavCode::None, -1, KeyKind::Other};
        }
        m_heldCode = c;
        m_holdStart = t;
        m_selectHeld = false;
        return {c, 1, KeyKind::Press};
    }
    case KeyKind::Repeat:
        if (m_heldCode == NavCode::Select) {
            if (m_selectHeld)
                return {NavCode::None, 1, KeyKind::Repeat};
            m_selectHeld = true;
            m_lastEventTime = t;
            return {NavCode::Select, 2, KeyKind::Repeat};
        }
        m_lastEventTime = t;
        if (isArrow(m_heldCode))
            return {m_heldCode, repeatStepForSeconds(secondsHeld(t)), KeyKind::Repeat};
        return {m_heldCode, 1, KeyKind::Repeat};
    case KeyKind::Release: {
        KeyClassification result{NavCode::None, 1, KeyKind::Release};
        if (m_heldCode == NavCode::Back)
            result.code = NavCode::Reset;
        else if (m_heldCode == NavCode::Select)
            result.code = m_selectHeld ? NavCode::Reset : NavCode::Select;
        m_heldCode = NavCode::None;
        m_lastEventTime = t;
        m_selectHeld = false;
        return result;
    }
    case KeyKind::Other:
        break;
    }
    return {NavCode::None, -1, KeyKind::Other};
}

} // namespace tarnovelle
