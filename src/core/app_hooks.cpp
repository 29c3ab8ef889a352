/*
 * Process-wide hooks and a counter of running waits, kept without a lock. The show functions test
 * their hook at each call, so one bound late takes effect from the next call.
 */
#include "core/app_hooks.h"

#include "core/logging.h"

namespace tarnovelle {

ShowLoadingHook &showLoadingHook()
{
    static ShowLoadingHook hook;
    return hook;
}

ShowMessageHook &showMessageHook()
{
    static ShowMessageHook hook;
    return hook;
}

void showLoading(bool visible, std::optional<QString> text)
{
    if (auto &hook = showLoadingHook())
        hook(visible, std::move(text));
}

void showMessage(const MessageOptions &options)
{
    if (auto &hook = showMessageHook()) {
        hook(options);
        return;
    }
    qCInfo(lcCore).noquote() << "message:" << redact(options.title.value_or(QString()))
                                << redact(options.message.value_or(QString()));
}

namespace {
int abandonableWaits = 0;
}

void beginAbandonableWait()
{
    ++abandonableWaits;
}

void endAbandonableWait()
{
    // A surplus end is dropped: at -1 the next begin would only reach 0 and its wait would go
    // unseen.
    if (abandonableWaits > 0)
        --abandonableWaits;
}

bool abandonableWaitRunning()
{
    return abandonableWaits > 0;
}

} // namespace tarnovelle
