/*
 * Delivers navigation keys to whichever receiver is given and turns a missing or failing one into
 * a plain answer. sendKey() picks the receiver's method by slot, and sendBack() keeps back's own
 * answer type; both await the handler, so its exceptions end here. A receiver that overrides
 * nothing takes no key and lets back close it. The repeat mark is one variable shared by all
 * handlers, set for a scope by RepeatedKey.
 */
#include "views/key_receiver.h"

#include "views/logging.h"

#include <exception>

namespace tarnovelle {

const char *keyName(KeySlot slot)
{
    switch (slot) {
    case KeySlot::Up: return "up";
    case KeySlot::Down: return "down";
    case KeySlot::Left: return "left";
    case KeySlot::Right: return "right";
    case KeySlot::Select: return "select";
    case KeySlot::LongSelect: return "long select";
    case KeySlot::Back: return "back";
    case KeySlot::Tab: return "tab";
    case KeySlot::Backtab: return "backtab";
    case KeySlot::Refocus: return "refocus";
    }
    return "?";
}

namespace {

QCoro::Task<bool> notHandled()
{
    co_return false;
}

bool handingOnRepeat = false;

} // namespace

bool keyIsRepeat()
{
    return handingOnRepeat;
}

// Saves the mark it replaces and the destructor puts it back, so nested scopes work as long as
// they end in reverse order, as local variables do.
RepeatedKey::RepeatedKey(bool repeat) : m_outer(handingOnRepeat)
{
    handingOnRepeat = repeat;
}

RepeatedKey::~RepeatedKey()
{
    handingOnRepeat = m_outer;
}

QCoro::Task<bool> KeyReceiver::keyUp(int) { return notHandled(); }
QCoro::Task<bool> KeyReceiver::keyDown(int) { return notHandled(); }
QCoro::Task<bool> KeyReceiver::keyLeft(int) { return notHandled(); }
QCoro::Task<bool> KeyReceiver::keyRight(int) { return notHandled(); }
QCoro::Task<bool> KeyReceiver::keySelect() { return notHandled(); }
QCoro::Task<bool> KeyReceiver::keyLongSelect() { return notHandled(); }
QCoro::Task<BackAnswer> KeyReceiver::keyBack() { return backAnswer(BackAnswer::MayClose); }
QCoro::Task<bool> KeyReceiver::keyTab() { return notHandled(); }
QCoro::Task<bool> KeyReceiver::keyBacktab() { return notHandled(); }
QCoro::Task<bool> KeyReceiver::refocus() { return notHandled(); }

QCoro::Task<bool> sendKey(KeyReceiver *receiver, KeySlot slot, int step)
{
    // KeyReceiver does not derive from QObject, so this casts across to the object's other base; a
    // null receiver, or one that is no QObject, gives null.
    const QPointer<QObject> alive(dynamic_cast<QObject *>(receiver));
    if (!receiver || !alive) {
        qCInfo(lcViews) << "no receiver for the key" << keyName(slot) << "; key ignored";
        co_return false;
    }
    // The handler's task must be awaited inside the try: an exception stored in it is thrown again
    // at the co_await, and returning the task unawaited would let it escape the catches.
    try {
        switch (slot) {
        case KeySlot::Up: co_return co_await receiver->keyUp(step);
        case KeySlot::Down: co_return co_await receiver->keyDown(step);
        case KeySlot::Left: co_return co_await receiver->keyLeft(step);
        case KeySlot::Right: co_return co_await receiver->keyRight(step);
        case KeySlot::Select: co_return co_await receiver->keySelect();
        case KeySlot::LongSelect: co_return co_await receiver->keyLongSelect();
        // Back's answer is folded into a bool: Stay gives true, MayClose gives false.
        case KeySlot::Back: co_return co_await receiver->keyBack() == BackAnswer::Stay;
        case KeySlot::Tab: co_return co_await receiver->keyTab();
        case KeySlot::Backtab: co_return co_await receiver->keyBacktab();
        case KeySlot::Refocus: co_return co_await receiver->refocus();
        }
    } catch (const std::exception &e) {
        qCWarning(lcViews) << "the key" << keyName(slot) << "failed:" << e.what();
    } catch (...) {
        qCWarning(lcViews) << "the key" << keyName(slot) << "failed";
    }
    co_return false;
}

QCoro::Task<BackAnswer> sendBack(KeyReceiver *receiver)
{
    const QPointer<QObject> alive(dynamic_cast<QObject *>(receiver));
    if (!receiver || !alive) {
        qCInfo(lcViews) << "no receiver for the key back; key ignored";
        co_return BackAnswer::Stay;
    }
    try {
        co_return co_await receiver->keyBack();
    } catch (const std::exception &e) {
        qCWarning(lcViews) << "the key back failed:" << e.what();
    } catch (...) {
        qCWarning(lcViews) << "the key back failed";
    }
    // After a failure the answer is Stay, so an exception in a handler does not lead the caller to
    // close the page.
    co_return BackAnswer::Stay;
}

// Keeps two pointers to one object, without owning it: the QPointer clears itself when the object
// is destroyed, and receiver() then stops handing out the raw one.
void PageKeys::setReceiver(KeyReceiver *receiver)
{
    m_receiver = receiver;
    m_object = dynamic_cast<QObject *>(receiver);
}

} // namespace tarnovelle
