#include "views/key_handler_set.h"

#include "views/logging.h"

#include <exception>

namespace tarnovelle {

namespace {

const char *slotName(KeySlot slot)
{
    switch (slot) {
    case KeySlot::Up: return "onUp";
    case KeySlot::Down: return "onDown";
    case KeySlot::Left: return "onLeft";
    case KeySlot::Right: return "onRight";
    case KeySlot::Select: return "onSelect";
    case KeySlot::LongSelect: return "onLongSelect";
    case KeySlot::Back: return "onBack";
    case KeySlot::Refocus: return "onRefocus";
    }
    return "?";
}

} // namespace

bool KeyHandlerSet::isSet(KeySlot slot) const
{
    switch (slot) {
    case KeySlot::Up: return bool(onUp);
    case KeySlot::Down: return bool(onDown);
    case KeySlot::Left: return bool(onLeft);
    case KeySlot::Right: return bool(onRight);
    case KeySlot::Select: return bool(onSelect);
    case KeySlot::LongSelect: return bool(onLongSelect);
    case KeySlot::Back: return bool(onBack);
    case KeySlot::Refocus: return bool(onRefocus);
    }
    return false;
}

void KeyHandlerSet::fillEmptyWithNoop()
{
    for (StepHandler *h : {&onUp, &onDown, &onLeft, &onRight, &onSelect})
        if (!*h)
            *h = noopKeyHandler;
    for (Handler *h : {&onLongSelect, &onBack, &onRefocus})
        if (!*h)
            *h = noopKeyHandler;
}

QCoro::Task<bool> KeyHandlerSet::invoke(KeySlot slot, int step) const
{
    // Copies live in this frame until the handler completes, so the callback and whatever its
    // lambda captured survive a refill of the slot in the meantime.
    StepHandler stepHandler;
    Handler handler;
    switch (slot) {
    case KeySlot::Up: stepHandler = onUp; break;
    case KeySlot::Down: stepHandler = onDown; break;
    case KeySlot::Left: stepHandler = onLeft; break;
    case KeySlot::Right: stepHandler = onRight; break;
    case KeySlot::Select: stepHandler = onSelect; break;
    case KeySlot::LongSelect: handler = onLongSelect; break;
    case KeySlot::Back: handler = onBack; break;
    case KeySlot::Refocus: handler = onRefocus; break;
    }
    if (!stepHandler && !handler) {
        qCInfo(lcViews) << "key handler" << slotName(slot) << "is not set; key ignored";
        co_return false;
    }
    try {
        if (stepHandler)
            co_return co_await stepHandler(step);
        co_return co_await handler();
    } catch (const std::exception &e) {
        qCWarning(lcViews) << "key handler" << slotName(slot) << "failed:" << e.what();
    } catch (...) {
        qCWarning(lcViews) << "key handler" << slotName(slot) << "failed";
    }
    co_return false;
}

} // namespace tarnovelle
