/*
 * Defines the logging category under which live TV code writes its messages.
 */
#include "livetv/logging.h"

namespace tarnovelle {

Q_LOGGING_CATEGORY(lcLiveTv, "tarnovelle.livetv")

} // namespace tarnovelle
