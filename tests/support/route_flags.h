#pragma once

#include "support/fake_catalog_store.h"
#include "shell/root_app_state.h"

#include <QStringList>

#include <functional>

namespace testsupport {

// The routes `registerScreens` gives a root, in registration order, each with the flags its
// page is wrapped with: "route: section page|pushed page, N ms" and ", select on hold" where a
// held select is no long select.
inline QStringList registeredRoutes(const std::function<void(tarnovelle::RootAppState &)> &registerScreens)
{
    UnopenedStore store;
    tarnovelle::RootAppState root(store, {});
    registerScreens(root);
    const tarnovelle::RouteTable &routes = root.navigator()->routes();
    QStringList rows;
    for (const QString &name : routes.names()) {
        const tarnovelle::RouteFlags flags = routes.route(name).flags;
        rows << QStringLiteral("%1: %2, %3 ms%4")
                    .arg(name, flags.sectionPage ? QStringLiteral("section page") : QStringLiteral("pushed page"))
                    .arg(flags.keyRepeatInterval)
                    .arg(flags.longSelectOnHold ? QString() : QStringLiteral(", select on hold"));
    }
    return rows;
}

} // namespace testsupport
