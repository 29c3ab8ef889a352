#pragma once

#include "catalog/catalog_item.h"
#include "catalog/category.h"
#include "catalog/loaded_playlists.h"
#include "catalog/playlist.h"
#include "catalog/store_queries.h"
#include "livetv/channel_list_model.h"
#include "views/key_receiver.h"
#include "views/search_field.h"

#include <QCoroTask>
#include <QObject>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>
#include <vector>

namespace tarnovelle {

// The search over the channels of every loaded playlist, laid over the live TV screen and the
// guide: a field and the hits of all playlists merged by name. The owner shows and hides it
// and hands it the keys while it is shown: up, down and select move and choose, left and right
// do nothing, back is not taken (the owner closes the search). A chosen result goes back to
// the owner with its playlist and category. Only the newest search's hits are ever shown.
class LiveSearchPanelState : public QObject, public KeyReceiver {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by a live TV screen")
    Q_PROPERTY(bool visible READ visible NOTIFY visibleChanged)
    Q_PROPERTY(int highlighted READ highlighted NOTIFY highlightedChanged)
    Q_PROPERTY(bool fieldFocused READ fieldFocused NOTIFY highlightedChanged)
    Q_PROPERTY(bool listFocused READ listFocused NOTIFY highlightedChanged)
    Q_PROPERTY(bool empty READ empty NOTIFY resultsChanged)
    Q_PROPERTY(bool nothingFound READ nothingFound NOTIFY resultsChanged)
    Q_PROPERTY(tarnovelle::ChannelListModel *results READ resultsModel CONSTANT)

public:
    static constexpr int debounceMs = 300;
    static constexpr int activationMs = 100;
    static constexpr int firstRowJumpMs = 100;
    static constexpr int refocusScrollMs = 100;
    static constexpr int scrollMs = 350;

    // Searches the channels of the playlists in the store.
    LiveSearchPanelState(CatalogStore &store, const LoadedPlaylists *playlists, QObject *parent = nullptr);
    ~LiveSearchPanelState() override;

    // The owner showed or hid the search: either way the list starts empty.
    void setVisible(bool visible);

    // The field reported its text: the search runs after a further pause.
    Q_INVOKABLE void scheduleLiveSearch(const QString &text);
    QCoro::Task<void> runLiveSearch(std::optional<QString> text);
    QCoro::Task<void> openSearchResult(ChannelPtr channel);
    void refocusSearchField();

    // Enter in the field, a tap on the field, on a result, on the back button.
    Q_INVOKABLE void submitField();
    Q_INVOKABLE void activateField();
    Q_INVOKABLE void tapResult(int index);
    Q_INVOKABLE void tapBack();

    static int scrollDurationMs(int step) { return scrollMs / std::max(step, 1); }

    bool visible() const { return m_visible; }
    int highlighted() const { return m_highlighted; }
    bool fieldFocused() const { return m_highlighted == -1; }
    bool listFocused() const { return m_highlighted >= 0; }
    bool empty() const { return m_results.empty(); }
    // The newest search, of a text, found no channel (the panel says so in place of the rows).
    bool nothingFound() const { return m_nothingFound; }
    const std::vector<ChannelPtr> &results() const { return m_results; }
    ChannelListModel *resultsModel() { return &m_model; }
    bool searchPending() const { return m_search.pending(); }

    QCoro::Task<bool> keyUp(int step) override;
    QCoro::Task<bool> keyDown(int step) override;
    QCoro::Task<bool> keyLeft(int) override { return keyTaken(); }
    QCoro::Task<bool> keyRight(int) override { return keyTaken(); }
    QCoro::Task<bool> keySelect() override;
    QCoro::Task<bool> refocus() override;

Q_SIGNALS:
    void visibleChanged();
    void highlightedChanged();
    void resultsChanged();
    // The result list scrolls the row to its top, at once for 0 ms (a new list: its first row).
    void scrollRequested(int row, int durationMs, qreal alignment);
    // A result was chosen, with its playlist and category; the back button was tapped.
    void resultChosen(tarnovelle::ChannelPtr channel, tarnovelle::PlaylistPtr playlist, tarnovelle::CategoryPtr category);
    void closeRequested();

private:
    void announce(std::vector<ChannelPtr> results, bool searched = false);
    void setHighlighted(int index);
    void scrollToHighlightedResult(int index, int step);

    const LoadedPlaylists *m_playlists;
    CatalogStore &m_store;
    bool m_visible = false;
    bool m_nothingFound = false;
    int m_highlighted = -1;
    std::vector<ChannelPtr> m_results;
    ChannelListModel m_model;
    // Every search and every hide counts up there.
    NewestSearch m_search;
};

} // namespace tarnovelle
