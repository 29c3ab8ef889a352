#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

namespace tarnovelle {

// How a page of one route is wrapped in its key navigation host; the folder that registers a
// route's screen gives them.
struct RouteFlags {
    bool sectionPage = false;        // close requests refused while the loading overlay shows
    bool longSelectOnHold = true;    // a held select gives one long select (else select, then repeats)
    int keyRepeatInterval = 80;      // ms between accepted repeats of one key, before acceleration
};

struct RouteSpec {
    QString name;
    bool known = false;              // false: the empty page, not wrapped, no key handling
    RouteFlags flags;
};

// The routes registered so far, in registration order; names are compared by exact text.
class RouteTable {
public:
    void add(const QString &name, RouteFlags flags);
    QStringList names() const { return m_names; }
    // The entry for a route name; an unknown name gives the empty page.
    RouteSpec route(const QString &name) const;

private:
    QStringList m_names;
    QHash<QString, RouteFlags> m_flags;
};

} // namespace tarnovelle
