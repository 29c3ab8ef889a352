/*
 * One process-wide size, returned by reference so that callers can overwrite it.
 */
#include "core/remembered_window_size.h"

namespace tarnovelle {

QSize &rememberedWindowSize()
{
    static QSize size(1280, 720);
    return size;
}

} // namespace tarnovelle
