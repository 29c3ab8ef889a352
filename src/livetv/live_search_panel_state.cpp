/*
 * Text from the field waits out a pause in m_search, then the store is asked for matching channels
 * one playlist at a time, and the merged hits reach the model in one go. Each search takes a
 * generation number and gives up after a wait if a newer one has begun. The highlight is a single
 * index that the keys move: -1 is the field, 0 and up are rows. Choosing a hit finds its playlist
 * and category and hands all three to the owner through a signal.
 */
#include "livetv/live_search_panel_state.h"

#include "catalog/catalog_list.h"
#include "livetv/logging.h"

#include <QPointer>

#include <algorithm>

namespace tarnovelle {

LiveSearchPanelState::LiveSearchPanelState(CatalogStore &store, const LoadedPlaylists *playlists, QObject *parent)
    : QObject(parent),
      m_playlists(playlists),
      m_store(store),
      m_search(debounceMs, [this](const QString &text) { runLiveSearch(text); })
{
}

LiveSearchPanelState::~LiveSearchPanelState() = default;

QCoro::Task<bool> LiveSearchPanelState::refocus()
{
    QPointer<LiveSearchPanelState> self(this);
    // The highlight is read when the timer fires, so a row chosen in the meantime is the one
    // scrolled to.
    QTimer::singleShot(refocusScrollMs, this, [self] {
        if (self && self->m_highlighted >= 0)
            self->scrollToHighlightedResult(self->m_highlighted, 1);
    });
    co_return true;
}

void LiveSearchPanelState::setVisible(bool visible)
{
    const bool opening = visible && !m_visible;
    if (visible != m_visible) {
        m_visible = visible;
        Q_EMIT visibleChanged();
    }
    // Hiding and opening both land here, but showing a panel that is already visible does not, so
    // a repeated call keeps the hits on screen.
    if (!visible || opening) {
        // A search still running for the text typed before belongs to a list no longer shown.
        m_search.cancel();
        announce({});
    }
    if (opening)
        refocusSearchField();
}

void LiveSearchPanelState::scheduleLiveSearch(const QString &text)
{
    m_search.schedule(text);
}

QCoro::Task<void> LiveSearchPanelState::runLiveSearch(std::optional<QString> text)
{
    // The panel can be destroyed during a co_await, so after each one self is tested before any
    // member, m_search included, is touched.
    QPointer<LiveSearchPanelState> self(this);
    const quint64 generation = m_search.begin();
    std::vector<ChannelPtr> found;
    // Empty text or a hidden panel skips the store but still reaches announce: the list is
    // cleared, and nothingFound stays false because nothing was searched.
    const bool searched = text && !text->isEmpty() && m_visible;
    if (searched) {
        const QString lowered = text->toLower();
        // A copy: the loaded playlists may change while the store answers.
        const std::vector<PlaylistPtr> playlists = m_playlists ? m_playlists->list() : std::vector<PlaylistPtr>();
        for (const PlaylistPtr &playlist : playlists) {
            if (!playlist)
                continue;
            PlaylistQuery query;
            query.search = lowered;
            ChannelRows channels;
            try {
                auto querying = queryPlaylistChannels(m_store, playlist, std::move(query));
                channels = co_await std::move(querying);
            } catch (const std::exception &e) {
                // The list on screen stays as it is.
                qCWarning(lcLiveTv) << "live search: a playlist's channels could not be searched:" << e.what();
                // One failing playlist ends the whole search, and the hits already gathered from
                // the playlists before it are dropped.
                co_return;
            }
            if (!self || !m_search.isNewest(generation))
                co_return;
            found.insert(found.end(), channels.begin(), channels.end());
        }
        std::vector<std::pair<QString, ChannelPtr>> keyed;
        keyed.reserve(found.size());
        // Each name is lowercased once here instead of in every comparison. A null channel gets an
        // empty key, so the sort never dereferences it.
        for (ChannelPtr &channel : found)
            keyed.emplace_back(channel ? channel->name.toLower() : QString(), std::move(channel));
        // The sort is stable, so channels with equal names stay in the order of their playlists.
        std::stable_sort(keyed.begin(), keyed.end(),
                         [](const auto &a, const auto &b) { return naturalCompare(a.first, b.first) < 0; });
        found.clear();
        for (auto &entry : keyed)
            found.push_back(std::move(entry.second));
    }
    if (!self || !m_search.isNewest(generation))
        co_return;
    qCInfo(lcLiveTv) << "live search:" << found.size() << "channels found";
    announce(std::move(found), searched);
}

void LiveSearchPanelState::announce(std::vector<ChannelPtr> results, bool searched)
{
    m_results = std::move(results);
    m_nothingFound = searched && m_results.empty();
    m_model.setCurrentRow(m_highlighted);
    m_model.setChannels(m_results);
    // A shorter list pulls the highlight back before resultsChanged goes out: row 5 becomes row 2
    // when 3 hits remain, and -1 when none do. A highlight of -1 stays in the field.
    if (m_highlighted >= int(m_results.size()))
        setHighlighted(m_results.empty() ? -1 : int(m_results.size()) - 1);
    Q_EMIT resultsChanged();
    if (!m_results.empty()) {
        QPointer<LiveSearchPanelState> self(this);
        QTimer::singleShot(firstRowJumpMs, this, [self] {
            if (self && !self->m_results.empty())
                Q_EMIT self->scrollRequested(0, 0, 0.0);
        });
    }
}

void LiveSearchPanelState::setHighlighted(int index)
{
    if (index == m_highlighted)
        return;
    m_highlighted = index;
    m_model.setCurrentRow(index);
    Q_EMIT highlightedChanged();
}

void LiveSearchPanelState::refocusSearchField()
{
    // The namespace is needed: unqualified, the name would find this method, which hides the free
    // function.
    tarnovelle::refocusSearchField(this, [this](int index) { setHighlighted(index); });
}

// A larger step shortens the scroll: step 1 takes 350 ms, step 5 takes 70 ms.
void LiveSearchPanelState::scrollToHighlightedResult(int index, int step)
{
    if (index < 0 || m_results.empty())
        return;
    Q_EMIT scrollRequested(index, scrollDurationMs(step), 0.0);
}

QCoro::Task<bool> LiveSearchPanelState::keyUp(int step)
{
    // Up from row 0 returns to the field. With the field already focused neither branch applies,
    // yet the key still counts as taken.
    if (m_highlighted == 0)
        refocusSearchField();
    else if (m_highlighted > 0) {
        setHighlighted(m_highlighted - 1);
        scrollToHighlightedResult(m_highlighted, step);
    }
    co_return true;
}

QCoro::Task<bool> LiveSearchPanelState::keyDown(int step)
{
    if (m_results.empty()) {
        refocusSearchField();
        co_return true;
    }
    const int last = int(m_results.size()) - 1;
    if (m_highlighted >= last)
        co_return true;
    // From the field this gives -1 + 1 = 0, the first row.
    setHighlighted(std::max(m_highlighted, -1) + 1);
    scrollToHighlightedResult(m_highlighted, step);
    co_return true;
}

QCoro::Task<bool> LiveSearchPanelState::keySelect()
{
    if (m_highlighted < 0 || m_highlighted >= int(m_results.size())) {
        refocusSearchField();
        co_return true;
    }
    const ChannelPtr chosen = m_results[size_t(m_highlighted)];
    QPointer<LiveSearchPanelState> self(this);
    auto opening = openSearchResult(chosen);
    co_await std::move(opening);
    // The highlight goes back to the field once the opening has ended, also when it ended without
    // a result being announced.
    if (self)
        setHighlighted(-1);
    co_return true;
}

void LiveSearchPanelState::submitField()
{
    // keyDown has no co_await, so it is finished when the call returns and its task can be
    // dropped. From the field it moves to the first hit, or focuses the field again when there are
    // none.
    keyDown(1);
}

void LiveSearchPanelState::activateField()
{
    activateSearchField(this, activationMs, [this](int index) { setHighlighted(index); });
}

// Unlike keySelect, a tap does not wait for the opening and leaves the highlight where it is.
void LiveSearchPanelState::tapResult(int index)
{
    if (index >= 0 && index < int(m_results.size()))
        openSearchResult(m_results[size_t(index)]);
}

void LiveSearchPanelState::tapBack()
{
    Q_EMIT closeRequested();
}

// resultChosen is emitted only when playlist and category are both found; every other path ends
// without a signal. The channel is taken by value so that it outlives the wait for the categories.
QCoro::Task<void> LiveSearchPanelState::openSearchResult(ChannelPtr channel)
{
    if (!channel || !m_playlists)
        co_return;
    QPointer<LiveSearchPanelState> self(this);
    const PlaylistPtr playlist = m_playlists->find(channel->list_id);
    if (!playlist) {
        qCInfo(lcLiveTv) << "live search: the result's playlist is no longer loaded";
        co_return;
    }
    CategoryList categories;
    try {
        auto loading = loadCategoriesOfType(m_store, playlist, false, ContentType::channels);
        categories = co_await std::move(loading);
    } catch (const std::exception &e) {
        qCWarning(lcLiveTv) << "live search: the result's categories could not be read:" << e.what();
        co_return;
    }
    if (!self)
        co_return;
    const auto found = std::find_if(categories.begin(), categories.end(), [&](const CategoryPtr &c) {
        return c && c->category_id == channel->category_id;
    });
    if (found == categories.end()) {
        qCInfo(lcLiveTv) << "live search: the result's category is gone";
        co_return;
    }
    Q_EMIT resultChosen(channel, playlist, *found);
}

} // namespace tarnovelle
