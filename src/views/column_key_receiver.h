#pragma once

#include "views/key_receiver.h"

namespace tarnovelle {

// A receiver whose keys move along one column (a list, a menu): left and right are taken and
// do nothing, so the keys stay in it.
class ColumnKeyReceiver : public KeyReceiver {
public:
    QCoro::Task<bool> keyLeft(int) override { return keyTaken(); }
    QCoro::Task<bool> keyRight(int) override { return keyTaken(); }

protected:
    ColumnKeyReceiver() = default;
    ColumnKeyReceiver(const ColumnKeyReceiver &) = default;
    ColumnKeyReceiver &operator=(const ColumnKeyReceiver &) = default;
    ~ColumnKeyReceiver() = default;
};

} // namespace tarnovelle
