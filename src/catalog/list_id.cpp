/*
 * Formats a time-based libuuid value as lower-case text.
 */
#include "catalog/list_id.h"

#include <uuid.h>

namespace tarnovelle {

QString newListId()
{
    uuid_t id;
    uuid_generate_time(id);
    // 36 characters and the closing null that uuid_unparse_lower writes.
    char text[37];
    uuid_unparse_lower(id, text);
    return QString::fromLatin1(text, 36);
}

} // namespace tarnovelle
