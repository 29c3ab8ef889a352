#pragma once

#include "core/app_hooks.h"

#include <QList>
#include <QString>

#include <optional>

namespace testsupport {

// Binds the app-wide showLoading and showMessage hooks for its lifetime and records every
// call, so that tests can check what the viewer would have seen.
class HookRecorder {
public:
    struct LoadingCall {
        bool visible;
        std::optional<QString> text;
    };

    HookRecorder()
    {
        tarnovelle::showLoadingHook() = [this](bool visible, std::optional<QString> text) {
            loading.append({visible, std::move(text)});
        };
        tarnovelle::showMessageHook() = [this](const tarnovelle::MessageOptions &options) {
            messages.append(options);
        };
    }
    ~HookRecorder()
    {
        tarnovelle::showLoadingHook() = nullptr;
        tarnovelle::showMessageHook() = nullptr;
    }
    HookRecorder(const HookRecorder &) = delete;
    HookRecorder &operator=(const HookRecorder &) = delete;

    // Whether the overlay is on after the calls so far.
    bool overlayVisible() const { return !loading.isEmpty() && loading.last().visible; }
    void clear()
    {
        loading.clear();
        messages.clear();
    }

    QList<LoadingCall> loading;
    QList<tarnovelle::MessageOptions> messages;
};

} // namespace testsupport
