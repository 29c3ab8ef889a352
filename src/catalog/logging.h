/*
 * Declares the catalog's logging category for the sources that log to it.
 */
#pragma once

#include "core/logging.h"

namespace tarnovelle {

Q_DECLARE_LOGGING_CATEGORY(lcCatalog)

} // namespace tarnovelle
