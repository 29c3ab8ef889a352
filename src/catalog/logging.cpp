/*
 * Defines the logging category that the catalog's warnings are written to.
 */
#include "catalog/logging.h"

namespace tarnovelle {

Q_LOGGING_CATEGORY(lcCatalog, "tarnovelle.catalog")

} // namespace tarnovelle
