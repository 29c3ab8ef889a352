#pragma once

// The shell's part of testsupport::resetGlobalState(), for test programs that link the shell:
// test_main includes it for them.

#include "support/views_state_reset.h"

#include "core/app_config.h"
#include "shell/desktop_applications.h"
#include "shell/key_classifier.h"
#include "shell/message_bar.h"

namespace testsupport::detail {

inline void resetShellState()
{
    tarnovelle::KeyClassifier::instance().reset();
    tarnovelle::MessageBar::instance().dismiss();
    // No test starts one of the machine's own applications unless it names it.
    tarnovelle::applicationLookup() = [](const QString &) { return std::optional<tarnovelle::DesktopApplication>(); };
    tarnovelle::AppConfig::instance().externalPlayer.clear();
}

inline const int shellStateReset = addGlobalStateReset(&resetShellState);

} // namespace testsupport::detail
