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
    std::optional<KeySlot> m_heldKey;
    qint64 m_lastEventTime = 0;
    qint64 m_holdStart = 0;
    bool m_selectHeld = false;
    // The last release, while it may still turn out to be half of an auto-repeat pair.
    struct Release {
        int qtKey;
        qint64 at;
        qint64 holdStart;
        bool selectHeld;
    };
    std::optional<Release> m_released;
};

} // namespace tarnovelle
