#pragma once

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace tarnovelle {

// A navigation key, from the key classifier to the receiver's method of the same name. A held
// select is its own key, LongSelect; Tab and Backtab (Shift+Tab) are a keyboard's own, which a
// remote lacks; Refocus never comes from the keyboard (screens pass it on to their panels).
enum class KeySlot { Up, Down, Left, Right, Select, LongSelect, Back, Tab, Backtab, Refocus };

// What back answers: it hid or closed something of the receiver's own, so the page stays; or it
// found nothing left to hide there, so whoever holds the receiver may close it (the page's host
// the page, a screen the panel, or move on from it).
enum class BackAnswer { Stay, MayClose };

// What a screen, a panel or an overlay implements to receive keys. Every key is asynchronous
// and completes with whether it was taken; back completes with its own answer, by default
// that nothing is left to hide (a screen, see ScreenState, keeps its page open instead). The
// arrows get the repeat step (1 for a single press, up to 8 for a long-held arrow). A key a
// receiver does not take completes with false. A receiver is a QObject; a key that waits must
// check it still lives when it resumes. Send keys through sendKey() and sendBack(), not the
// methods themselves.
class KeyReceiver {
public:
    virtual QCoro::Task<bool> keyUp(int step);
    virtual QCoro::Task<bool> keyDown(int step);
    virtual QCoro::Task<bool> keyLeft(int step);
    virtual QCoro::Task<bool> keyRight(int step);
    virtual QCoro::Task<bool> keySelect();
    virtual QCoro::Task<bool> keyLongSelect();
    virtual QCoro::Task<BackAnswer> keyBack();
    virtual QCoro::Task<bool> keyTab();
    virtual QCoro::Task<bool> keyBacktab();
    virtual QCoro::Task<bool> refocus();

protected:
    KeyReceiver() = default;
    KeyReceiver(const KeyReceiver &) = default;
    KeyReceiver &operator=(const KeyReceiver &) = default;
    ~KeyReceiver() = default;
};

// Declares the keys of KeyReceiver but Tab, Backtab and refocus as overridden, for a class that takes them all
// and defines them in its own source file.
#define TARNOVELLE_RECEIVES_KEYS                        \
    QCoro::Task<bool> keyUp(int step) override;         \
    QCoro::Task<bool> keyDown(int step) override;       \
    QCoro::Task<bool> keyLeft(int step) override;       \
    QCoro::Task<bool> keyRight(int step) override;      \
    QCoro::Task<bool> keySelect() override;             \
    QCoro::Task<bool> keyLongSelect() override;         \
    QCoro::Task<BackAnswer> keyBack() override;

// The name of a key, for the console.
const char *keyName(KeySlot slot);

// Hands a key to a receiver and answers whether it was taken (back: whether the page stays): no
// receiver, or one that is gone, completes with false; a failing receiver is reported on the
// console and answered false instead of passing the exception on.
QCoro::Task<bool> sendKey(KeyReceiver *receiver, KeySlot slot, int step = 1);
// Hands back to a receiver and gives its answer; no receiver, one that is gone, or one that
// fails answers that the page stays.
QCoro::Task<BackAnswer> sendBack(KeyReceiver *receiver);

// Whether the key now being handed on is the keyboard's repeat of a key held down, not a
// press: the page host marks it (RepeatedKey) while it starts the key's handlers, which read
// it before their first wait. A held arrow's step is 1 for its first two seconds, as a press's
// is, so a list that wraps at one end uses isSinglePress() to stop there when the key is held.
bool keyIsRepeat();
inline bool isSinglePress(int step)
{
    return step == 1 && !keyIsRepeat();
}

// Marks the keys handed on during its lifetime as repeats or presses.
class RepeatedKey {
public:
    explicit RepeatedKey(bool repeat);
    ~RepeatedKey();
    RepeatedKey(const RepeatedKey &) = delete;
    RepeatedKey &operator=(const RepeatedKey &) = delete;

private:
    bool m_outer;
};

// Completes with true: a key taken and nothing done.
inline QCoro::Task<bool> keyTaken()
{
    co_return true;
}

// Completes with the answer: back handled at once.
inline QCoro::Task<BackAnswer> backAnswer(BackAnswer answer)
{
    co_return answer;
}

// The receiver of the top page's keys, which QML passes around: the root owns one, hands it to
// every page's KeyNavigationHost (property pageKeys), and the screen on top makes itself its
// receiver when it starts and whenever the page above it closes. It keeps the receiver guarded:
// once that object is gone, keys go nowhere.
class PageKeys : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made in C++")
public:
    using QObject::QObject;
    KeyReceiver *receiver() const { return m_object ? m_receiver : nullptr; }
    void setReceiver(KeyReceiver *receiver);
    QCoro::Task<bool> send(KeySlot slot, int step = 1) const { return sendKey(receiver(), slot, step); }
    QCoro::Task<BackAnswer> back() const { return sendBack(receiver()); }

private:
    KeyReceiver *m_receiver = nullptr;
    QPointer<QObject> m_object;
};

} // namespace tarnovelle
