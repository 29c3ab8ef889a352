#pragma once

#include "player/wake_lock.h"
#include "shell/navigator.h"
#include "shell/route_arguments.h"
#include "support/metadata_fixture.h"
#include "support/panel_fixture.h"
#include "support/screen_harness.h"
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

struct RecordingWakeLock : WakeLock {
    explicit RecordingWakeLock(QList<bool> &calls) : calls(calls) {}
    void setEnabled(bool enabled) override { calls.append(enabled); }
    QList<bool> &calls;
};

inline CategoryPtr pseudoCategory(qint64 id)
{
    auto category = std::make_shared<Category>();
    category->category_id = id;
    category->category_name = id == kFavouritesCategoryId ? QStringLiteral("Favorites") : QStringLiteral("Continue");
    return category;
}

// What the movie and the series page under test share: a recorded wake lock, the signed-in
// loopback panel and metadata service, the pseudo-categories, and services whose favourites,
// category loads and links are recorded, over a screen harness. State and Services are the page's own.
template <class State, class Services>
struct DetailsPage : testsupport::ScreenHarness {
    DetailsPage()
    {
        wakeLockFactory() = [this] { return std::make_unique<RecordingWakeLock>(wakeCalls); };
        resetScreenWakeLock();
        panel.acceptSignIn();
    }
    ~DetailsPage()
    {
        state.reset();
        wakeLockFactory() = nullptr;
        resetScreenWakeLock();
    }

    // Replaces the services' store and link operations with recording fakes.
    void recordServices()
    {
        services.setItemFavourite = [this](ContentPreferences &prefs, CategoryPtr category, bool flag,
                                           CatalogItemPtr item) -> QCoro::Task<void> {
            item->favorite = flag;
            if (flag)
                prefs.fs.push_back(item->stream_id);
            else
                prefs.fs.clear();
            if (category)
                category->counter = qint64(prefs.fs.size());
            favouriteCalls << (category ? category->category_id : 0);
            co_return;
        };
        services.loadCategoriesOfType = [this](PlaylistPtr, bool visibleOnly, QString word) -> QCoro::Task<CategoryList> {
            categoryLoads << QStringLiteral("%1 %2").arg(word).arg(visibleOnly);
            co_return CategoryList{wholeFavourites, wholeWatching};
        };
        services.openLink = [this](const QString &link, Navigator *) { links << link; };
    }

    // Pushes the browse route and above it the details route with the arguments, and starts the state.
    void open(const QString &browseRoute, const QString &detailsRoute, const QVariantMap &arguments)
    {
        nav.push(browseRoute);
        nav.push(detailsRoute, arguments);
        services.onChanged = [this] { ++changes; };
        state = std::make_unique<State>(context(), services);
        state->start();
    }

    QString focus() const { return QStringLiteral("%1,%2").arg(state->focusRow()).arg(state->focusColumn()); }

    QList<bool> wakeCalls;
    PanelFixture panel;
    MetadataFixture metadata;
    PlaylistPtr playlist;
    CategoryPtr favourites = pseudoCategory(kFavouritesCategoryId);
    CategoryPtr watching = pseudoCategory(kContinueWatchingCategoryId);
    CategoryPtr wholeFavourites = pseudoCategory(kFavouritesCategoryId);
    CategoryPtr wholeWatching = pseudoCategory(kContinueWatchingCategoryId);
    Services services;
    QList<qint64> favouriteCalls;
    QStringList categoryLoads;
    QStringList links;
    int changes = 0;
    Navigator &nav = navigator;
    std::unique_ptr<State> state;
};

} // namespace vodtest
