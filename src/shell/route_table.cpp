/*
 * Keeps one set of flags per route name; a name added again takes the new flags but keeps its
 * first place in names().
 */
#include "shell/route_table.h"

namespace tarnovelle {

void RouteTable::add(const QString &name, RouteFlags flags)
{
    if (!m_flags.contains(name))
        m_names << name;
    m_flags.insert(name, flags);
}

RouteSpec RouteTable::route(const QString &name) const
{
    RouteSpec spec;
    spec.name = name;
    auto it = m_flags.constFind(name);
    if (it != m_flags.constEnd()) {
        spec.known = true;
        spec.flags = *it;
    }
    return spec;
}

} // namespace tarnovelle
