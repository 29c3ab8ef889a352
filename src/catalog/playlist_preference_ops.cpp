/*
 * Keeps a playlist's preferences in step between memory, the local preferences store, the panel
 * and the catalog database. syncPlaylistPreferences picks the newer of the local and remote
 * copies, installs the change handlers and writes the flags and progress to the database. Later
 * changes to favourites, hidden categories and progress alter memory first, then await the
 * section's onChanged handler, which leads to savePlaylistPreferences. The functions are
 * coroutines that take stores and preferences by reference, so these must outlive the returned
 * task.
 */
#include "catalog/playlist_preference_ops.h"

#include "catalog/api_client.h"
#include "catalog/catalog_store_interface.h"
#include "catalog/json_text.h"
#include "catalog/logging.h"
#include "catalog/preferences_store.h"
#include "core/clock.h"

#include <cmath>

namespace tarnovelle {

namespace {

std::optional<ContentType> typeOf(const ContentPreferences &preferences)
{
    return contentTypeFromWord(preferences.type);
}

void hookChanges(const PlaylistPtr &playlist)
{
    // The handlers are stored inside the playlist itself, so a shared pointer in them would keep
    // it alive for ever. Once the playlist is gone, a handler does nothing.
    std::weak_ptr<Playlist> weak = playlist;
    auto onChanged = [weak]() -> QCoro::Task<void> {
        if (PlaylistPtr p = weak.lock())
            co_await savePlaylistPreferences(p);
    };
    playlist->preferences.c.onChanged = onChanged;
    playlist->preferences.m.onChanged = onChanged;
    playlist->preferences.s.onChanged = onChanged;
}

// An unreadable copy is logged and then counts as absent, so the other copy can still be used.
std::optional<PlaylistPreferences> readCopy(const QString &text, const char *which)
{
    try {
        return playlistPreferencesFromText(text);
    } catch (const std::exception &error) {
        qCWarning(lcCatalog) << "unreadable" << which << "preferences copy:" << error.what();
        return std::nullopt;
    }
}

bool isWholeNumber(const RecordMap &value)
{
    return value.is_number_integer();
}

int countEntries(const ContentPreferences &preferences)
{
    return int(preferences.cw.size());
}

// Keeps the stream's continue-watching entry (none: drops it), counts the category again and
// tells the owner of the preferences that they changed.
QCoro::Task<void> keepProgressEntry(ContentPreferences &preferences, CategoryPtr continueWatching, qint64 streamId,
                                    std::optional<RecordMap> entry)
{
    // A copy, so the handler stays alive while its task is awaited, even if the section is
    // replaced meanwhile.
    const auto onChanged = preferences.onChanged;
    if (entry)
        preferences.cw.set(streamId, std::move(*entry));
    else
        preferences.cw.erase(streamId);
    // Counted after the entry has changed and before the save, so a screen need not wait for the
    // upload. The category may be null.
    if (continueWatching)
        continueWatching->counter = countEntries(preferences);
    if (onChanged)
        co_await onChanged();
}

// Arguments of the store updates, with the optional ones left out unless given.
UpdateFavoriteFlagArgs favouriteFlag(const QString &listId, ContentType type, bool flag,
                                    std::optional<qint64> streamId = std::nullopt)
{
    return {.listId = listId, .type = type, .flag = flag, .streamId = streamId};
}

UpdateCategoryHiddenArgs hiddenFlag(const QString &listId, ContentType type, bool flag,
                                    std::optional<qint64> categoryId = std::nullopt)
{
    return {.listId = listId, .type = type, .flag = flag, .categoryId = categoryId};
}

UpdateContinueWatchingArgs watchProgress(const QString &listId, ContentType type, double progress,
                                         std::optional<qint64> streamId = std::nullopt,
                                         std::optional<qint64> season = std::nullopt,
                                         std::optional<qint64> episode = std::nullopt)
{
    return {.listId = listId, .type = type, .progress = progress, .streamId = streamId, .season = season,
            .episode = episode};
}

// The store's favourite and hidden flags of one type as the preferences hold them: every flag
// cleared, then each listed one set.
QCoro::Task<void> storeFlags(CatalogStore &store, QString listId, ContentType type, std::vector<qint64> favourites,
                             std::vector<qint64> hidden)
{
    {
        // Without a stream id the update covers the whole type. It has to come before the loop, or
        // it would clear the flags the loop sets.
        auto args = favouriteFlag(listId, type, false);
        co_await store.updateFavoriteFlag(std::move(args));
    }
    for (qint64 id : favourites) {
        auto args = favouriteFlag(listId, type, true, id);
        co_await store.updateFavoriteFlag(std::move(args));
    }
    {
        auto args = hiddenFlag(listId, type, false);
        co_await store.updateCategoryHidden(std::move(args));
    }
    for (qint64 id : hidden) {
        auto args = hiddenFlag(listId, type, true, id);
        co_await store.updateCategoryHidden(std::move(args));
    }
}

} // namespace

// Gives the progress of a stored entry: 0.5 and "0.5" both read as 0.5, "abc" as 0, and a null or
// a flag as nothing.
std::optional<double> progressNumber(const RecordMap &value)
{
    if (const std::optional<double> number = numberOrNumericText(value))
        return number;
    // A text that holds no number counts as no progress at all.
    return value.is_string() ? std::optional(0.0) : std::nullopt;
}

std::optional<PlaylistPreferences> choosePreferencesCopy(std::optional<PlaylistPreferences> local,
                                                         std::optional<PlaylistPreferences> remote)
{
    // The later date d wins and a tie goes to the remote copy: remote 200 against local 150 gives
    // remote, 150 against 150 as well, 149 against 150 gives local.
    if (local && remote)
        return remote->d >= local->d ? std::move(remote) : std::move(local);
    if (remote)
        return remote;
    return local;
}

QCoro::Task<void> syncPlaylistPreferences(CatalogStore &store, PlaylistPtr playlist, bool includeRemote)
{
    // A copy taken before the first wait, so the key, the request and the ids set below all belong
    // to the same account.
    const Account account = playlist->account;
    std::optional<PlaylistPreferences> local;
    if (const std::optional<QString> text =
            PreferencesStore::instance().getString(playlistPreferencesKey(account.list_id)))
        local = readCopy(*text, "stored");

    std::optional<PlaylistPreferences> remote;
    // An unset flag counts as false, and the panel is then not asked.
    if (includeRemote && account.tarnovelle.value_or(false)) {
        RecordMap parameters = {{"action", "get_settings"}};
        std::optional<Account> target = account;
        const ApiResponse response = co_await callPlayerApi(std::move(parameters), std::move(target), false);
        // Any other status, or an answer without a body, leaves only the local copy to choose.
        if (response.statusCode == 200 && response.body)
            remote = readCopy(*response.body, "remote");
    }

    if (std::optional<PlaylistPreferences> taken = choosePreferencesCopy(std::move(local), std::move(remote))) {
        // Only the three sections are taken over; the date d of the chosen copy is not. With
        // neither copy readable, the playlist keeps the sections it has.
        PlaylistPreferences &own = playlist->preferences;
        own.c = std::move(taken->c);
        own.m = std::move(taken->m);
        own.s = std::move(taken->s);
    }

    PlaylistPreferences &own = playlist->preferences;
    // Must follow the moves above, which replace whole sections and with them any handlers set
    // earlier.
    hookChanges(playlist);
    // The chosen copy may name another list id or type. Both are overwritten, because the store
    // updates below take their target from these fields.
    own.c.list_id = own.m.list_id = own.s.list_id = account.list_id;
    own.c.type = QString::fromLatin1(tableWord(ContentType::channels));
    own.m.type = QString::fromLatin1(tableWord(ContentType::vods));
    own.s.type = QString::fromLatin1(tableWord(ContentType::series));

    co_await storeContentPreferences(store, own.c);
    co_await storeContentPreferences(store, own.m);
    co_await storeSeriesPreferences(store, own.s);
}

QCoro::Task<void> savePlaylistPreferences(PlaylistPtr playlist)
{
    PlaylistPreferences &preferences = playlist->preferences;
    // Stamped before the conversion to JSON, so the local copy and the upload carry the same date
    // for the next merge.
    preferences.d = Clock::instance().nowSecs();
    const RecordMap json = playlistPreferencesToJson(preferences);
    const Account account = playlist->account;
    // Written locally before the upload, so the change is kept whatever the panel answers.
    PreferencesStore::instance().setString(playlistPreferencesKey(account.list_id),
                                         QString::fromStdString(json.dump()));
    RecordMap parameters = {{"action", "save_settings"}, {"settings", json}};
    // A refused or failed upload leaves the local copy newer, so it wins the next merge.
    std::optional<Account> target = account;
    co_await callPlayerApi(std::move(parameters), std::move(target), false);
}

QCoro::Task<void> storeContentPreferences(CatalogStore &store, const ContentPreferences &preferences)
{
    // The type is kept as a word; one that names no content type means that nothing is written.
    const std::optional<ContentType> type = typeOf(preferences);
    if (!type)
        co_return;
    // Copies: the preferences may change while the writes are awaited.
    const QString listId = preferences.list_id;
    const std::vector<qint64> favourites = preferences.fs;
    const std::vector<qint64> hidden = preferences.hc;
    std::vector<std::pair<qint64, double>> progress;
    for (const auto &[streamId, value] : preferences.cw) {
        // A value that is neither text nor a number cannot come from this program; skip it.
        if (const std::optional<double> number = progressNumber(value))
            progress.emplace_back(streamId, *number);
    }

    {
        auto flagging = storeFlags(store, listId, *type, favourites, hidden);
        co_await std::move(flagging);
    }
    {
        // Sets the progress of the whole type to 0 first, so a stream that is no longer listed
        // does not keep its old value.
        auto args = watchProgress(listId, *type, 0);
        co_await store.updateContinueWatching(std::move(args));
    }
    for (const auto &[streamId, value] : progress)
        {
            auto args = watchProgress(listId, *type, value, streamId);
            co_await store.updateContinueWatching(std::move(args));
        }
}

// Does for series what storeContentPreferences does for the other types, with a season and an
// episode beside the fraction. It takes the preferences as non-const because it also rewrites
// fractions inside the entries.
QCoro::Task<void> storeSeriesPreferences(CatalogStore &store, SeriesPreferences &preferences)
{
    const QString listId = preferences.list_id;
    const std::vector<qint64> favourites = preferences.fs;
    const std::vector<qint64> hidden = preferences.hc;
    const ContentType type = ContentType::series;

    struct Write {
        qint64 streamId;
        double progress;
        std::optional<qint64> season;
        std::optional<qint64> episode;
    };
    // The writes are collected before the first wait, so a later change to the entries cannot
    // disturb the loop over them.
    std::vector<Write> writes;
    for (auto &[streamId, entry] : preferences.cw) {
        if (!entry.is_object())
            continue;
        const auto found = entry.find("w");
        if (found == entry.end())
            continue;   // no fraction at all: neither 0 nor a real number
        // A reference into the entry: what is assigned to w below stays in the preferences.
        RecordMap &w = *found;
        // The dereference is sound because progressNumber gives a number for every text, 0 if it
        // holds none.
        if (w.is_string())
            w = *progressNumber(w);   // the entry keeps the number from now on
        // A missing season or episode reads as null, which is no whole number.
        const RecordMap s = entry.value("s", RecordMap());
        const RecordMap e = entry.value("e", RecordMap());
        const bool wholeEpisode = isWholeNumber(s) && isWholeNumber(e);
        // A zero fraction becomes a tiny one, since 0 is what the reset below writes. Such an
        // entry is stored even without an episode, while any other fraction needs both whole
        // numbers. So {"w":"0.4","s":2,"e":5} gives 0.4 for season 2, episode 5; {"w":0} gives
        // 0.000001 with neither; {"w":0.4} is skipped.
        if (w.is_number() && w.get<double>() == 0) {
            w = 0.000001;
        } else if (!(wholeEpisode && w.is_number())) {
            continue;
        }
        Write write{streamId, w.get<double>(), std::nullopt, std::nullopt};
        if (isWholeNumber(s))
            write.season = s.get<qint64>();
        if (isWholeNumber(e))
            write.episode = e.get<qint64>();
        writes.push_back(write);
    }

    {
        auto flagging = storeFlags(store, listId, type, favourites, hidden);
        co_await std::move(flagging);
    }
    {
        // The reset for the whole type also sends series back to season 1, episode 1; the listed
        // ones get their own values afterwards.
        auto args = watchProgress(listId, type, 0, std::nullopt, 1, 1);
        co_await store.updateContinueWatching(std::move(args));
    }
    for (const Write &write : writes)
        {
            auto args = watchProgress(listId, type, write.progress, write.streamId, write.season, write.episode);
            co_await store.updateContinueWatching(std::move(args));
        }
}

// Changes memory, then saves the preferences, then updates the store. The previous flag and list
// are kept until the end, so that a refusal at either step can be undone.
QCoro::Task<void> setItemFavourite(CatalogStore &store, ContentPreferences &preferences, CategoryPtr favourites, bool flag,
                                   CatalogItemPtr item)
{
    const bool before = item->favorite;
    const std::vector<qint64> listedBefore = preferences.fs;
    const qint64 streamId = item->stream_id;
    // Sets the item, the list and the counter together, so that the change and its undoing cannot
    // treat them differently.
    const auto mark = [&](bool on, const std::vector<qint64> &listed) {
        item->favorite = on;
        preferences.fs = listed;
        if (favourites)
            favourites->counter = qint64(preferences.fs.size());
    };
    std::vector<qint64> listed = listedBefore;
    if (flag)
        listed.push_back(streamId);
    else
        std::erase(listed, streamId);
    mark(flag, listed);
    // These are copied before the first wait, so later steps still use the same list, type and
    // handler.
    const QString listId = preferences.list_id;
    const std::optional<ContentType> type = typeOf(preferences);
    const auto onChanged = preferences.onChanged;
    // A favourite is in the preferences file and in the database, or in neither: a change
    // that one of them refused is taken back from memory (and from the file), so that what
    // the screens draw is what is stored.
    try {
        if (onChanged)
            co_await onChanged();
    } catch (...) {
        mark(before, listedBefore);
        throw;
    }
    if (!type)
        co_return;
    // C++ allows no co_await inside a catch block, so the exception is kept here and the undoing,
    // which has to wait for a save, happens after it.
    std::exception_ptr failure;
    try {
        auto args = favouriteFlag(listId, *type, flag, streamId);
        co_await store.updateFavoriteFlag(std::move(args));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure)
        co_return;
    mark(before, listedBefore);
    // Saves the restored list over the one saved before. A failure here is only logged, so the
    // caller gets the store's error and not this one.
    try {
        if (onChanged)
            co_await onChanged();
    } catch (const std::exception &error) {
        qCWarning(lcCatalog) << "the favourite the store refused stays in the preferences file:" << error.what();
    }
    std::rethrow_exception(failure);
}

// Works on memory and the preferences only. The store's hidden flags are written by storeFlags
// when the preferences are synchronised.
QCoro::Task<void> setCategoryHidden(ContentPreferences &preferences, CategoryPtr category, bool flag)
{
    const bool before = category->hidden;
    const std::vector<qint64> hiddenBefore = preferences.hc;
    category->hidden = flag;
    if (flag)
        preferences.hc.push_back(category->category_id);
    else
        std::erase(preferences.hc, category->category_id);
    try {
        // The copy of the handler lives for the whole if statement, and so throughout the wait.
        if (const auto onChanged = preferences.onChanged)
            co_await onChanged();
    } catch (...) {
        // Not stored: the category stays as the file has it.
        category->hidden = before;
        preferences.hc = hiddenBefore;
        throw;
    }
}

QCoro::Task<void> recordWatchProgress(CatalogStore &store, ContentPreferences &preferences, CategoryPtr continueWatching,
                                      std::optional<double> fraction, CatalogItemPtr item)
{
    const qint64 streamId = item->stream_id;
    const QString listId = preferences.list_id;
    const std::optional<ContentType> type = typeOf(preferences);
    // No fraction means no progress at all: the item goes back to 0 and its entry is dropped.
    if (!fraction) {
        setWatchProgress(*item, 0);
        co_await keepProgressEntry(preferences, continueWatching, streamId, std::nullopt);
        co_return;
    }
    const double f = *fraction;
    setWatchProgress(*item, f);
    std::optional<RecordMap> entry;
    // Only a started and unfinished item keeps an entry. 0.5 is kept as text, while 0 and 0.95
    // leave `entry` empty, which makes keepProgressEntry drop the old one. The store is given the
    // fraction in either case.
    if (f > 0 && f <= 0.9)
        entry = progressText(f).toStdString();
    co_await keepProgressEntry(preferences, continueWatching, streamId, std::move(entry));
    if (type)
        {
            auto args = watchProgress(listId, *type, f, streamId);
            co_await store.updateContinueWatching(std::move(args));
        }
}

QCoro::Task<void> recordWatchProgress(CatalogStore &store, SeriesPreferences &preferences, CategoryPtr continueWatching,
                                      std::optional<RecordMap> progress, SeriesPtr series)
{
    const qint64 streamId = series->stream_id;
    const QString listId = preferences.list_id;
    if (!progress || !progress->is_object()) {
        // The episode comes before the season in this call, the reverse of watchProgress.
        resetSeriesProgress(*series, -1, -1, 0);
        co_await keepProgressEntry(preferences, continueWatching, streamId, std::nullopt);
        co_return;
    }
    const RecordMap w = progress->value("w", RecordMap());
    const RecordMap s = progress->value("s", RecordMap());
    const RecordMap e = progress->value("e", RecordMap());
    // An incomplete record changes nothing. Unlike the entries read in storeSeriesPreferences, the
    // fraction must be a number here, not a text.
    if (!w.is_number() || !isWholeNumber(s) || !isWholeNumber(e))
        co_return;
    double fraction = w.get<double>();
    // A series opened at its very start gets a tiny fraction in place of 0, so it passes the test
    // below as 0.000001 and keeps its entry.
    if (fraction == 0)
        fraction = 0.000001;
    const qint64 season = s.get<qint64>();
    const qint64 episode = e.get<qint64>();
    resetSeriesProgress(*series, episode, season, fraction);
    std::optional<RecordMap> entry;
    // A fraction of 0.4 in season 2, episode 5 is kept with s 2, e 5 and the fraction as text;
    // 0.95 counts as watched and drops the entry.
    if (fraction >= 0 && fraction <= 0.9)
        entry = RecordMap{{"s", season}, {"e", episode}, {"w", progressText(fraction).toStdString()}};
    co_await keepProgressEntry(preferences, continueWatching, streamId, std::move(entry));
    {
        // The values are read from the series after the save has been awaited, so the store gets
        // what the series holds at that moment.
        auto args = watchProgress(listId, ContentType::series, series->continueToWatch, streamId,
                                                       series->lastSeasonWatched, series->lastEpisodeWatched);
        co_await store.updateContinueWatching(std::move(args));
    }
}

} // namespace tarnovelle
