/*
 * Defines the logging category that shell code uses for its messages.
 */
#include "shell/logging.h"

namespace tarnovelle {

Q_LOGGING_CATEGORY(lcShell, "tarnovelle.shell")

} // namespace tarnovelle
