#pragma once

#include <QString>
#include <QStringList>

namespace tarnovelle {

// Section names shared with the side menu, whose "Movies" and "TV Show" entries lead there.
QString moviesSection();
QString seriesSection();

// How a page of one route is wrapped in its key navigation host.
struct RouteSpec {
    QString name;
    bool known = false;              // false: the empty page, not wrapped, no key handling
    bool sectionPage = false;        // close requests refused while the loading overlay shows
    bool longSelectOnHold = true;    // a held select gives one long select (else select, step 2)
    int keyRepeatInterval = 80;      // ms between accepted repeats of one key, before acceleration
};

// The route table, in checking order; names are compared by exact text.
QStringList routeNames();

// The table entry for a route name; an unknown name gives the empty page.
RouteSpec generateRoute(const QString &name);

} // namespace tarnovelle
