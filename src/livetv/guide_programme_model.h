#pragma once

#include "catalog/epg_programme.h"

#include <QAbstractListModel>
#include <QDateTime>

namespace tarnovelle {

// The programme cells of one guide row: what each cell draws and where, in pixels.
class GuideProgrammeModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        TitleRole = Qt::UserRole + 1,
        DescriptionRole,
        PeriodRole,
        LeftRole,        // pixels from the day's start
        CellWidthRole,   // pixels, 0 or more
        NowRole,         // runs now: drawn on the surface colour
        DrawnRole,       // wide enough and inside the day
        ClockRole,       // catch-up-able and wide enough for the clock icon
    };

    using QAbstractListModel::QAbstractListModel;

    // Replaces the cells; a list equal to the shown one changes nothing (no repaint).
    void setProgrammes(const EpgProgrammeList &programmes, const QDateTime &dayStart);
    const EpgProgrammeList &programmes() const { return m_programmes; }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    struct Cell {
        QString title;
        QString description;
        QString period;
        double left = 0;
        double width = 0;
        bool now = false;
        bool drawn = false;
        bool clock = false;
    };
    EpgProgrammeList m_programmes;
    QDateTime m_dayStart;
    std::vector<Cell> m_cells;
};

} // namespace tarnovelle
