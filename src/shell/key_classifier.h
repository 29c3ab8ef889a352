#pragma once

#include "views/key_receiver.h"

#include <QtGlobal>

#include <optional>

namespace tarnovelle {

enum class KeyKind { Other = -1, Press = 0, Repeat = 1, Release = 2 };

// What one key event means for navigation: the key to hand on, if any (a held select is its
// own key, LongSelect), with its repeat step.
struct KeyClassification {
    std::optional<KeySlot> key;
    int step = -1;
    KeyKind kind = KeyKind::Other;
    // Releasing Escape, or select after a long press: the hold ends without a key of its own.
    bool endsHold = false;
    friend bool operator==(const KeyClassification &, const KeyClassification &) = default;
};

// The navigation key of a Qt key: arrows, Select/Space/Return for select, Escape for back, Tab
// and Shift+Tab (Backtab).
std::optional<KeySlot> navigationKey(int qtKey);

// The repeat step for a number of whole seconds a key has been held.
int repeatStepForSeconds(qint64 seconds);

// When a key event happened: the clock's time when it was taken (Clock::monotonicMs()) and the
// event's own time, given by the window system in milliseconds (0 when unknown). Two events
// taken together from a busy queue are far apart by their own times.
struct KeyEventTime {
    qint64 takenAt = 0;
    quint64 stamp = 0;
};

// Turns key events into navigation commands with repeat steps. Its state is shared by all
// pages (a held key stays held across a page change); time comes from Clock::monotonicMs().
// X11's auto-repeat pairs are joined before they reach it (KeyNavigationHostState::keyEvent).
class KeyClassifier {
public:
    static KeyClassifier &instance();

    // An event taken now, of unknown own time.
    KeyClassification classify(int qtKey, KeyKind kind);
    KeyClassification classify(int qtKey, KeyKind kind, KeyEventTime time);
    // Forgets the held key (tests start from a clean state).
    void reset();

private:
    void startAt(qint64 t);
    qint64 secondsHeld(qint64 now) const;
    // Milliseconds from the last registered event to this one, by their own times when both
    // are known.
    qint64 sinceLastEvent(KeyEventTime time) const;

    bool m_started = false;
    std::optional<KeySlot> m_heldKey;
    KeyEventTime m_lastEvent;
    qint64 m_holdStart = 0;
    bool m_selectHeld = false;
};

} // namespace tarnovelle
