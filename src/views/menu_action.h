#pragma once

#include <QString>

#include <functional>

namespace tarnovelle {

// One entry of the app-wide option menu.
struct MenuAction {
    QString label;
    std::function<void()> action;
};

} // namespace tarnovelle
