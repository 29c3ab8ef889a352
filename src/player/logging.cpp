/*
 * Defines the logging category shared by the player's code.
 */
#include "player/logging.h"

namespace tarnovelle {

Q_LOGGING_CATEGORY(lcPlayer, "tarnovelle.player")

} // namespace tarnovelle
