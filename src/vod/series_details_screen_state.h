#pragma once

#include "catalog/account.h"
#include "catalog/catalog_item.h"
#include "catalog/category.h"
#include "catalog/playlist.h"
#include "catalog/series_info.h"
#include "vod/details_screen_state.h"
#include "vod/episode_list_state.h"
#include "vod/series_metadata.h"
#include "views/label_rows_model.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace tarnovelle {

// The episode the play button plays: the first of the info with both -1, else the recorded
// one, else (when the panel no longer lists it) the first of the info.
EpisodePtr findLastWatchedEpisode(const SeriesInfo &info, qint64 lastEpisode, qint64 lastSeason);

// The episode's stream address while the account may play, else the empty text.
QString episodeStreamUrlIfAccountOk(const Episode &episode, const Account &account);

// "/series/info": a series over its backdrop with its header, Play or Continue, Trailer and
// Favorite, the season chooser and the episodes of the chosen season.
//
// Rows of the page, top to bottom, as keys walk them with up and down: the back button, the
// buttons, the season chooser and the episode list (FocusRow).
class SeriesDetailsScreenState : public tarnovelle::DetailsScreenState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("built by the route table")
    Q_PROPERTY(bool bodyShown READ bodyShown NOTIFY bodyShownChanged)
    Q_PROPERTY(bool hasEpisodes READ hasEpisodes NOTIFY hasEpisodesChanged)
    Q_PROPERTY(int focusColumn READ focusColumn NOTIFY focusColumnChanged)
    Q_PROPERTY(tarnovelle::SeriesDetailsScreenState::FocusRow focusRow READ focusRow NOTIFY focusRowChanged)
    Q_PROPERTY(bool creditsShown READ creditsShown NOTIFY creditsShownChanged)
    Q_PROPERTY(QString title READ title NOTIFY titleChanged)
    Q_PROPERTY(QString infoLine READ infoLine NOTIFY infoLineChanged)
    Q_PROPERTY(QString overview READ overview NOTIFY overviewChanged)
    Q_PROPERTY(QString episodeLabel READ episodeLabel NOTIFY episodeLabelChanged)
    // The seasons with their episode counts ("Season 2 (8 episodes)"); each row's value is its season.
    Q_PROPERTY(tarnovelle::LabelRowsModel *seasons READ seasonsModel CONSTANT)
    Q_PROPERTY(int seasonIndex READ seasonIndex NOTIFY seasonIndexChanged)
    Q_PROPERTY(tarnovelle::EpisodeListState *episodeList READ episodeList CONSTANT)

public:
    // Where the keys are; none until the series is shown.
    enum class FocusRow { None = -4, Back = -1, Buttons = 0, Episodes = 1, Seasons = 2 };
    Q_ENUM(FocusRow)

    SeriesDetailsScreenState(const ScreenContext &context, DetailsPageServices services = defaultDetailsPageServices(),
                             QObject *parent = nullptr);

    void setDetailsFocus(std::optional<int> column, std::optional<FocusRow> row);
    QCoro::Task<void> playEpisode(EpisodePtr episode, bool external);
    void playLastWatched();
    void chooseSeason(qint64 season);

    // Pointer actions of the view.
    Q_INVOKABLE void tapPlay();
    Q_INVOKABLE void tapTrailer();
    Q_INVOKABLE void tapFavourite();
    Q_INVOKABLE void tapSeason(int index);

    // The panel's seasons and episodes are shown as soon as they come, before the metadata.
    bool bodyShown() const { return m_series && (m_infoDone || m_metadataDone); }
    // The metadata lookup has answered (or failed): the details are complete.
    bool metadataDone() const { return m_metadataDone; }
    bool hasEpisodes() const { return m_info && !m_info->episodes.empty(); }
    int focusColumn() const { return m_focusColumn; }
    FocusRow focusRow() const { return m_focusRow; }
    bool creditsShown() const { return m_focusRow != FocusRow::Episodes && m_focusRow != FocusRow::Seasons; }
    QString title() const;
    QString infoLine() const;
    double rating() const override;
    QString overview() const;
    QString episodeLabel() const;
    LabelRowsModel *seasonsModel() { return &m_seasons; }
    QStringList seasonEntries() const { return m_seasons.labels(); }
    int seasonIndex() const;
    EpisodeListState *episodeList() { return &m_episodeList; }

    SeriesPtr series() const { return m_series; }
    SeriesInfoPtr info() const { return m_info; }
    const std::optional<TmdbSeriesDetails> &details() const { return m_details; }
    EpisodePtr selectedEpisode() const { return m_selectedEpisode; }
    qint64 selectedSeason() const { return m_selectedSeason; }
    bool externalPlayerVods() const { return m_externalPlayerVods; }

    TARNOVELLE_RECEIVES_KEYS
    QCoro::Task<bool> refocus() override { return keyTaken(); }

Q_SIGNALS:
    void bodyShownChanged();
    void hasEpisodesChanged();
    void focusColumnChanged();
    void focusRowChanged();
    void creditsShownChanged();
    void titleChanged();
    void infoLineChanged();
    void overviewChanged();
    void episodeLabelChanged();
    void seasonIndexChanged();

protected:
    CatalogItemPtr shownItem() const override { return m_series; }
    std::optional<QString> detailsText(DetailsText which) const override { return detailsTextOf(m_details, which); }
    QCoro::Task<void> loadDetails() override;
    // Shows the episode the player left off at.
    void reactivate() override;

private:
    bool takeFirstFocus();
    void openSeasonMenu();
    void updateEpisodeList();
    void setInfo(SeriesInfoPtr info);
    const std::vector<qint64> &seasons() const;

    // Nothing focused until the series is shown: the column, too, at none's value.
    int m_focusColumn = int(FocusRow::None);
    FocusRow m_focusRow = FocusRow::None;
    bool m_metadataDone = false;
    bool m_infoDone = false;
    std::optional<TmdbSeriesDetails> m_details;
    SeriesPtr m_series;
    SeriesInfoPtr m_info;
    LabelRowsModel m_seasons;
    EpisodePtr m_selectedEpisode;
    EpisodeListState m_episodeList;
    bool m_externalPlayerVods = false;
    qint64 m_selectedSeason = 1;
};

} // namespace tarnovelle
