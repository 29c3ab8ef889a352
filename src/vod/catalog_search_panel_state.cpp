/*
 * Runs a panel's catalogue search: typed text passes through a debounce to runCatalogSearch(),
 * which queries one playlist after another, sorts the combined hits on a pool thread and hands
 * them to publish(). Key and tap handlers work on that list, and while the preview is shown the
 * highlighted item is passed to it, which looks up metadata and a category after a delay. Either
 * object can change or be destroyed while a coroutine is suspended, so the coroutines check a
 * QPointer, and where a newer request may have overtaken them also a generation or the highlighted
 * item, before using members again.
 */
#include "vod/catalog_search_panel_state.h"

#include "vod/logging.h"
#include "catalog/freed_memory.h"
#include "catalog/store_queries.h"
#include "core/run_in_background.h"
#include "vod/catalog_item_queries.h"
#include "vod/details_screen_state.h"
#include "vod/metadata_client.h"

#include <QPointer>
#include <QSignalBlocker>
#include <QThreadPool>

#include <algorithm>
#include <cstdint>

namespace tarnovelle {

namespace {

ContentType contentTypeOf(bool series)
{
    return series ? ContentType::series : ContentType::vods;
}

// Returns the first playlist whose list_id matches the item's, or null without a list or a match.
// On null the preview skips its category lookup and openSearchResultCategory() does nothing.
PlaylistPtr playlistOf(const std::vector<PlaylistPtr> *playlists, const CatalogItem &item)
{
    if (!playlists)
        return nullptr;
    for (const PlaylistPtr &p : *playlists)
        if (p && p->account.list_id == item.list_id)
            return p;
    return nullptr;
}

// A result list of this size or more is freed on a pool thread.
constexpr std::size_t kReleaseInBackgroundFrom = 2000;

// Frees a result list. A one-letter query of a large catalogue holds hundreds of thousands of
// records: destroying them would hold the interface thread for a while, and malloc would keep
// their pages (they were built on the store's threads), so a large list goes to a pool thread,
// which then hands the freed pages back to the system.
void releaseResults(std::vector<CatalogItemPtr> items)
{
    // A list of 1999 records is simply dropped with the parameter on the calling thread; from 2000
    // on the task below owns it.
    if (items.size() < kReleaseInBackgroundFrom)
        return;
    QThreadPool::globalInstance()->start([items = std::move(items)]() mutable {
        // Emptied by hand, because the captured list would otherwise still be allocated when
        // returnFreedMemory() runs.
        items.clear();
        items.shrink_to_fit();
        returnFreedMemory();
    });
}

// The results by lower-cased name, compared character by character; equal names keep the
// order in which the playlists gave them. Each name is lower-cased once, not per comparison,
// and its first eight characters ride along in the key, so that most comparisons need not
// leave the array. Runs on a pool thread: touches nothing but the given records' names.
std::vector<CatalogItemPtr> sortedByLoweredName(std::vector<CatalogItemPtr> items)
{
    struct Key {
        std::uint64_t head[2];
        QString lowered;
        std::size_t found;
    };
    static constexpr qsizetype headSize = 8;
    std::vector<Key> keys;
    keys.reserve(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        Key key{{0, 0}, items[i]->name.toLower(), i};
        const QChar *units = key.lowered.constData();
        const qsizetype size = key.lowered.size();
        // Four UTF-16 units go into each 64-bit word, the earliest in the highest bits, so
        // comparing the words as integers orders them like the characters. Missing units count as
        // 0: "ab" gives 0x0061006200000000, which sorts before "abc" with 0x0061006200630000.
        for (qsizetype c = 0; c < headSize; ++c)
            key.head[c / 4] = (key.head[c / 4] << 16) | (c < size ? units[c].unicode() : 0);
        keys.push_back(std::move(key));
    }
    std::sort(keys.begin(), keys.end(), [](const Key &a, const Key &b) {
        for (int h = 0; h < 2; ++h) {
            if (a.head[h] != b.head[h])
                return a.head[h] < b.head[h];
        }
        // Reached only when both heads are equal, so the full strings have to decide.
        if (const int byName = QtPrivate::compareStrings(a.lowered, b.lowered, Qt::CaseSensitive))
            return byName < 0;
        // std::sort is not stable; the position in the input as the last criterion keeps equal
        // names in the order they were found.
        return a.found < b.found;
    });
    std::vector<CatalogItemPtr> sorted;
    sorted.reserve(items.size());
    for (const Key &key : keys)
        sorted.push_back(std::move(items[key.found]));
    // The keys hold a string per record, so they are freed before returnFreedMemory() is asked to
    // hand pages back.
    keys.clear();
    keys.shrink_to_fit();
    returnFreedMemory();
    return sorted;
}

} // namespace

SearchPreviewState::SearchPreviewState(CatalogStore &store, const std::vector<PlaylistPtr> *playlists, bool series,
                                       QObject *parent)
    : QObject(parent), m_store(store), m_playlists(playlists), m_series(series)
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(lookupDelayMs);
    connect(&m_timer, &QTimer::timeout, this, [this] { lookupSearchPreview(); });
    m_publisher.remember();
}

