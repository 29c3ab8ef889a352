#include "catalog/playlist_sync.h"

#include "catalog/api_client.h"
#include "catalog/catalog_parser.h"
#include "catalog/catalog_store_interface.h"
#include "catalog/freed_memory.h"
#include "catalog/json_text.h"
#include "catalog/logging.h"
#include "catalog/playlist_preference_ops.h"
#include "catalog/sign_in.h"
#include "catalog/store_cache.h"
#include "core/app_hooks.h"
#include "core/clock.h"
#include "core/run_in_background.h"


#include <unordered_map>

namespace tarnovelle {

namespace {

constexpr qint64 kConfirmationWindowSecs = 3 * 24 * 3600;
const char *const kReadFailureMessage = "Unknown error. Try later. #2";

// Hides the overlay a run showed, on whatever path the run leaves.
class ProgressOverlay {
public:
    explicit ProgressOverlay(bool enabled) : m_enabled(enabled) {}
    ~ProgressOverlay() { hide(); }
    ProgressOverlay(const ProgressOverlay &) = delete;
    ProgressOverlay &operator=(const ProgressOverlay &) = delete;

    void show(const char *text)
    {
        if (!m_enabled)
            return;
        m_shown = true;
        showLoading(true, QString::fromLatin1(text));
    }
    void hide()
    {
        if (!m_shown)
            return;
        m_shown = false;
        showLoading(false, QString());
    }

private:
    bool m_enabled;
    bool m_shown = false;
};

template <class T>
std::unordered_map<qint64, std::size_t> firstIndexById(const std::vector<std::shared_ptr<T>> &items)
{
    std::unordered_map<qint64, std::size_t> index;
    index.reserve(items.size());
    for (std::size_t i = 0; i < items.size(); ++i)
        index.try_emplace(items[i]->stream_id, i);
    return index;
}

CategoryPtr pseudoCategory(CategoryList &categories, qint64 id)
{
    for (const CategoryPtr &category : categories)
        if (category->category_id == id)
            return category;
    return nullptr;
}

// The per-entry step for one watch-progress entry; true when it was applied.
bool mergeLegacyProgress(std::vector<ChannelPtr> &, const std::unordered_map<qint64, std::size_t> &, qint64,
                         RecordMap &)
{
    return false;   // live channels keep no progress
}

bool mergeLegacyProgress(std::vector<MoviePtr> &items, const std::unordered_map<qint64, std::size_t> &index,
                         qint64 streamId, RecordMap &value)
{
    const auto found = index.find(streamId);
    if (found == index.end() || !value.is_string())
        return false;
    const std::optional<double> number = numberInText(value.get_ref<const std::string &>());
    if (!number)
        return false;
    items[found->second]->continueToWatch = *number;
    return true;
}

bool mergeLegacyProgress(std::vector<SeriesPtr> &items, const std::unordered_map<qint64, std::size_t> &index,
                         qint64 streamId, RecordMap &value)
{
    const auto found = index.find(streamId);
    if (found == index.end() || !value.is_object())
        return false;
    const auto w = value.find("w");
    if (w != value.end()) {
        if (w->is_string())
            *w = *progressNumber(*w);
        if (w->is_number() && w->get<double>() == 0)
            *w = 0.000001;
    }
    const RecordMap s = value.value("s", RecordMap());
    const RecordMap e = value.value("e", RecordMap());
    if (w == value.end() || !w->is_number() || !s.is_number_integer() || !e.is_number_integer())
        return false;
    resetSeriesProgress(*items[found->second], e.get<qint64>(), s.get<qint64>(), w->get<double>());
    return true;
}

template <class T>
void applyPreferences(std::vector<std::shared_ptr<T>> &items, ContentPreferences &preferences,
                      CategoryList &categories)
{
    std::unordered_map<qint64, CategoryPtr> categoryById;
    for (const CategoryPtr &category : categories)
        categoryById.try_emplace(category->category_id, category);
    for (qint64 id : preferences.hc) {
        const auto found = categoryById.find(id);
        if (found != categoryById.end())
            found->second->hidden = true;
    }

    const auto index = firstIndexById(items);
    const CategoryPtr favourites = pseudoCategory(categories, kFavouritesCategoryId);
    if (favourites)
        favourites->counter = 0;
    for (qint64 id : preferences.fs) {
        const auto found = index.find(id);
        if (found == index.end())
            continue;
        items[found->second]->favorite = true;
        if (favourites)
            ++favourites->counter;
    }

    const CategoryPtr continueWatching = pseudoCategory(categories, kContinueWatchingCategoryId);
    if (continueWatching)
        continueWatching->counter = 0;
    for (auto &[streamId, value] : preferences.cw) {
        if (mergeLegacyProgress(items, index, streamId, value) && continueWatching)
            ++continueWatching->counter;
    }

    if (const CategoryPtr all = pseudoCategory(categories, kAllCategoryId))
        all->counter = qint64(items.size());
}

// What differs between the three content types of one run.
template <class T>
struct ContentStep {
    const char *progressText;
    const char *streamsAction;
    int streamsTimeout;
    const char *categoriesAction;
    bool continueWatchingEntry;
    const char *label;
    ContentType type;
    CatalogList<T> (*parse)(const Account &, QByteArray);
    qint64 Playlist::*count;
    ContentPreferences &(*preferences)(Playlist &);
};

// These run on a pool thread, over the answer's own buffer.
CatalogList<Channel> parseChannels(const Account &account, QByteArray body)
{
    ChannelList list;
    parseChannelList(list, account, std::move(body));
    return list;
}

CatalogList<Movie> parseMovies(const Account &account, QByteArray body)
{
    MovieList list;
    parseMovieList(list, std::move(body), &account);
    return list;
}

CatalogList<Series> parseSeries(const Account &account, QByteArray body)
{
    SeriesList list;
    parseSeriesList(list, account, std::move(body));
    return list;
}

const ContentStep<Channel> kChannelStep{
    "Downloading channels...", "get_live_streams", 10, "get_live_categories", false, "channels",
    ContentType::channels, &parseChannels, &Playlist::channelCount,
    [](Playlist &p) -> ContentPreferences & { return p.preferences.c; }};
const ContentStep<Movie> kMovieStep{
    "Downloading movies...", "get_vod_streams", 50, "get_vod_categories", true, "movies",
    ContentType::vods, &parseMovies, &Playlist::movieCount,
    [](Playlist &p) -> ContentPreferences & { return p.preferences.m; }};
const ContentStep<Series> kSeriesStep{
    "Downloading TV series...", "get_series", 50, "get_series_categories", true, "tv series",
    ContentType::series, &parseSeries, &Playlist::seriesCount,
    [](Playlist &p) -> ContentPreferences & { return p.preferences.s; }};

template <class T>
QCoro::Task<void> storeItemsQuietly(CatalogStore &store, std::vector<std::shared_ptr<T>> items, PlaylistPtr playlist)
{
    // Runs on while the next type downloads; nobody awaits it, so its failure is only logged.
    try {
        QCoro::Task<void> save = saveCatalogItemsOf<T>(store, items, playlist);
        items.clear();   // the save holds them now, and lets each go once stored
        co_await save;
    } catch (const std::exception &error) {
        qCWarning(lcCatalog) << "storing downloaded items failed:" << error.what();
    }
    items.clear();
    returnFreedMemory();
}

template <class T>
QCoro::Task<void> syncContent(CatalogStore &store, PlaylistPtr playlist, const ContentStep<T> &step, ProgressOverlay &overlay,
                              bool showProgress)
{
    overlay.show(step.progressText);
    RecordMap streamsRequest = {{"action", step.streamsAction}};
    std::optional<Account> target = playlist->account;
    ApiResponse streams = co_await callPlayerApi(std::move(streamsRequest), std::move(target), false,
                                                 step.streamsTimeout, AnswerLimits::catalogueDownload());
    if (streams.statusCode != 200)
        co_return;
    const Account account = playlist->account;
    // The answer's buffer moves to the reader unshared, so that it is parsed where it lies.
    QByteArray body = streams.body ? std::move(*streams.body).bytes() : QByteArray();
    streams.body.reset();
    auto parse = step.parse;
    auto parseWork = [parse, account, body = std::move(body)]() mutable { return parse(account, std::move(body)); };
    CatalogList<T> list = co_await runInBackground(std::move(parseWork));

    RecordMap categoriesRequest = {{"action", step.categoriesAction}};
    std::optional<Account> categoriesTarget = playlist->account;
    const ApiResponse categoriesAnswer = co_await callPlayerApi(std::move(categoriesRequest), std::move(categoriesTarget),
                                                                false, 50, AnswerLimits::catalogueDownload());
    if (categoriesAnswer.statusCode == 200) {
        const QByteArray categoriesBody = categoriesAnswer.body ? categoriesAnswer.body->bytes() : QByteArray();
        const bool continueWatching = step.continueWatchingEntry;
        const QString listId = account.list_id;
        const QString label = QString::fromLatin1(step.label);
        const CategoryCounts counts = countCategoryItems(list);
        auto buildWork = [=] { return buildCategoryList(continueWatching, categoriesBody, listId, counts, label); };
        CategoryList categories = co_await runInBackground(std::move(buildWork));

        applyContentPreferences(list.items, step.preferences(*playlist), categories);
        SaveCategoriesArgs saveArgs{.categories = categories, .playlist = playlist, .type = step.type};
        co_await store.saveCategories(std::move(saveArgs));
        const qint64 count = catalogListLength(list);
        if (showProgress) {
            QCoro::Task<void> save = saveCatalogItemsOf<T>(store, list.items, playlist);
            list.items.clear();   // the save holds them now, and lets each go once stored
            co_await save;
        } else {
            storeItemsQuietly<T>(store, std::move(list.items), playlist);
        }
        (*playlist).*(step.count) = count;
    }
    playlist->account.lastUpdate = Clock::instance().now();
}

} // namespace

void applyContentPreferences(std::vector<ChannelPtr> &items, ContentPreferences &preferences, CategoryList &categories)
{
    applyPreferences(items, preferences, categories);
}

void applyContentPreferences(std::vector<MoviePtr> &items, ContentPreferences &preferences, CategoryList &categories)
{
    applyPreferences(items, preferences, categories);
}

void applyContentPreferences(std::vector<SeriesPtr> &items, ContentPreferences &preferences, CategoryList &categories)
{
    applyPreferences(items, preferences, categories);
}

bool isAccountUsable(const Account &account, qint64 nowSecs)
{
    if (account.status != AccountStatus::OK)
        return false;
    if (account.expiry && secondsSinceEpoch(*account.expiry) < nowSecs)
        return false;
    if (account.lastChecked && secondsSinceEpoch(*account.lastChecked) < nowSecs - kConfirmationWindowSecs)
        return false;
    return true;
}

QCoro::Task<bool> syncPlaylist(CatalogStore &store, PlaylistPtr playlist, SyncOptions options)
{
    ProgressOverlay overlay(options.showProgress);
    overlay.show("Downloading account info...");
    bool cacheShrunk = false;
    bool failed = false;
    try {
        if (!options.skipAccountInfo) {
            bool confirmed = false;
            try {
                confirmed = co_await refreshAccountInfo(playlist->account);
            } catch (const std::exception &error) {
                qCWarning(lcCatalog) << "account check answer unreadable:" << error.what();
            }
            if (!isAccountUsable(playlist->account, Clock::instance().nowSecs())) {
                playlist->channels.emplace();
                playlist->channelCategories.emplace();
                playlist->movies.emplace();
                playlist->movieCategories.emplace();
                playlist->series.emplace();
                playlist->seriesCategories.emplace();
                // The viewer's stored choices still belong to the playlist, and changes made
                // now must reach the stored copy.
                co_await syncPlaylistPreferences(store, playlist, false);
                co_return false;
            }
            SaveAccountArgs accountArgs{.playlist = playlist};
            co_await store.saveAccount(std::move(accountArgs));
            if (!confirmed) {
                // No answer from the service: keep working from the stored preferences, so
                // hidden categories stay hidden and this session's changes are kept.
                co_await syncPlaylistPreferences(store, playlist, false);
                co_return false;
            }
            co_await syncPlaylistPreferences(store, playlist);
        }

        // Each type's answer and records are gone when its step returns; the store's cache
        // stays small while they are written.
        co_await setStoreCacheSize(store, kWritingCacheKiB);
        cacheShrunk = true;
        if (options.channels) {
            co_await syncContent(store, playlist, kChannelStep, overlay, options.showProgress);
            returnFreedMemory();
        }
        if (options.movies) {
            co_await syncContent(store, playlist, kMovieStep, overlay, options.showProgress);
            returnFreedMemory();
        }
        if (options.series) {
            co_await syncContent(store, playlist, kSeriesStep, overlay, options.showProgress);
            returnFreedMemory();
        }

        SaveAccountArgs accountArgs{.playlist = playlist};
        co_await store.saveAccount(std::move(accountArgs));
    } catch (const std::exception &error) {
        qCWarning(lcCatalog).noquote() << "synchronisation of a playlist failed:" << redact(QString::fromUtf8(error.what()));
        failed = true;
    }
    if (cacheShrunk) {
        try {
            co_await setStoreCacheSize(store, kReadingCacheKiB);
        } catch (const std::exception &error) {
            qCWarning(lcCatalog) << "the store's cache could not be set back:" << error.what();
        }
    }
    overlay.hide();
    if (failed) {
        MessageOptions message;
        message.message = QString::fromLatin1(kReadFailureMessage);
        showMessage(message);
        co_return false;
    }
    co_return true;
}

} // namespace tarnovelle
