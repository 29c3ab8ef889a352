/*
 * Defines the logging category through which the metadata client reports answers it cannot decode.
 */
#include "vod/logging.h"

namespace tarnovelle {

Q_LOGGING_CATEGORY(lcVod, "tarnovelle.vod")

} // namespace tarnovelle
