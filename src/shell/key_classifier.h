#pragma once

#include <QtGlobal>

namespace tarnovelle {

// Navigation codes (the numbers of the same keys in the Android key code table).
namespace NavCode {
inline constexpr int None = -1;
inline constexpr int Back = 4;
inline constexpr int Up = 19;
inline constexpr int Down = 20;
inline constexpr int Left = 21;
inline constexpr int Right = 22;
inline constexpr int Select = 23;
inline constexpr int Reset = -100;   // releasing Escape, or select after a long press
} // namespace NavCode

enum class KeyKind { Other = -1, Press = 0, Repeat = 1, Release = 2 };

struct KeyClassification {
    int code = NavCode::None;
    int step = -1;
    KeyKind kind = KeyKind::Other;
    friend bool operator==(const KeyClassification &, const KeyClassification &) = default;
};

// The navigation code of a Qt key: arrows, Select/Space/Return for select, Escape for back.
int navigationCode(int qtKey);

// The repeat step for a number of whole seconds a key has been held.
int repeatStepForSeconds(qint64 seconds);

// Turns key events into navigation commands with repeat steps. Its state is shared by all
// pages (a held key stays held across a page change); time comes from Clock::monotonicMs().
class KeyClassifier {
public:
    static KeyClassifier &instance();

    KeyClassification classify(int qtKey, KeyKind kind);
    // Forgets the held key (tests start from a clean state).
    void reset();

private:
    qint64 now();
    qint64 secondsHeld(qint64 now) const;

    bool m_started = false;
    int m_heldCode = NavCode::None;
    qint64 m_lastEventTime = 0;
    qint64 m_holdStart = 0;
    bool m_selectHeld = false;
};

} // namespace tarnovelle
