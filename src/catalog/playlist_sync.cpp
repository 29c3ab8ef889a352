#include "catalog/playlist_sync.h"

#include "catalog/api_client.h"
#include "catalog/catalog_database.h"
#include "catalog/catalog_parser.h"
#include "catalog/catalog_store_interface.h"
#include "catalog/freed_memory.h"
#include "catalog/json_text.h"
#include "catalog/logging.h"
#include "catalog/playlist_preference_ops.h"
#include "catalog/preferences_store.h"
#include "catalog/sign_in.h"
#include "catalog/store_cache.h"
#include "core/app_hooks.h"
#include "core/clock.h"
#include "core/run_in_background.h"


#include <algorithm>
#include <type_traits>
#include <unordered_map>

namespace tarnovelle {

namespace {

constexpr qint64 kConfirmationWindowSecs = 3 * 24 * 3600;
const char *const kReadFailureMessage = "Unknown error. Try later. #2";

// What a run could not do, told to the viewer once it ends: a line per list that did not come
// or could not be read or stored, and whether the catalogue holds part of this run's lists.
// The panel's own messages were shown as they came, each box replacing the one before; the
// report keeps every one of them (their titles and texts first) rather than replace them, and
// names the lists they cost all the same.
struct SyncReport {
    struct PanelMessage {
        std::optional<QString> title;
        std::optional<QString> text;
        bool operator==(const PanelMessage &) const = default;
    };

    QStringList problems;
    bool stored = false;   // some of this run's lists went into the store
    std::vector<PanelMessage> panelMessages;
    int panelRefusals = 0;   // the lines of `problems` whose list the panel refused with a message

    // A list's request that did not answer 200.
    void listMissing(const QString &line, const ApiResponse &response)
    {
        problems << line;
        if (!response.messageShown)
            return;
        ++panelRefusals;
        PanelMessage message{response.shownTitle, response.shownText};
        if (std::find(panelMessages.begin(), panelMessages.end(), message) == panelMessages.end())
            panelMessages.push_back(std::move(message));
    }

    bool panelMessageShown() const { return !panelMessages.empty(); }

    // Nothing to tell beyond what the one panel message on screen already says: a run that
    // stored nothing and failed only where the panel said why.
    bool empty() const
    {
        return problems.size() == panelRefusals && panelMessages.size() <= 1 && !(panelMessageShown() && stored);
    }