void SearchPreviewState::onSearchHighlightChanged(CatalogItemPtr item)
{
    // Highlighting the same item again keeps the answers already shown and does not restart the
    // delay.
    if (item && item == m_item)
        return;
    m_timer.stop();
    if (!item) {
        m_item.reset();
        m_playlist.reset();
        m_metadata.reset();
        m_category.reset();
        m_publisher.publish();
        return;
    }
    m_item = std::move(item);
    m_playlist = playlistOf(m_playlists, *m_item);
    // The previous item's answers are dropped and that state is published before the new lookup
    // starts, so they are not shown beside the new item.
    m_metadata.reset();
    m_category.reset();
    m_publisher.publish();
    // Each new item restarts the single-shot timer, so moving quickly through the results starts
    // no lookups; only an item that stays highlighted for lookupDelayMs gets one.
    m_timer.start();
}

void SearchPreviewState::clear()
{
    onSearchHighlightChanged(nullptr);
}

QCoro::Task<void> SearchPreviewState::lookupSearchPreview()
{
    QPointer<SearchPreviewState> self(this);
    // Copies held by the coroutine: the members may be replaced during the awaits, and current()
    // needs the item this lookup began with to compare against.
    const CatalogItemPtr item = m_item;
    const PlaylistPtr playlist = m_playlist;
    if (!item)
        co_return;
    // An answer for an item that is no longer highlighted is dropped.
    auto current = [&] { return self && self->m_item == item; };
    std::optional<TmdbSearchResult> metadata;
    try {
        std::optional<QString> language = playlist ? playlist->account.language : std::nullopt;
        auto searching = searchMetadata(std::move(language), item->name, m_series ? ContentType::series : ContentType::vods);
        metadata = co_await std::move(searching);
    } catch (const std::exception &e) {
        qCWarning(lcVod) << "the preview's metadata lookup failed:" << e.what();
    }
    if (!current())
        co_return;
    // Published before the category is known, so the metadata need not wait for the second lookup.
    // A failed search also gets here, with empty metadata, and the category is still tried.
    m_metadata = std::move(metadata);
    m_publisher.publish();
    if (!playlist)
        co_return;
    CategoryList categories;
    try {
        auto loading = loadCategoriesOfType(m_store, playlist, false, contentTypeOf(m_series));
        categories = co_await std::move(loading);
    } catch (const std::exception &e) {
        qCWarning(lcVod) << "the preview's category lookup failed:" << e.what();
    }
    if (!current())
        co_return;
    const auto found = std::find_if(categories.begin(), categories.end(),
                                    [&](const CategoryPtr &c) { return c && c->category_id == item->category_id; });
    m_category = found != categories.end() ? *found : nullptr;
    m_publisher.publish();
}

QString SearchPreviewState::poster() const
{
    if (!m_item)
        return {};
    // The item's own icon wins. The metadata's poster is used only when the icon is missing or
    // empty, and so can appear only once the lookup has answered.
    if (m_item->stream_icon && !m_item->stream_icon->isEmpty())
        return *m_item->stream_icon;
    return m_metadata ? m_metadata->poster.value_or(QString()) : QString();
}

double SearchPreviewState::rating() const
{
    if (!m_item)
        return 0;
    return detailsRating(m_item->rating, m_metadata ? m_metadata->voteAverage : std::nullopt);
}

QString SearchPreviewState::ratingText() const
{
    const double value = rating();
    // A rating of 0 or less gives an empty text. The namespace is spelled out because this member
    // hides the free function of the same name.
    return value > 0 ? tarnovelle::ratingText(value) : QString();
}

