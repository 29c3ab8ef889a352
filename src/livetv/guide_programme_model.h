#pragma once

#include "catalog/epg_programme.h"
#include "livetv/rebinding_list_model.h"

#include <QDateTime>

#include <functional>
#include <utility>

namespace tarnovelle {

// The programme cells of one guide row: what each cell draws and where, in pixels. Only the
// cells of the visible stretch of the day are shown, so a row makes a handful of cells, not the
// whole day's. The model's rows are a ring of slots: programme p of the stretch sits in slot
// p % slots, so a step sideways rebinds only the slot whose programme left the stretch, to the
// one that came, and no cell is made or dropped. A slot without a programme is not drawn and
// keeps the contents it showed (only its drawn and programme roles change). The slots grow,
// never shrink, to the most cells a stretch has needed or was sized for.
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
    // Whether showStretch would change a slot that shows, showed or takes a programme `marked`
    // answers true for: its contents or its programme.
    bool stretchChangesSlotOf(double needFrom, double needTo, double margin,
                              const std::function<bool(int programme)> &marked) const;
    // The most cells any stretch of this width meets in the day (the slots a scroll across it
    // needs), and adding slots for that many now; the cells shown stay in place where they can.
    int densestStretch(double width) const;
    void growSlots(int count);
    int slotCount() const { return m_slots; }
    // The programme whose cell holds x (pixels from the day's start) strictly inside, -1 if none.
    int programmeAt(double x) const;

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
    // Per slot, the cell whose contents it shows: its programme's, or for a slot without one
    // the one it showed last (-1: none).
    std::vector<int> m_slotCell;
    double m_shownFrom = 0;
    double m_shownTo = -1;        // empty until the first stretch is asked
    void applyWindow(int first, int last);
    std::pair<int, int> windowOf(double from, double to) const;
    // Which programme of the window [first, last) the slot shows, -1 for none.
    int programmeInSlot(int slot, int first, int last) const;
    int programmeInSlot(int slot) const { return programmeInSlot(slot, m_first, m_last); }
    void fillSlots();
    static double cellEnd(const Cell &cell);
};

} // namespace tarnovelle
