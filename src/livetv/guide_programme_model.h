#pragma once

#include "catalog/epg_programme.h"
#include "livetv/rebinding_list_model.h"

#include <QDateTime>

namespace tarnovelle {

// The programme cells of one guide row: what each cell draws and where, in pixels. Only the
// cells of the visible stretch of the day are shown, so a row makes a handful of cells, not the
// whole day's. The model's rows are a ring of slots: programme p of the stretch sits in slot
// p % slots, so a step sideways rebinds only the slot whose programme left the stretch, to the
// one that came, and no cell is made or dropped. A slot without a programme is not drawn. The
// slots grow, never shrink, to the most cells a stretch has needed.
class GuideProgrammeModel : public RebindingListModel {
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
        ProgrammeRole,   // index among all the row's programmes, -1 for an empty slot
    };

    using RebindingListModel::RebindingListModel;

    // Replaces the cells, in the slots made already; a list equal to the shown one changes
    // nothing (no repaint).
    void setProgrammes(const EpgProgrammeList &programmes, const QDateTime &dayStart);
    const EpgProgrammeList &programmes() const { return m_programmes; }
    // Shows the cells that meet the stretch [needFrom - margin, needTo + margin] (pixels from the
    // day's start) in the slots; the window only moves once [needFrom, needTo] is no longer
    // inside it.
    void showStretch(double needFrom, double needTo, double margin);
    // Whether [needFrom, needTo] is inside the shown window (showStretch would change nothing).
    bool covers(double needFrom, double needTo) const;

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
    int m_first = 0;
    int m_last = 0;               // one past the last shown cell
    int m_slots = 0;
    double m_shownFrom = 0;
    double m_shownTo = -1;        // empty until the first stretch is asked
    void applyWindow(int first, int last);
    int programmeInSlot(int slot) const;
    static double cellEnd(const Cell &cell);
};

} // namespace tarnovelle