    MessageOptions message() const
    {
        MessageOptions options;
        QStringList paragraphs;
        for (const PanelMessage &shown : panelMessages) {
            const bool first = &shown == &panelMessages.front();
            if (first)
                options.title = shown.title;
            QStringList lines;
            // A later message's title is kept in its paragraph, unless it repeats the box's.
            if (!first && shown.title && !shown.title->isEmpty() && shown.title != options.title)
                lines << *shown.title;
            if (shown.text && !shown.text->isEmpty())
                lines << *shown.text;
            if (!lines.isEmpty())
                paragraphs << lines.join(QLatin1Char('\n'));
        }
        if (!problems.isEmpty())
            paragraphs << problems.join(QLatin1Char('\n'));
        paragraphs << (stored ? QStringLiteral("The catalogue is incomplete. Try later.") : QStringLiteral("Try later."));
        options.message = paragraphs.join(QStringLiteral("\n\n"));
        return options;
    }
};

// A list's request that did not answer 200.
QString missingListText(const char *what, const ApiResponse &response)
{
    if (response.tooLarge)
        return QStringLiteral("The panel's list of %1 was too large.").arg(QLatin1String(what));
    if (response.statusCode == 0)
        return QStringLiteral("The list of %1 did not come from the panel.").arg(QLatin1String(what));
    return QStringLiteral("The panel did not give the list of %1 (status %2).")
        .arg(QLatin1String(what))
        .arg(response.statusCode);
}

// A failure while a list was read or stored (or the account saved): the store's own, the
// preferences file's, else the panel's answer that could not be read.
QString failureText(const std::exception &error, const char *what)
{
    if (const auto *database = dynamic_cast<const DatabaseError *>(&error)) {
        if (database->diskFull())
            return QStringLiteral("The disk is full: the %1 could not be stored.").arg(QLatin1String(what));
        return QStringLiteral("The %1 could not be stored (%2).")
            .arg(QLatin1String(what), redact(QString::fromUtf8(error.what())));
    }
    if (dynamic_cast<const PreferencesError *>(&error))
        return QStringLiteral("The preferences file cannot be written: the disk may be full.");
    return QStringLiteral("The panel's list of %1 could not be read.").arg(QLatin1String(what));
}

void showSyncProblems(const SyncReport &report)
{
    showMessage(report.message());
}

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
std::vector<qint64> idsOf(const std::vector<std::shared_ptr<T>> &items)
{
    std::vector<qint64> ids;
    ids.reserve(items.size());
    for (const auto &item : items)
        ids.push_back(item->stream_id);
    return ids;
}

std::unordered_map<qint64, std::size_t> firstIndexById(const std::vector<qint64> &ids)
{
    std::unordered_map<qint64, std::size_t> index;
    index.reserve(ids.size());
    for (std::size_t i = 0; i < ids.size(); ++i)
        index.try_emplace(ids[i], i);
    return index;
}

CategoryPtr pseudoCategory(CategoryList &categories, qint64 id)
{
    for (const CategoryPtr &category : categories)
        if (category->category_id == id)
            return category;
    return nullptr;
}

// The watch progress one record of a download takes from the viewer's preferences.
struct Progress {
    double fraction = 0;
    qint64 episode = 0;   // series only, with season
    qint64 season = 0;
};

// What one record of a download takes from the viewer's preferences.
struct PreferenceMark {
    bool favourite = false;
    std::optional<Progress> progress;
};

// The records of a download that the preferences mark, by their place in it.
using PreferenceMarks = std::unordered_map<std::size_t, PreferenceMark>;

// The progress of one watch-progress entry, when it can be applied to a record of the kind.
std::optional<Progress> legacyProgress(std::type_identity<Channel>, RecordMap &)
{
    return std::nullopt;   // live channels keep no progress
}

std::optional<Progress> legacyProgress(std::type_identity<Movie>, RecordMap &value)
{
    if (!value.is_string())
        return std::nullopt;
    const std::optional<double> number = numberInText(value.get_ref<const std::string &>());
    if (!number)
        return std::nullopt;
    return Progress{*number};
}

std::optional<Progress> legacyProgress(std::type_identity<Series>, RecordMap &value)
{
    if (!value.is_object())
        return std::nullopt;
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
        return std::nullopt;
    return Progress{w->get<double>(), e.get<qint64>(), s.get<qint64>()};
}

void applyProgress(Channel &, const Progress &) {}
void applyProgress(Movie &movie, const Progress &progress) { movie.continueToWatch = progress.fraction; }
void applyProgress(Series &series, const Progress &progress)
{
    resetSeriesProgress(series, progress.episode, progress.season, progress.fraction);
}

template <class T>
void applyMark(T &item, const PreferenceMark &mark)
{
    if (mark.favourite)
        item.favorite = true;
    if (mark.progress)
        applyProgress(item, *mark.progress);
}

// Marks hidden categories, sets the pseudo-categories' counters and says which records of a
// download (by their ids in order; the first of an id) are favourites or watched.
template <class T>
PreferenceMarks markPreferences(const std::vector<qint64> &ids, ContentPreferences &preferences,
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

    PreferenceMarks marks;
    const auto index = firstIndexById(ids);
    const CategoryPtr favourites = pseudoCategory(categories, kFavouritesCategoryId);
    if (favourites)
        favourites->counter = 0;
    for (qint64 id : preferences.fs) {
        const auto found = index.find(id);
        if (found == index.end())
            continue;
        marks[found->second].favourite = true;
        if (favourites)
            ++favourites->counter;
    }

    const CategoryPtr continueWatching = pseudoCategory(categories, kContinueWatchingCategoryId);
    if (continueWatching)
        continueWatching->counter = 0;
    for (auto &[streamId, value] : preferences.cw) {
        const auto found = index.find(streamId);
        if (found == index.end())
            continue;
        std::optional<Progress> progress = legacyProgress(std::type_identity<T>(), value);
        if (!progress)
            continue;
        marks[found->second].progress = progress;
        if (continueWatching)
            ++continueWatching->counter;
    }

    if (const CategoryPtr all = pseudoCategory(categories, kAllCategoryId))
        all->counter = qint64(ids.size());
    return marks;
}

template <class T>
void applyPreferences(std::vector<std::shared_ptr<T>> &items, ContentPreferences &preferences,
                      CategoryList &categories)
{
    const PreferenceMarks marks = markPreferences<T>(idsOf(items), preferences, categories);
    for (const auto &[place, mark] : marks)
        applyMark(*items[place], mark);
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
    const char *listName;         // the list's name in what the viewer is told
    const char *categoriesName;
    qint64 Playlist::*count;
    ContentPreferences &(*preferences)(Playlist &);
};

const ContentStep<Channel> kChannelStep{
    "Downloading channels...", "get_live_streams", 10, "get_live_categories", false, "channels",
    ContentType::channels, "live channels", "live channel categories", &Playlist::channelCount,
    [](Playlist &p) -> ContentPreferences & { return p.preferences.c; }};
const ContentStep<Movie> kMovieStep{
    "Downloading movies...", "get_vod_streams", 50, "get_vod_categories", true, "movies",
    ContentType::vods, "movies", "movie categories", &Playlist::movieCount,
    [](Playlist &p) -> ContentPreferences & { return p.preferences.m; }};
const ContentStep<Series> kSeriesStep{
    "Downloading TV series...", "get_series", 50, "get_series_categories", true, "tv series",
    ContentType::series, "TV series", "TV series categories", &Playlist::seriesCount,
    [](Playlist &p) -> ContentPreferences & { return p.preferences.s; }};

QCoro::Task<void> storeItemsQuietly(CatalogStore &store, SaveCatalogItemsArgs args, const char *what)
{
    // Runs on while the next type downloads; nobody awaits it, so it says itself what failed.
    try {
        co_await store.saveCatalogItems(std::move(args));
    } catch (const std::exception &error) {
        qCWarning(lcCatalog) << "storing downloaded items failed:" << error.what();
        SyncReport report;
        report.problems << failureText(error, what);
        report.stored = true;
        showSyncProblems(report);
        returnFreedMemory();
        co_return;
    }
    returnFreedMemory();
    try {
        co_await store.checkpoint();
    } catch (const std::exception &error) {
        // The rows are stored all the same, in the log; the next checkpoint takes them.
        qCWarning(lcCatalog) << "the catalogue could not be written into the database file:" << error.what();
    }
}

template <class T>
QCoro::Task<void> downloadContent(CatalogStore &store, PlaylistPtr playlist, const ContentStep<T> &step,
                                  ProgressOverlay &overlay, bool showProgress, SyncReport &report)
{
    overlay.show(step.progressText);
    RecordMap streamsRequest = {{"action", step.streamsAction}};
    std::optional<Account> target = playlist->account;
    // A sync the viewer watches (a new playlist, a refresh from the settings) is the viewer's.
    const RequestOwner kind(nullptr, showProgress ? RequestKind::Viewer : RequestKind::Background);
    ApiResponse streams = co_await callPlayerApi(std::move(streamsRequest), std::move(target), false,
                                                 step.streamsTimeout, AnswerLimits::catalogueDownloadInFile(), kind);
    if (streams.statusCode != 200) {
        report.listMissing(missingListText(step.listName, streams), streams);
        co_return;
    }
    const Account account = playlist->account;
    // The answer, in its file or its buffer (which moves to the reader unshared), is read where
    // it lies. It is read whole first, so that a fault anywhere in it refuses it before
    // anything is stored; its records are read again, a run at a time, while they are stored.
    std::shared_ptr<CatalogAnswer> answer;
    if (streams.body && streams.body->file()) {
        answer = std::make_shared<CatalogAnswer>(step.type, account.list_id, streams.body->file());
    } else {
        QByteArray body = streams.body ? std::move(*streams.body).bytes() : QByteArray();
        answer = std::make_shared<CatalogAnswer>(step.type, account.list_id, std::move(body));
    }
    streams.body.reset();
    auto checkWork = [answer] {
        answer->check();
        returnFreedMemory();   // what receiving and checking the answer let go
    };
    co_await runInBackground(std::move(checkWork));

    RecordMap categoriesRequest = {{"action", step.categoriesAction}};
    std::optional<Account> categoriesTarget = playlist->account;
    const ApiResponse categoriesAnswer = co_await callPlayerApi(std::move(categoriesRequest), std::move(categoriesTarget),
                                                                false, 50, AnswerLimits::catalogueDownload(), kind);
    if (categoriesAnswer.statusCode == 200) {
        const QByteArray categoriesBody = categoriesAnswer.body ? categoriesAnswer.body->bytes() : QByteArray();
        const bool continueWatching = step.continueWatchingEntry;
        const QString listId = account.list_id;
        const QString label = QString::fromLatin1(step.label);
        const CategoryCounts counts = answer->counts();
        auto buildWork = [=] { return buildCategoryList(continueWatching, categoriesBody, listId, counts, label); };
        CategoryList categories = co_await runInBackground(std::move(buildWork));

        auto marks = std::make_shared<const PreferenceMarks>(
            markPreferences<T>(answer->ids(), step.preferences(*playlist), categories));
        SaveCategoriesArgs saveArgs{.categories = categories, .playlist = playlist, .type = step.type};
        report.stored = true;
        co_await store.saveCategories(std::move(saveArgs));
        const qint64 count = qint64(answer->ids().size());
        auto nextItems = [answer, marks] {
            std::vector<CatalogItemPtr> records = answer->nextRecords();
            for (const CatalogItemPtr &record : records) {
                const auto found = marks->find(std::size_t(record->position));
                if (found != marks->end())
                    applyMark(static_cast<T &>(*record), found->second);
            }
            return records;
        };
        SaveCatalogItemsArgs itemArgs{
            .type = step.type, .playlist = playlist, .ids = answer->ids(), .nextItems = std::move(nextItems)};
        if (showProgress)
            co_await store.saveCatalogItems(std::move(itemArgs));
        else
            storeItemsQuietly(store, std::move(itemArgs), step.listName);
        (*playlist).*(step.count) = count;
    } else {
        report.listMissing(missingListText(step.categoriesName, categoriesAnswer)
                               + QStringLiteral(" The %1 were not stored.").arg(QLatin1String(step.listName)),
                           categoriesAnswer);
    }
    playlist->account.lastUpdate = Clock::instance().now();
}

template <class T>
QCoro::Task<void> syncContent(CatalogStore &store, PlaylistPtr playlist, const ContentStep<T> &step, ProgressOverlay &overlay,
                              bool showProgress, SyncReport &report)
{
    try {
        co_await downloadContent(store, playlist, step, overlay, showProgress, report);
    } catch (const std::exception &error) {
        // The run ends here; what the earlier types stored stays.
        report.problems << failureText(error, step.listName);
        throw;
    }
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
    SyncReport report;
    try {
        if (!options.skipAccountInfo) {
            bool confirmed = false;
            try {
                confirmed = co_await refreshAccountInfo(
                    playlist->account, options.showProgress ? RequestKind::Viewer : RequestKind::Background);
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
        co_await store.setCacheSize(kWritingCacheKiB);
        cacheShrunk = true;
        if (options.channels) {
            co_await syncContent(store, playlist, kChannelStep, overlay, options.showProgress, report);
            returnFreedMemory();
        }
        if (options.movies) {
            co_await syncContent(store, playlist, kMovieStep, overlay, options.showProgress, report);
            returnFreedMemory();
        }
        if (options.series) {
            co_await syncContent(store, playlist, kSeriesStep, overlay, options.showProgress, report);
            returnFreedMemory();
        }

        SaveAccountArgs accountArgs{.playlist = playlist};
        co_await store.saveAccount(std::move(accountArgs));
    } catch (const std::exception &error) {
        qCWarning(lcCatalog).noquote() << "synchronisation of a playlist failed:" << redact(QString::fromUtf8(error.what()));
        failed = true;
        // A failure outside the lists' own steps (the account's save) says what it can.
        if (report.problems.isEmpty() && (dynamic_cast<const DatabaseError *>(&error)
                                          || dynamic_cast<const PreferencesError *>(&error)))
            report.problems << failureText(error, "account");
    }
    if (report.stored && options.showProgress) {
        // The lists are stored: they go from the write-ahead log into the database file now,
        // not at some later start. (Stored in the background, each list does so as it ends.)
        try {
            co_await store.checkpoint();
        } catch (const std::exception &error) {
            qCWarning(lcCatalog) << "the catalogue could not be written into the database file:" << error.what();
        }
    }
    if (cacheShrunk) {
        try {
            co_await store.setCacheSize(kReadingCacheKiB);
        } catch (const std::exception &error) {
            qCWarning(lcCatalog) << "the store's cache could not be set back:" << error.what();
        }
    }
    overlay.hide();
    if (failed && report.empty() && !report.panelMessageShown()) {
        MessageOptions message;
        message.message = QString::fromLatin1(kReadFailureMessage);
        showMessage(message);
        co_return false;
    }
    if (!report.empty())
        showSyncProblems(report);
    co_return !failed;
}

} // namespace tarnovelle
