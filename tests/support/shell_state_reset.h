#pragma once

// The shell's part of testsupport::resetGlobalState(), for test programs that link the shell:
// test_main includes it for them.

#include "support/views_state_reset.h"

#include "shell/key_classifier.h"
#include "shell/message_bar.h"

namespace testsupport::detail {

inline void resetShellState()
{
    tarnovelle::KeyClassifier::instance().reset();
    tarnovelle::MessageBar::instance().dismiss();
}

inline const int shellStateReset = addGlobalStateReset(&resetShellState);

} // namespace testsupport::detail
