#pragma once

#include "catalog/catalog_item.h"
#include "catalog/category.h"
#include "catalog/playlist.h"
#include "core/property_publisher.h"
#include "views/key_receiver.h"
#include "views/search_field.h"
#include "vod/browse_models.h"
#include "vod/metadata_records.h"

#include <QCoroTask>
#include <QObject>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <optional>
#include <vector>

namespace tarnovelle {

class CatalogStore;

// The preview beside the search results: the highlighted item's title and poster at once, then,
// half a second after the highlight settled, its metadata (overview, rating, date and genres)
// and its category. Only the lookup of the item highlighted now is kept.
class SearchPreviewState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the search panel")
    Q_PROPERTY(bool hasItem READ hasItem NOTIFY hasItemChanged)
    Q_PROPERTY(QString title READ title NOTIFY titleChanged)
    Q_PROPERTY(QString poster READ poster NOTIFY posterChanged)
    Q_PROPERTY(bool metadataKnown READ metadataKnown NOTIFY metadataKnownChanged)
    Q_PROPERTY(QString overview READ overview NOTIFY overviewChanged)
    Q_PROPERTY(double rating READ rating NOTIFY ratingChanged)
    Q_PROPERTY(QString ratingText READ ratingText NOTIFY ratingTextChanged)
    Q_PROPERTY(QString infoLine READ infoLine NOTIFY infoLineChanged)
    Q_PROPERTY(QString categoryName READ categoryName NOTIFY categoryNameChanged)

public:
    static constexpr int lookupDelayMs = 500;

    SearchPreviewState(CatalogStore &store, const std::vector<PlaylistPtr> *playlists, bool series,
                       QObject *parent = nullptr);

    void onSearchHighlightChanged(CatalogItemPtr item);
    QCoro::Task<void> lookupSearchPreview();
    // The preview went away: no lookup starts any more.
    void clear();

    CatalogItemPtr item() const { return m_item; }
    PlaylistPtr playlist() const { return m_playlist; }
    const std::optional<TmdbSearchResult> &metadata() const { return m_metadata; }
    CategoryPtr category() const { return m_category; }
    bool lookupPending() const { return m_timer.isActive(); }

    bool hasItem() const { return bool(m_item); }
    QString title() const { return m_item ? m_item->name : QString(); }
    QString poster() const;
    bool metadataKnown() const { return m_metadata.has_value(); }
    QString overview() const { return m_metadata ? m_metadata->overview.value_or(QString()) : QString(); }
    // On the five-star scale: the catalogue's rating, else half the metadata's vote average.
    double rating() const;
    QString ratingText() const;
    QString infoLine() const;
    QString categoryName() const { return m_category ? m_category->category_name : QString(); }

Q_SIGNALS:
    void hasItemChanged();
    void titleChanged();
    void posterChanged();
    void metadataKnownChanged();
    void overviewChanged();
    void ratingChanged();
    void ratingTextChanged();
    void infoLineChanged();
    void categoryNameChanged();

private:
    CatalogStore &m_store;
    const std::vector<PlaylistPtr> *m_playlists;
    bool m_series;
    CatalogItemPtr m_item;
    PlaylistPtr m_playlist;
    std::optional<TmdbSearchResult> m_metadata;
    CategoryPtr m_category;
    QTimer m_timer;
    PropertyPublisher m_publisher{this, staticMetaObject};
};

// The search panel of the movie and series pages: a query field, the results of every loaded
// playlist merged by name, and the preview of the highlighted result. Its owner switches it on
// and off and routes the keys to the set it is given while it is on.
class CatalogSearchPanelState : public QObject, public KeyReceiver {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by a browse screen")
    Q_PROPERTY(bool active READ active NOTIFY activeChanged)
    Q_PROPERTY(int selectedPosition READ selectedPosition NOTIFY selectedPositionChanged)
    Q_PROPERTY(bool queryFocused READ queryFocused NOTIFY queryFocusedChanged)
    Q_PROPERTY(int highlightPosition READ highlightPosition NOTIFY highlightPositionChanged)
    Q_PROPERTY(bool previewShown READ previewShown NOTIFY previewShownChanged)
    Q_PROPERTY(bool nothingFound READ nothingFound NOTIFY nothingFoundChanged)
    Q_PROPERTY(tarnovelle::CatalogItemsModel *results READ resultsModel CONSTANT)
    Q_PROPERTY(tarnovelle::SearchPreviewState *preview READ preview CONSTANT)

public:
    static constexpr int debounceMs = 300;
    static constexpr int activationMs = 100;
    static constexpr int firstRowJumpMs = 100;