QString SearchPreviewState::infoLine() const
{
    if (!m_metadata)
        return {};
    QString line = m_metadata->releaseDate.value_or(QString());
    const QString genres = m_metadata->genres.value_or(QString());
    // The bullet is added only between two non-empty parts: "2020-05-01" and "Drama" give
    // "2020-05-01 • Drama", while genres without a date give just "Drama".
    if (!genres.isEmpty())
        line += (line.isEmpty() ? QString() : QStringLiteral(" \u2022 ")) + genres;
    return line;
}

CatalogSearchPanelState::CatalogSearchPanelState(CatalogStore &store, const std::vector<PlaylistPtr> *playlists,
                                                 bool series, QObject *parent)
    : QObject(parent),
      m_store(store),
      m_playlists(playlists),
      m_series(series),
      m_preview(store, playlists, series),
      m_search(debounceMs, [this](const QString &query) { runCatalogSearch(query); })
{
    m_publisher.remember();
}

CatalogSearchPanelState::~CatalogSearchPanelState()
{
    // The results go with the panel, their last holder the pool thread; the list's followers
    // are told nothing more.
    const QSignalBlocker quiet(&m_published);
    m_published.setItems({});
    releaseResults(std::move(m_results));
}

void CatalogSearchPanelState::setActive(bool active)
{
    const bool opening = active && !m_active;
    m_active = active;
    // Closing and opening both reset the panel to no results and no highlight. A repeated
    // setActive(true) skips this, keeps the list and only refreshes the preview.
    if (!active || opening) {
        m_search.cancel();
        m_nothingFound = false;
        m_published.setItems({});
        releaseResults(std::move(m_results));
        m_results.clear();
        m_highlighted.reset();
        m_highlight = -1;
    }
    m_publisher.publish();
    if (opening)
        resetSearchSelection();
    else
        updatePreview();
}

void CatalogSearchPanelState::queryTextChanged(const QString &text)
{
    m_search.schedule(text);
}

QCoro::Task<void> CatalogSearchPanelState::runCatalogSearch(std::optional<QString> query)
{
    QPointer<CatalogSearchPanelState> self(this);
    // Taken before the first suspension and even for an empty query, so that clearing the text
    // also makes a search still running stale.
    const quint64 generation = m_search.begin();
    auto stale = [&] { return !self || !m_search.isNewest(generation); };
    std::vector<CatalogItemPtr> found;
    // With empty text or a closed panel no playlist is asked, yet publish() still runs: it empties
    // the list without setting m_nothingFound.
    const bool searched = query && !query->isEmpty() && m_active;
    if (searched) {
        const QString lowered = query->toLower();
        // The loop suspends between playlists, so it walks its own copy; a change to the shared
        // vector meanwhile would invalidate the iterators.
        const std::vector<PlaylistPtr> playlists = m_playlists ? *m_playlists : std::vector<PlaylistPtr>();
        for (const PlaylistPtr &playlist : playlists) {
            if (!playlist)
                continue;
            try {
                PlaylistQuery search;
                search.search = lowered;
                auto searching = queryCatalogItems(m_store, playlist, m_series, std::move(search));
                std::vector<CatalogItemPtr> items = co_await std::move(searching);
                if (stale()) {
                    releaseResults(std::move(items));
                    releaseResults(std::move(found));
                    co_return;
                }
                if (found.empty())
                    found = std::move(items);
                else
                    found.insert(found.end(), std::make_move_iterator(items.begin()), std::make_move_iterator(items.end()));
            } catch (const std::exception &e) {
                // A playlist that fails adds no hits and the loop goes on with the next one,
                // unless this search has become stale.
                qCWarning(lcVod) << "searching a playlist failed:" << e.what();
                if (stale()) {
                    releaseResults(std::move(found));
                    co_return;
                }
            }
        }
        // Named local: GCC 12 mishandles lambdas written inside the co_await expression.
        auto sort = [items = std::move(found)]() mutable { return sortedByLoweredName(std::move(items)); };
        auto sorting = runInBackground(std::move(sort));
        found = co_await std::move(sorting);
    }
    if (stale()) {
        releaseResults(std::move(found));
        co_return;
    }
    publish(std::move(found), searched);
}

