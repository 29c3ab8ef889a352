/*
 * Gives the scene graph's texture atlas a default size through environment variables, each side
 * checked on its own.
 */
#include "views/texture_atlas.h"

#include <QByteArray>
#include <QtGlobal>

namespace tarnovelle {

void limitTextureAtlasSize()
{
    constexpr const char *side = "512";
    if (!qEnvironmentVariableIsSet("QSG_ATLAS_WIDTH"))
        qputenv("QSG_ATLAS_WIDTH", side);
    if (!qEnvironmentVariableIsSet("QSG_ATLAS_HEIGHT"))
        qputenv("QSG_ATLAS_HEIGHT", side);
}

} // namespace tarnovelle
