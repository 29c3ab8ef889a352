#pragma once

#include <QString>

#include <functional>
#include <optional>

namespace tarnovelle {

// Arguments of a message box or question; every member is optional.
struct MessageOptions {
    std::optional<QString> title;
    std::optional<QString> message;
    std::function<void()> onConfirm;   // set: the box is a question with a confirm button
    bool focusDismiss = false;
    QString dismissLabel = QStringLiteral("Cancel");
    QString confirmLabel = QStringLiteral("Confirm");
};

// App-wide hooks the catalogue calls to show progress and messages. The shell binds them to
// the overlays of the visible page; until then, and in tests, they are plain replaceable
// functions. Calling them unbound does nothing harmful.
using ShowLoadingHook = std::function<void(bool visible, std::optional<QString> text)>;
using ShowMessageHook = std::function<void(const MessageOptions &options)>;

ShowLoadingHook &showLoadingHook();
ShowMessageHook &showMessageHook();

// Shows or hides the loading overlay; "Loading..." when no text is given.
void showLoading(bool visible, std::optional<QString> text = std::nullopt);
void showMessage(const MessageOptions &options);

// A wait that its page can abandon (the page's own request, a subtitle search): while one runs
// under the loading overlay the back key still reaches the page, which leaves (or closes its
// panel) and so ends the wait. Waits may overlap; each begin has its end.
void beginAbandonableWait();
void endAbandonableWait();
bool abandonableWaitRunning();

} // namespace tarnovelle
