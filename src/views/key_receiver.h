#pragma once

#include <QCoroTask>
#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <functional>

namespace tarnovelle {

// A navigation key, from the key classifier to the callback of the same name in a
// KeyHandlerSet. A held select is its own key, LongSelect; Refocus never comes from the keyboard
// (screens pass it on to their panels).
enum class KeySlot { Up, Down, Left, Right, Select, LongSelect, Back, Refocus };

// The eight navigation callbacks a screen, a panel or an overlay installs to receive keys.
// Every callback is asynchronous and completes with whether the key was handled; for onBack
// the answer is whether the page may close. The arrow slots get the repeat step (1 for a single
// press, up to 8 for a long-held arrow); select's is always 1.
//
// Fill a slot with a lambda coroutine or with a plain lambda returning a member coroutine:
//     keys.onDown = [this](int step) -> QCoro::Task<bool> { moveDown(step); co_return true; };
//     keys.onSelect = [this](int) { return openSelected(); };   // QCoro::Task<bool> openSelected();
// Always call through invoke(): it keeps the callback alive until it completes (so a screen may
// refill its slots while an earlier key is still being handled), treats an empty slot as a
// no-op and reports a failing handler on the console instead of passing the exception on.
struct KeyHandlerSet {
    using StepHandler = std::function<QCoro::Task<bool>(int step)>;
    using Handler = std::function<QCoro::Task<bool>()>;

    StepHandler onUp;
    StepHandler onDown;
    StepHandler onLeft;
    StepHandler onRight;
    StepHandler onSelect;
    Handler onLongSelect;
    Handler onBack;
    Handler onRefocus;   // the host never calls it; screens forward it to their panels

    // Runs the slot's callback. An empty slot or a failing callback completes with false.
    QCoro::Task<bool> invoke(KeySlot slot, int step = 1) const;

    bool isSet(KeySlot slot) const;
    void clear() { *this = KeyHandlerSet{}; }
    // Puts noopKeyHandler into every slot that is still empty.
    void fillEmptyWithNoop();
};

// Swallows a key: completes with true (handled) and does nothing. Fits every slot shape.
struct NoopKeyHandler {
    template<typename... Args>
    QCoro::Task<bool> operator()(Args &&...) const
    {
        co_return true;
    }
};
inline constexpr NoopKeyHandler noopKeyHandler{};

// A KeyHandlerSet that QML can pass around: the root owns one, hands it to every page's
// KeyNavigationHost (property keyHandlers) and screens fill set() from C++.
class KeyHandlers : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made in C++")
public:
    using QObject::QObject;
    KeyHandlerSet &set() { return m_set; }
    const KeyHandlerSet &set() const { return m_set; }

private:
    KeyHandlerSet m_set;
};

} // namespace tarnovelle
