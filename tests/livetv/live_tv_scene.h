#pragma once

#include "catalog/epg_timeline.h"
#include "catalog/loaded_playlists.h"
#include "livetv/live_tv_screen_state.h"
#include "support/await_task.h"
#include "support/screenshot.h"
#include "views/network_images.h"

#include <QQmlContext>

#include <optional>
#include <vector>

namespace livetvtest {

using namespace tarnovelle;

// A playlist of an account the panel reports as active.
inline PlaylistPtr activePlaylist(const QString &listId)
{
    Account account = initAccount(listId);
    account.status = AccountStatus::OK;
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

// Live TV services answered from memory: the categories, the asked playlist's channels (those
// whose lowered name holds the search, when there is one), the programmes added to every
// timeline asked for (without programmes: no timeline), and no wake lock.
inline LiveTvServices memoryLiveTvServices(CategoryList categories, std::vector<ChannelPtr> channels,
                                           std::optional<EpgProgrammeList> programmes = std::nullopt)
{
    LiveTvServices services;
    services.setWakeLock = [](bool) {};
    services.loadCategoriesOfType = [categories](PlaylistPtr, bool, QString) -> QCoro::Task<CategoryList> {
        co_return categories;
    };
    services.queryPlaylistChannels = [channels](PlaylistPtr p, PlaylistQuery query) -> QCoro::Task<ChannelRows> {
        ChannelRows rows;
        for (const ChannelPtr &c : channels)
            if (c->list_id == p->account.list_id && (!query.search || c->name.toLower().contains(*query.search)))
                rows.push_back(c);
        co_return rows;
    };
    services.fetchEpg = [programmes](std::shared_ptr<EpgTimeline> timeline, Account,
                                     QStringList) -> QCoro::Task<std::shared_ptr<EpgTimeline>> {
        if (!programmes)
            co_return std::shared_ptr<EpgTimeline>();
        for (const EpgProgramme &p : *programmes)
            timeline->programmes.push_back(p);
        co_return timeline;
    };
    return services;
}

// The live TV screen's state in a context with its own keys and these loaded playlists, started
// and with its playlist loaded, ready to be drawn in a scene.
struct LiveTvScreenUnderTest {
    LiveTvScreenUnderTest(LiveTvServices services, std::vector<PlaylistPtr> loaded)
        : state(context(std::move(loaded)), std::move(services))
    {
        state.start();
        testsupport::awaitTask(state.loadPlaylist());
    }

    ScreenContext context(std::vector<PlaylistPtr> loaded)
    {
        playlists.replace(std::move(loaded));
        ScreenContext context;
        context.keys = &keys;
        context.playlists = &playlists;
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

    PageKeys keys;
    LoadedPlaylists playlists;
    LiveTvScreenState state;
};

} // namespace livetvtest
