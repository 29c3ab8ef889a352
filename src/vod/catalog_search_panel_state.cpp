#include "vod/catalog_search_panel_state.h"

#include "vod/logging.h"
#include "catalog/store_queries.h"
#include "vod/catalog_item_queries.h"
#include "vod/details_screen_state.h"
#include "vod/metadata_client.h"

#include <QPointer>

#include <algorithm>

namespace tarnovelle {

namespace {

ContentType contentTypeOf(bool series)
{
    return series ? ContentType::series : ContentType::vods;
}

PlaylistPtr playlistOf(const std::vector<PlaylistPtr> *playlists, const CatalogItem &item)
{
    if (!playlists)
        return nullptr;
    for (const PlaylistPtr &p : *playlists)
        if (p && p->account.list_id == item.list_id)
            return p;
    return nullptr;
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
    m_metadata.reset();
    m_category.reset();
    m_publisher.publish();
    m_timer.start();
}

void SearchPreviewState::clear()
{
    onSearchHighlightChanged(nullptr);
}

QCoro::Task<void> SearchPreviewState::lookupSearchPreview()
{
    QPointer<SearchPreviewState> self(this);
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
    return value > 0 ? tarnovelle::ratingText(value) : QString();
}

QString SearchPreviewState::infoLine() const
{
    if (!m_metadata)
        return {};
    QString line = m_metadata->releaseDate.value_or(QString());
    const QString genres = m_metadata->genres.value_or(QString());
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

CatalogSearchPanelState::~CatalogSearchPanelState() = default;

void CatalogSearchPanelState::setActive(bool active)
{
    const bool opening = active && !m_active;
    m_active = active;
    if (!active || opening) {
        m_search.cancel();
        m_results.clear();
        m_nothingFound = false;
        m_published.setItems({});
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
    const quint64 generation = m_search.begin();
    std::vector<CatalogItemPtr> found;
    const bool searched = query && !query->isEmpty() && m_active;
    if (searched) {
        const QString lowered = query->toLower();
        const std::vector<PlaylistPtr> playlists = m_playlists ? *m_playlists : std::vector<PlaylistPtr>();
        for (const PlaylistPtr &playlist : playlists) {
            if (!playlist)
                continue;
            try {
                PlaylistQuery search;
                search.search = lowered;
                auto searching = queryCatalogItems(m_store, playlist, m_series, std::move(search));
                std::vector<CatalogItemPtr> items = co_await std::move(searching);
                if (!self || !m_search.isNewest(generation))
                    co_return;
                found.insert(found.end(), items.begin(), items.end());
            } catch (const std::exception &e) {
                qCWarning(lcVod) << "searching a playlist failed:" << e.what();
                if (!self || !m_search.isNewest(generation))
                    co_return;
            }
        }
        std::sort(found.begin(), found.end(), [](const CatalogItemPtr &a, const CatalogItemPtr &b) {
            return a->name.toLower() < b->name.toLower();
        });
    }
    if (!self || !m_search.isNewest(generation))
        co_return;
    publish(std::move(found), searched);
}

void CatalogSearchPanelState::publish(std::vector<CatalogItemPtr> results, bool searched)
{
    m_results = std::move(results);
    m_nothingFound = searched && m_results.empty();
    m_published.setItems(m_results);
    m_publisher.publish();
    updatePreview();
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

void CatalogSearchPanelState::highlight(int position, int step)
{
    m_highlight = position;
    m_highlighted = m_results[std::size_t(position)];
    m_publisher.publish();
    setSelected(position);
    updatePreview();
    Q_EMIT scrollRequested(position, scrollDurationMs(step), m_results.size() < 7 ? 0.0 : 0.4);
}

QCoro::Task<bool> CatalogSearchPanelState::keyDown(int step)
{
    if (m_results.empty()) {
        resetSearchSelection();
        co_return true;
    }
    const int next = std::max(m_selected, -1) + 1;
    if (next < int(m_results.size()))
        highlight(next, step);
    co_return true;
}

QCoro::Task<bool> CatalogSearchPanelState::keyUp(int step)
{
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
        co_await std::move(loading);
    } catch (const std::exception &e) {
        qCWarning(lcVod) << "loading the result's categories failed:" << e.what();
    }
    if (self)
        Q_EMIT resultChosen(std::move(playlist), std::move(item));
}

} // namespace tarnovelle
