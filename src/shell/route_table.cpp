#include "shell/route_table.h"

#include <array>

namespace tarnovelle {

QString moviesSection()
{
    return QStringLiteral("/movie");
}

QString seriesSection()
{
    return QStringLiteral("/series");
}

namespace {

const QString &settingsLoginRoute()
{
    static const QString route = QStringLiteral("/settings") + QStringLiteral("/login");
    return route;
}

struct Entry {
    QString name;
    bool sectionPage;
    bool longSelectOnHold;
    int interval;
};

std::array<Entry, 14> table()
{
    return {{
        {QStringLiteral("/login"), true, true, 80},
        {QStringLiteral("/"), true, true, 80},
        {seriesSection() + QStringLiteral("/info"), false, true, 350},
        // The player's menu of its bar's actions opens on a held select.
        {seriesSection() + QStringLiteral("/play"), false, true, 350},
        {seriesSection(), true, true, 150},
        {moviesSection() + QStringLiteral("/info"), false, true, 80},
        {moviesSection() + QStringLiteral("/play"), false, true, 350},
        {moviesSection(), true, true, 150},
        {QStringLiteral("/channel"), true, true, 80},
        {QStringLiteral("/tv-guide"), true, true, 150},
        {QStringLiteral("/settings"), true, true, 80},
        {settingsLoginRoute(), false, true, 80},
        {QStringLiteral("/settings/categories"), false, true, 80},
        // The in-app web view of a details page's links.
        {QStringLiteral("/web"), false, true, 80},
    }};
}

} // namespace

QStringList routeNames()
{
    QStringList names;
    for (const Entry &e : table())
        names << e.name;
    return names;
}

RouteSpec generateRoute(const QString &name)
{
    RouteSpec spec;
    spec.name = name;
    for (const Entry &e : table()) {
        if (e.name == name) {
            spec.known = true;
            spec.sectionPage = e.sectionPage;
            spec.longSelectOnHold = e.longSelectOnHold;
            spec.keyRepeatInterval = e.interval;
            return spec;
        }
    }
    return spec;
}

} // namespace tarnovelle
