/*
 * Defines the category under which the views log their messages.
 */
#include "views/logging.h"

namespace tarnovelle {

Q_LOGGING_CATEGORY(lcViews, "tarnovelle.views")

} // namespace tarnovelle