    CatalogSearchPanelState(CatalogStore &store, const std::vector<PlaylistPtr> *playlists, bool series,
                            QObject *parent = nullptr);
    ~CatalogSearchPanelState() override;

    // The owner switched the panel on or off.
    void setActive(bool active);
    QCoro::Task<void> runCatalogSearch(std::optional<QString> query);
    void resetSearchSelection();
    QCoro::Task<void> openSearchResultCategory(CatalogItemPtr item);

    // The query field: a reported text, Enter, a tap on the field.
    Q_INVOKABLE void queryTextChanged(const QString &text);
    Q_INVOKABLE void submitQuery();
    Q_INVOKABLE void activateQueryField();
    Q_INVOKABLE void tapResult(int position);
    Q_INVOKABLE void tapBack();

    // How long a scroll to a result lasts for a key's repeat step.
    static int scrollDurationMs(int step) { return 250 / std::max(step, 1); }

    bool active() const { return m_active; }
    int selectedPosition() const { return m_selected; }
    bool queryFocused() const { return m_selected == -1; }
    int highlightPosition() const { return m_highlight; }
    bool previewShown() const { return m_selected >= 0 && !m_results.empty(); }
    // The newest search, of a text, found nothing (the panel says so in place of the results).
    bool nothingFound() const { return m_nothingFound; }
    CatalogItemsModel *resultsModel() { return &m_published; }
    SearchPreviewState *preview() { return &m_preview; }
    const std::vector<CatalogItemPtr> &results() const { return m_results; }
    CatalogItemPtr highlightedItem() const { return m_highlighted; }
    bool searchPending() const { return m_search.pending(); }

    // Its keys while it is shown: up, down and select move and choose, left and right do
    // nothing, back is not taken (the owner closes the search).
    QCoro::Task<bool> keyDown(int step) override;
    QCoro::Task<bool> keyUp(int step) override;
    QCoro::Task<bool> keyLeft(int) override { return keyTaken(); }
    QCoro::Task<bool> keyRight(int) override { return keyTaken(); }
    QCoro::Task<bool> keySelect() override;

Q_SIGNALS:
    void activeChanged();
    void selectedPositionChanged();
    void queryFocusedChanged();
    void highlightPositionChanged();
    void previewShownChanged();
    void nothingFoundChanged();
    // The result list brings a position into view: at its top (alignment 0), or, in a list
    // longer than the view, towards its middle; a new list goes back to its first row at once.
    void scrollRequested(int row, int durationMs, qreal alignment);
    // A result was chosen, with its playlist; the back button was tapped.
    void resultChosen(tarnovelle::PlaylistPtr playlist, tarnovelle::CatalogItemPtr item);
    void closeRequested();

private:
    void publish(std::vector<CatalogItemPtr> results, bool searched);
    void setSelected(int position);
    void highlight(int position, int step);
    void updatePreview();

    CatalogStore &m_store;
    const std::vector<PlaylistPtr> *m_playlists;
    bool m_series;
    bool m_active = false;
    bool m_nothingFound = false;
    int m_selected = -1;
    int m_highlight = -1;
    CatalogItemPtr m_highlighted;
    std::vector<CatalogItemPtr> m_results;
    CatalogItemsModel m_published;
    SearchPreviewState m_preview;
    NewestSearch m_search;
    PropertyPublisher m_publisher{this, staticMetaObject};
};

} // namespace tarnovelle
