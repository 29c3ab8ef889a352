/*
 * Runs a callback and logs what it throws, so a failing action does not disturb its caller.
 */
#include "views/menu_action.h"

#include "views/logging.h"

#include <exception>

namespace tarnovelle {

void runAction(const std::function<void()> &action, const char *what)
{
    // Calling an empty std::function would throw and be logged as a failure.
    if (!action)
        return;
    try {
        action();
    } catch (const std::exception &e) {
        qCWarning(lcViews) << what << "failed:" << e.what();
    } catch (...) {
        qCWarning(lcViews) << what << "failed";
    }
}

} // namespace tarnovelle
