/*
 * Asks glibc to trim its heap; with another C library the call does nothing.
 */
#include "catalog/freed_memory.h"

#include <malloc.h>

namespace tarnovelle {

void returnFreedMemory()
{
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

} // namespace tarnovelle
