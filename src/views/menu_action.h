#pragma once

#include <QString>

#include <functional>

namespace tarnovelle {

// One entry of the app-wide option menu.
struct MenuAction {
    QString label;
    std::function<void()> action;
};

// Runs the action of a menu entry or of a question's button, if any; one that fails is reported
// on the console as `what` failing instead of passing its exception on.
void runAction(const std::function<void()> &action, const char *what);

} // namespace tarnovelle