void CatalogSearchPanelState::publish(std::vector<CatalogItemPtr> results, bool searched)
{
    // After the swap, results holds the old list. It is released only once m_published has been
    // given the new one, so that the large-list cleanup can happen on the pool thread.
    std::swap(m_results, results);
    m_nothingFound = searched && m_results.empty();
    m_published.setItems(m_results);
    releaseResults(std::move(results));
    m_publisher.publish();
    updatePreview();
    // With this as its context object, the delayed scroll is dropped if the panel is destroyed
    // first.
    if (!m_results.empty())
        QTimer::singleShot(firstRowJumpMs, this, [this] { Q_EMIT scrollRequested(0, 0, 0.0); });
}

void CatalogSearchPanelState::setSelected(int position)
{
    if (position == m_selected)
        return;
    m_selected = position;
    m_publisher.publish();
    updatePreview();
}

void CatalogSearchPanelState::updatePreview()
{
    if (previewShown())
        m_preview.onSearchHighlightChanged(m_highlighted);
    else
        m_preview.clear();
}

void CatalogSearchPanelState::resetSearchSelection()
{
    refocusSearchField(this, [this](int position) { setSelected(position); });
}

// The position must be a valid index into m_results; keyDown() and keyUp() check that before
// calling. m_highlighted is set before setSelected(), because that call may already update the
// preview from it.
void CatalogSearchPanelState::highlight(int position, int step)
{
    m_highlight = position;
    m_highlighted = m_results[std::size_t(position)];
    m_publisher.publish();
    setSelected(position);
    // Needed when the position did not change, since setSelected() then returns early although a
    // new search may have put another item there.
    updatePreview();
    Q_EMIT scrollRequested(position, scrollDurationMs(step), m_results.size() < 7 ? 0.0 : 0.4);
}

QCoro::Task<bool> CatalogSearchPanelState::keyDown(int step)
{
    if (m_results.empty()) {
        resetSearchSelection();
        co_return true;
    }
    // Any negative selection counts as -1, so the first press down goes to row 0. With 5 results
    // and row 4 selected, next is 5 and the selection stays put.
    const int next = std::max(m_selected, -1) + 1;
    if (next < int(m_results.size()))
        highlight(next, step);
    co_return true;
}

QCoro::Task<bool> CatalogSearchPanelState::keyUp(int step)
{
    // Up from the first row returns to the search field. For later rows the target is checked
    // against the list size, because publish() can shorten the list without changing m_selected.
    if (m_selected == 0)
        resetSearchSelection();
    else if (m_selected > 0 && m_selected - 1 < int(m_results.size()))
        highlight(m_selected - 1, step);
    co_return true;
}

QCoro::Task<bool> CatalogSearchPanelState::keySelect()
{
    if (m_selected < 0) {
        resetSearchSelection();
        co_return true;
    }
    if (m_selected < int(m_results.size())) {
        auto opening = openSearchResultCategory(m_results[std::size_t(m_selected)]);
        co_await std::move(opening);
    }
    co_return true;
}

void CatalogSearchPanelState::submitQuery()
{
    // Submitting acts as one press of down: from the field it goes to the first result, and with
    // no results it resets the selection.
    keyDown(1);
}

void CatalogSearchPanelState::activateQueryField()
{
    activateSearchField(this, activationMs, [this](int position) { setSelected(position); });
}

void CatalogSearchPanelState::tapResult(int position)
{
    if (position >= 0 && position < int(m_results.size()))
        openSearchResultCategory(m_results[std::size_t(position)]);
}

void CatalogSearchPanelState::tapBack()
{
    Q_EMIT closeRequested();
}

QCoro::Task<void> CatalogSearchPanelState::openSearchResultCategory(CatalogItemPtr item)
{
    if (!item)
        co_return;
    QPointer<CatalogSearchPanelState> self(this);
    PlaylistPtr playlist = playlistOf(m_playlists, *item);
    if (!playlist)
        co_return;
    try {
        auto loading = loadCategoriesOfType(m_store, playlist, false, contentTypeOf(m_series));
        // The loaded categories are not used here; the await only makes resultChosen wait until
        // the load has ended. A failure is logged and the result is still opened.
        co_await std::move(loading);
    } catch (const std::exception &e) {
        qCWarning(lcVod) << "loading the result's categories failed:" << e.what();
    }
    if (self)
        Q_EMIT resultChosen(std::move(playlist), std::move(item));
}

} // namespace tarnovelle
