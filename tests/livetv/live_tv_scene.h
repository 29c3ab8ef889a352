#pragma once

#include "catalog/epg_timeline.h"
#include "catalog/loaded_playlists.h"
#include "livetv/live_tv_screen_state.h"
#include "support/await_task.h"
#include "support/fake_catalog_store.h"
#include "support/fixture_server.h"
#include "support/screenshot.h"
#include "support/temp_store.h"
#include "views/network_images.h"

#include <QQmlContext>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace livetvtest {

using namespace tarnovelle;

// A playlist of an account the panel reports as active; its panel address is a loopback port
// that refuses connections, so a programme the store lacks is asked for and never comes.
inline PlaylistPtr activePlaylist(const QString &listId)
{
    Account account = initAccount(listId);
    account.status = AccountStatus::OK;
    account.dns = QStringLiteral("http://127.0.0.1:%1").arg(testsupport::closedPort());
    return initPlaylist(account);
}

inline CategoryPtr channelCategory(qint64 id, const QString &name, qint64 counter)
{
    auto category = std::make_shared<Category>();
    category->category_id = id;
    category->category_name = name;
    category->counter = counter;
    return category;
}

// A store whose channel categories and channels are the test's own lists, as drawn: the
// categories (whatever their counters) for every playlist, the asked playlist's channels
// (those whose lowered name holds the search, when there is one), each read counted. The rest,
// the programmes included, is the real store's.
class MemoryCatalogue : public testsupport::FakeCatalogStore {
public:
    MemoryCatalogue(CatalogStore &real, CategoryList categories, std::vector<ChannelPtr> channels)
        : FakeCatalogStore(real), categories(std::move(categories)), channels(std::move(channels))
    {
    }

    QCoro::Task<CategoryList> queryCategoryRows(QString, QString, ContentType) override
    {
        ++categoryQueries;
        CategoryList copy = categories;   // QCoro moves from what it returns
        co_return copy;
    }
    QCoro::Task<ChannelRows> queryChannelRows(ItemQuery query) override
    {
        ++channelQueries;
        ChannelRows rows;
        for (const ChannelPtr &c : channels)
            if (c->list_id == query.listId && (!query.search || c->name.toLower().contains(*query.search)))
                rows.push_back(c);
        co_return rows;
    }

    CategoryList categories;
    std::vector<ChannelPtr> channels;
    int categoryQueries = 0;
    int channelQueries = 0;
};

// The real store with its channel reads counted.
struct CountedChannelReads : testsupport::FakeCatalogStore {
    using FakeCatalogStore::FakeCatalogStore;
    QCoro::Task<ChannelRows> queryChannelRows(ItemQuery query) override
    {
        ++count;
        return FakeCatalogStore::queryChannelRows(std::move(query));
    }
    int count = 0;
};

// The live TV screen's state in a context with its own keys and a store holding the
// programmes given and these loaded playlists, started and with its playlist loaded, ready to
// be drawn in a scene. Its store is a MemoryCatalogue of the categories and channels given, or
// the one `make` puts in front of the real store.
struct LiveTvScreenUnderTest {
    using StoreMaker = std::function<std::unique_ptr<CatalogStore>(CatalogStore &real)>;

    LiveTvScreenUnderTest(const StoreMaker &make, std::vector<PlaylistPtr> loaded,
                          const EpgProgrammeList &programmes = {})
        : store(make(temp.store())), state(context(std::move(loaded)))
    {
        if (!programmes.empty())
            testsupport::awaitTask(temp.store().saveEpgProgrammes(programmes));
        state.start();
        testsupport::awaitTask(state.openPlaylist());
    }
    LiveTvScreenUnderTest(CategoryList categories, std::vector<ChannelPtr> channels, std::vector<PlaylistPtr> loaded,
                          const EpgProgrammeList &programmes = {})
        : LiveTvScreenUnderTest(
              [&](CatalogStore &real) {
                  return std::make_unique<MemoryCatalogue>(real, std::move(categories), std::move(channels));
              },
              std::move(loaded), programmes)
    {
    }

    ScreenContext context(std::vector<PlaylistPtr> loaded)
    {
        playlists.replace(std::move(loaded));
        ScreenContext context;
        context.keys = &keys;
        context.playlists = &playlists;
        context.store = store.get();
        return context;
    }

    // Loads the screen into the scene, under the app's overlay layer when asked, and waits until
    // it is shown; false when the view did not load (the scene's error says why) or not show.
    bool show(testsupport::QuickScene &scene, const QString &imageCache, bool withOverlays = false)
    {
        installViewSupport(scene.engine(), imageCache);
        scene.engine().rootContext()->setContextProperty("screenState", &state);
        const QByteArray view = withOverlays
            ? QByteArray("import QtQuick\nimport Tarnovelle.Views\nimport Tarnovelle.LiveTv\n"
                         "Item { LiveTvScreen { id: page; anchors.fill: parent; state: screenState }\n"
                         "AppOverlayLayer { anchors.fill: parent; backdrop: page } }")
            : QByteArray("import Tarnovelle.LiveTv\nLiveTvScreen { state: screenState }");
        return scene.loadData(view) && scene.waitUntil([this] { return state.shown(); });
    }

    testsupport::TempStore temp;
    std::unique_ptr<CatalogStore> store;
    PageKeys keys;
    LoadedPlaylists playlists;
    LiveTvScreenState state;
};

} // namespace livetvtest
