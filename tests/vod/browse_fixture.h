#pragma once

#include "support/await_task.h"
#include "support/temp_store.h"

#include "catalog/catalog_store_writes.h"
#include "catalog/settings.h"
#include "catalog/store_queries.h"
#include "shell/navigator.h"
#include "shell/root_app_state.h"
#include "views/option_menu_controller.h"
#include "vod/catalog_browse_screen_state.h"

#include <QCoroTask>
#include <QUrl>

#include <functional>
#include <vector>

namespace vodtest {

using namespace tarnovelle;

// One category of a generated playlist: its name and how many items it holds; the items
// are named "<category name> NN" with NN from 01.
struct CategorySpec {
    QString name;
    int items = 0;
};

// A playlist with these movie (or series) categories written into the real store. Category
// ids are 100, 101, ...; item stream ids are category id x 1000 + position.
// `adjust` may change each item before it is stored (a poster address, progress, a favourite).
inline PlaylistPtr storedPlaylist(CatalogStore &store, const QString &listId, const std::vector<CategorySpec> &specs, bool series = false,
                                  const std::function<void(CatalogItem &)> &adjust = {})
{
    Account account = initAccount(listId);
    account.username = "user-" + listId;
    account.password = "pass-" + listId;
    account.status = AccountStatus::OK;
    PlaylistPtr playlist = initPlaylist(account);
    CategoryList categories;
    std::vector<CatalogItemPtr> items;
    for (std::size_t i = 0; i < specs.size(); ++i) {
        auto category = std::make_shared<Category>();
        category->list_id = listId;
        category->category_id = 100 + qint64(i);
        category->position = qint64(i);
        category->category_name = specs[i].name;
        categories.push_back(category);
        for (int j = 0; j < specs[i].items; ++j) {
            const qint64 id = category->category_id * 1000 + j;
            const QString name = specs[i].name + QStringLiteral(" %1").arg(j + 1, 2, 10, QLatin1Char('0'));
            CatalogItemPtr item;
            if (series)
                item = std::make_shared<Series>(listId, id, name, std::nullopt, category->category_id, 1000 + j);
            else
                item = std::make_shared<Movie>(listId, id, name, QStringLiteral("http://127.0.0.1:9/%1.mp4").arg(id),
                                               std::nullopt, category->category_id, 1000 + j);
            item->position = qint64(items.size());
            item->rating = ((j * 7) % 10) / 2.0;   // the catalogue keeps five-star ratings
            if (adjust)
                adjust(*item);
            items.push_back(item);
        }
    }
    const ContentType type = series ? ContentType::series : ContentType::vods;
    testsupport::awaitTask(store.saveAccount({.playlist = playlist}));
    testsupport::awaitTask(store.saveCategories({.categories = categories, .playlist = playlist, .type = type}));
    testsupport::awaitTask(store.saveCatalogItems({.type = type, .items = items, .playlist = playlist}));
    if (series)
        playlist->seriesCount = qint64(items.size());
    else
        playlist->movieCount = qint64(items.size());
    return playlist;
}

// A root application with the browse screen registered for "/movie" and "/series"; the
// screen's page width is set before its first frame. The store is the test's (a TempStore's).
struct BrowseFixture {
    BrowseFixture(CatalogStore &store, std::vector<PlaylistPtr> playlists, double width = 1280)
        : pageWidth(width), root(store, StartupServices{})
    {
        root.playlists().replace(playlists);
        for (const char *route : {"/movie", "/series"})
            root.registerScreen(QString::fromLatin1(route), RouteFlags{.sectionPage = true, .keyRepeatInterval = 150},
                                QUrl(QStringLiteral("qrc:/Tarnovelle/Vod/CatalogBrowseScreen.qml")),
                                [this](const ScreenContext &context) {
                                    auto *state = new CatalogBrowseScreenState(context);
                                    state->setPageWidth(pageWidth);
                                    return state;
                                });
    }

    // Opens the route and waits until its first load has finished.
    CatalogBrowseScreenState &open(const QString &route = QStringLiteral("/movie"), const QVariantMap &arguments = {})
    {
        root.navigator()->push(route, arguments);
        CatalogBrowseScreenState &s = screen();
        testsupport::awaitTask(s.openFirst());
        return s;
    }
    CatalogBrowseScreenState &screen()
    {
        return *qobject_cast<CatalogBrowseScreenState *>(root.navigator()->currentPage()->screen());
    }
    bool press(KeySlot slot, int step = 1) { return QCoro::waitFor(root.pageKeys()->send(slot, step)); }
    BackAnswer back() { return QCoro::waitFor(root.pageKeys()->back()); }
    void pressTimes(KeySlot slot, int times)
    {
        for (int i = 0; i < times; ++i)
            press(slot);
    }
    QString top() { return root.navigator()->currentPage()->routeName(); }
    QVariantMap topArguments() { return root.navigator()->currentPage()->arguments(); }

    double pageWidth;
    RootAppState root;
};

inline OptionMenuController &menu() { return OptionMenuController::instance(); }

// Runs the option menu's entry with this label; false when the menu has none.
inline bool chooseMenuEntry(const QString &label)
{
    const int index = int(menu().labels().indexOf(label));
    if (index < 0)
        return false;
    menu().tapEntry(index);
    return true;
}

inline QStringList names(const std::vector<CatalogItemPtr> &items)
{
    QStringList list;
    for (const CatalogItemPtr &item : items)
        list << item->name;
    return list;
}

} // namespace vodtest
