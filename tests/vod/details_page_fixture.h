#pragma once

#include "player/wake_lock.h"
#include "shell/navigator.h"
#include "shell/route_arguments.h"
#include "support/fake_catalog_store.h"
#include "support/metadata_fixture.h"
#include "support/panel_fixture.h"
#include "support/recorded_wake_lock.h"
#include "support/screen_harness.h"
#include "support/temp_store.h"
#include "vod/details_screen_state.h"

#include <QTest>

#include <QCoroTask>

#include <memory>

namespace vodtest {

using namespace tarnovelle;
using json = nlohmann::ordered_json;
using testsupport::jsonResponse;
using testsupport::MetadataFixture;
using testsupport::PanelFixture;

inline CategoryPtr pseudoCategory(qint64 id)
{
    auto category = std::make_shared<Category>();
    category->category_id = id;
    category->category_name = id == kFavouritesCategoryId ? QStringLiteral("Favorites") : QStringLiteral("Continue");
    return category;
}

// A store on a temporary file that records the category lists read from it and the favourite
// flags and watch marks written into it.
struct RecordingStore : testsupport::FakeCatalogStore {
    using FakeCatalogStore::FakeCatalogStore;

    QCoro::Task<CategoryList> queryCategoryRows(QString listId, QString label, ContentType type) override
    {
        categoryLoads << label;
        return real().queryCategoryRows(std::move(listId), std::move(label), type);
    }
    QCoro::Task<void> updateFavoriteFlag(UpdateFavoriteFlagArgs args) override
    {
        favouriteWrites << QStringLiteral("%1 %2").arg(args.streamId.value_or(-1)).arg(args.flag);
        return real().updateFavoriteFlag(std::move(args));
    }
    // A watch mark as {"s": season, "e": episode, "w": fraction}.
    QCoro::Task<void> updateContinueWatching(UpdateContinueWatchingArgs args) override
    {
        const json mark{{"s", args.season.value_or(-1)}, {"e", args.episode.value_or(-1)}, {"w", args.progress}};
        watchMarks << QString::fromStdString(mark.dump());
        return real().updateContinueWatching(std::move(args));
    }

    QStringList categoryLoads;
    QStringList favouriteWrites;
    QStringList watchMarks;
};

// What the movie and the series page under test share: a recorded wake lock, the signed-in
// loopback panel and metadata service, the pseudo-categories, a recording store on a temporary
// file and recorded links, over a screen harness. State is the page's own.
template <class State>
struct DetailsPage : testsupport::ScreenHarness {
    DetailsPage()
    {
        store = &recording;
        panel.acceptSignIn();
        services.openLink = [this](const QString &link, Navigator *) { links << link; };
    }
    ~DetailsPage()
    {
        state.reset();
    }

    // Pushes the browse route and above it the details route with the arguments, and starts the state.
    void open(const QString &browseRoute, const QString &detailsRoute, const QVariantMap &arguments)
    {
        nav.push(browseRoute);
        nav.push(detailsRoute, arguments);
        startState();
    }
    // Builds the state for the page on top and starts it.
    void startState()
    {
        state = std::make_unique<State>(context(), services);
        QObject::connect(state.get(), &DetailsScreenState::favouriteToggled, [this] { ++changes; });
        state->start();
    }
    // Whether the page's pseudo-categories are those of the playlist's whole category list of
    // this type, as the store's read cached it.
    bool pseudoCategoriesFromTheWholeList(ContentType type) const
    {
        const auto &cached = playlist->categoriesOf(type);
        auto cachedOne = [&](qint64 id) -> CategoryPtr {
            if (cached)
                for (const CategoryPtr &category : *cached)
                    if (category->category_id == id)
                        return category;
            return nullptr;
        };
        return state->favouritesCategory() && state->favouritesCategory() == cachedOne(kFavouritesCategoryId)
            && state->continueWatchingCategory()
            && state->continueWatchingCategory() == cachedOne(kContinueWatchingCategoryId);
    }

    QString focus() const { return QStringLiteral("%1,%2").arg(int(state->focusRow())).arg(state->focusColumn()); }

    testsupport::RecordedWakeLock wakeLock;
    PanelFixture panel;
    MetadataFixture metadata;
    PlaylistPtr playlist;
    CategoryPtr favourites = pseudoCategory(kFavouritesCategoryId);
    CategoryPtr watching = pseudoCategory(kContinueWatchingCategoryId);
    testsupport::TempStore tempStore;
    RecordingStore recording{tempStore.store()};
    DetailsPageServices services = defaultDetailsPageServices();
    QStringList links;
    int changes = 0;
    Navigator &nav = navigator;
    std::unique_ptr<State> state;
};

} // namespace vodtest
