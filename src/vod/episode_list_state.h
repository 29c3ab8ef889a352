#pragma once

#include "catalog/catalog_item.h"
#include "catalog/series_info.h"
#include "views/key_receiver.h"

#include <QAbstractListModel>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>
#include <vector>

namespace tarnovelle {

// "45:00" for 45 minutes, "2:05:00" for 125: minutes and seconds, hours only from one hour on;
// empty without a duration.
QString episodeDurationText(const Episode &episode);

// The row label of a season in the chooser: "Season 2 (8 episodes)".
QString seasonEntryText(const SeriesInfo &info, qint64 season);

// The title of an episode's option menu: "S1E4 " and its title (its stream name without one).
QString episodeMenuTitle(const Episode &episode);

// The episodes of the chosen season as rows, with the focused one. The page hands it its keys
// while the list has the focus; a focus move repaints the two rows whose highlight changed.
class EpisodeListState : public QAbstractListModel, public KeyReceiver {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the series page")
    Q_PROPERTY(int focusedIndex READ focusedIndex NOTIFY focusedIndexChanged)
    Q_PROPERTY(bool focused READ focused NOTIFY focusedChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role { NumberRole = Qt::UserRole + 1, TitleRole, PlotRole, ImageRole, DurationRole, HighlightedRole, LastRole };

    explicit EpisodeListState(QObject *parent = nullptr);

    // The page (re)built the list with these values.
    void update(SeriesPtr series, qint64 season, bool focused);

    // The episodes were filled in place (the metadata merge): every row shows its fields again.
    void refreshRows();

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int focusedIndex() const { return m_focusedIndex; }
    bool focused() const { return m_focused; }
    int count() const { return int(m_episodes.size()); }
    qint64 season() const { return m_season; }
    const std::vector<EpisodePtr> &episodes() const { return m_episodes; }
    EpisodePtr focusedEpisode() const;

    // The index of the series' last watched episode number in this season; 0 without one.
    int findCurrentEpisodeIndex() const;

    Q_INVOKABLE void tapEpisode(int row);

    // The list is a column: up and down walk it. Up answers false on the first episode, so the
    // page moves on to the season chooser above; back is not taken.
    QCoro::Task<bool> keyUp(int step) override;
    QCoro::Task<bool> keyDown(int step) override;
    QCoro::Task<bool> keyLeft(int step) override;
    QCoro::Task<bool> keyRight(int step) override;
    QCoro::Task<bool> keySelect() override;
    QCoro::Task<bool> keyLongSelect() override;

Q_SIGNALS:
    void focusedIndexChanged();
    void focusedChanged();
    void countChanged();
    // Bring the row into view, its top at `alignment` of the view's height, over `durationMs`.
    void scrollRequested(int row, int durationMs, qreal alignment);
    // The focus moved to an episode (also once the rows have their places).
    void focusMoved(int index, tarnovelle::EpisodePtr episode);
    // An episode is to play, in the program or in the external player.
    void playRequested(tarnovelle::EpisodePtr episode, bool external);

private:
    bool stepUp();
    bool stepDown();
    bool stepLeft();
    bool stepRight();
    bool stepSelect();
    bool stepLongSelect();
    void reload();
    void setFocusedIndex(int index);
    // Reports the focused episode after the next frame; with a fraction, scrolls it into view there.
    void reportFocusSoon(std::optional<double> fraction, int durationMs);

    SeriesPtr m_series;
    qint64 m_season = 1;
    bool m_focused = false;
    bool m_started = false;
    std::vector<EpisodePtr> m_episodes;
    int m_focusedIndex = 0;
};

} // namespace tarnovelle
