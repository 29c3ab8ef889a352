#pragma once

#include "views/key_receiver.h"

#include <QObject>

#include <functional>

namespace testsupport {

// A key receiver for tests: every key goes to one replaceable function (select, long select,
// tab and backtab with step 1); without it a key is not taken. For back the function answers
// whether the page may close.
struct FunctionReceiver : QObject, tarnovelle::KeyReceiver {
    using KeySlot = tarnovelle::KeySlot;
    std::function<QCoro::Task<bool>(KeySlot, int)> onKey;

    QCoro::Task<bool> keyUp(int step) override { return take(KeySlot::Up, step); }
    QCoro::Task<bool> keyDown(int step) override { return take(KeySlot::Down, step); }
    QCoro::Task<bool> keyLeft(int step) override { return take(KeySlot::Left, step); }
    QCoro::Task<bool> keyRight(int step) override { return take(KeySlot::Right, step); }
    QCoro::Task<bool> keySelect() override { return take(KeySlot::Select, 1); }
    QCoro::Task<bool> keyLongSelect() override { return take(KeySlot::LongSelect, 1); }
    QCoro::Task<bool> keyTab() override { return take(KeySlot::Tab, 1); }
    QCoro::Task<bool> keyBacktab() override { return take(KeySlot::Backtab, 1); }
    QCoro::Task<tarnovelle::BackAnswer> keyBack() override
    {
        const bool mayClose = co_await take(KeySlot::Back, 1);
        co_return mayClose ? tarnovelle::BackAnswer::MayClose : tarnovelle::BackAnswer::Stay;
    }
    QCoro::Task<bool> take(KeySlot slot, int step)
    {
        if (onKey)
            return onKey(slot, step);
        return KeyReceiver::refocus();   // not taken
    }
};

} // namespace testsupport
