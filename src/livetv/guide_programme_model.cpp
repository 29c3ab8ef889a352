/*
 * Turns one channel's programmes for a day into positioned cells and shows them through a fixed
 * set of list rows, called slots, that are reused as the visible stretch moves. New programmes
 * rebuild all the cells, while a moved stretch only picks another window of cell indices, from
 * first up to but not including last. A programme's index modulo the slot count decides its slot,
 * so a programme that stays in the window keeps its row. The slot count grows but never shrinks.
 * The window searches rely on the programmes being in time order.
 */
#include "livetv/guide_programme_model.h"

#include "core/clock.h"
#include "catalog/programme_time.h"
#include "livetv/guide_geometry.h"

#include <algorithm>

namespace tarnovelle {

namespace {

// The clock icon needs this much room beside the texts.
constexpr double clockMinWidthPx = 100.0;

// Compares by position, so the same programmes in another order count as different.
bool sameCells(const EpgProgrammeList &a, const EpgProgrammeList &b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i].start != b[i].start || a[i].stop != b[i].stop || a[i].title != b[i].title
            || a[i].sub_title != b[i].sub_title || a[i].description != b[i].description
            || a[i].catchupAvailable != b[i].catchupAvailable || a[i].dummy != b[i].dummy)
            return false;
    }
    return true;
}

} // namespace

double GuideProgrammeModel::cellEnd(const Cell &cell)
{
    return cell.left + cell.width;
}

void GuideProgrammeModel::setProgrammes(const EpgProgrammeList &programmes, const QDateTime &dayStart)
{
    if (dayStart == m_dayStart && sameCells(programmes, m_programmes))
        return;
    std::vector<Cell> cells;
    cells.reserve(programmes.size());
    const QDateTime now = Clock::instance().now();
    const double dayUnits = guideDayUnits(dayStart);
    for (const EpgProgramme &p : programmes) {
        Cell cell;
        cell.title = p.title;
        // An empty subtitle is treated like a missing one, so no title ends in a bare dash.
        if (p.sub_title && !p.sub_title->isEmpty())
            cell.title += QStringLiteral(" - ") + *p.sub_title;
        cell.description = p.description.value_or(QString());
        cell.period = formatProgrammePeriod(p);
        const double leftUnits = programmeOffset(p, dayStart);
        const double widthUnits = programmeWidth(p, dayStart);
        cell.left = leftUnits * guideUnitPx;
        // Clamped at zero so that no cell ends before its own left edge, which the window searches
        // could not handle.
        cell.width = std::max(0.0, widthUnits * guideUnitPx);
        cell.now = p.start < now && p.stop > now;
        cell.drawn = isGuideCellDrawn(leftUnits, widthUnits, dayUnits);
        cell.clock = p.catchupAvailable && cell.width > clockMinWidthPx;
        cells.push_back(std::move(cell));
    }
    // Cells of the stretch shown so far; the rest arrive as it moves.
    int first = 0;
    int last = 0;
    // A shown end below its start means no stretch has been shown yet, and the window stays empty.
    // The search runs on the local cells because the members may change only inside the
    // replaceRows callback below.
    if (m_shownTo >= m_shownFrom) {
        for (; first < int(cells.size()) && cellEnd(cells[size_t(first)]) < m_shownFrom; ++first) {}
        for (last = first; last < int(cells.size()) && cells[size_t(last)].left <= m_shownTo; ++last) {}
    }
    // The slots already made show the new programmes in place (another channel, another day,
    // programmes that came); more are added only when the stretch holds more cells than slots.
    replaceRows(m_slots, std::max(m_slots, last - first), [&] {
        m_programmes = programmes;
        m_dayStart = dayStart;
        m_cells = std::move(cells);
        m_first = first;
        m_last = last;
        m_slots = std::max(m_slots, last - first);
        fillSlots();
    });
}

bool GuideProgrammeModel::covers(double needFrom, double needTo) const
{
    return m_shownTo >= m_shownFrom && needFrom >= m_shownFrom && needTo <= m_shownTo;
}

// Both edges are inclusive: a cell that only touches the stretch is in the window. When nothing
// meets it, first equals last.
std::pair<int, int> GuideProgrammeModel::windowOf(double from, double to) const
{
    int first = 0;
    while (first < int(m_cells.size()) && cellEnd(m_cells[size_t(first)]) < from)
        ++first;
    int last = first;
    while (last < int(m_cells.size()) && m_cells[size_t(last)].left <= to)
        ++last;
    return {first, last};
}

// The margin keeps small scrolls free of work. With a need of 1000 to 2000 and a margin of 500,
// the stretch becomes 500 to 2500; a need of 1400 to 2400 then changes nothing, while 1600 to 2600
// moves it to 1100 to 3100.
void GuideProgrammeModel::showStretch(double needFrom, double needTo, double margin)
{
    if (covers(needFrom, needTo))
        return;
    m_shownFrom = needFrom - margin;
    m_shownTo = needTo + margin;
    const auto [first, last] = windowOf(m_shownFrom, m_shownTo);
    applyWindow(first, last);
}

// A dry run of showStretch with the same arguments: tells whether the move would change a slot
// that holds, or would receive, a marked programme.
bool GuideProgrammeModel::stretchChangesSlotOf(double needFrom, double needTo, double margin,
                                               const std::function<bool(int)> &marked) const
{
    if (covers(needFrom, needTo))
        return false;
    const auto [first, last] = windowOf(needFrom - margin, needTo + margin);
    if (first == m_first && last == m_last)
        return false;
    if (last - first > m_slots)
        return true;   // every programme's slot moves
    for (int slot = 0; slot < m_slots; ++slot) {
        const int was = programmeInSlot(slot);
        const int comes = programmeInSlot(slot, first, last);
        if (was == comes)
            continue;
        // A slot about to be refilled is also checked for the programme whose contents it still
        // shows, since an emptied slot keeps them.
        if (comes < 0 ? marked(was) : marked(comes) || (m_slotCell[size_t(slot)] >= 0 && marked(m_slotCell[size_t(slot)])))
            return true;
    }
    return false;
}

// The cell whose end starts the stretch is counted too. With adjoining cells 100 wide and a width
// of 250, the stretch from 100 to 350 meets four cells, those starting at 0, 100, 200 and 300.
int GuideProgrammeModel::densestStretch(double width) const
{
    // A stretch meets the most cells when it starts at the end of the first one it meets.
    int most = 0;
    for (const Cell &cell : m_cells) {
        const auto [first, last] = windowOf(cellEnd(cell), cellEnd(cell) + width);
        most = std::max(most, last - first);
    }
    return most;
}

void GuideProgrammeModel::growSlots(int count)
{
    if (count <= m_slots)
        return;
    // A new count changes the modulo and so moves programmes between slots, which is why all of
    // them are refilled.
    replaceRows(m_slots, count, [&] {
        m_slots = count;
        fillSlots();
    });
}

// Finds the last cell starting before x, then checks that x lies before its end. Both edges are
// exclusive, and a gap gives -1.
int GuideProgrammeModel::programmeAt(double x) const
{
    auto after = std::upper_bound(m_cells.begin(), m_cells.end(), x,
                                  [](double at, const Cell &cell) { return at <= cell.left; });
    if (after == m_cells.begin())
        return -1;
    const auto cell = std::prev(after);
    return x < cellEnd(*cell) ? int(cell - m_cells.begin()) : -1;
}

// Must run after the window and slot count are set, as both decide the result. Leftover contents
// of emptied slots are dropped here.
void GuideProgrammeModel::fillSlots()
{
    m_slotCell.assign(size_t(m_slots), -1);
    for (int slot = 0; slot < m_slots; ++slot)
        m_slotCell[size_t(slot)] = programmeInSlot(slot);
}

void GuideProgrammeModel::applyWindow(int first, int last)
{
    if (first == m_first && last == m_last)
        return;
    if (last - first > m_slots) {
        // More cells than slots: every programme's slot moves, so all of them take new contents.
        replaceRows(m_slots, last - first, [&] {
            m_first = first;
            m_last = last;
            m_slots = last - first;
            fillSlots();
        });
        return;
    }
    // Per slot: kept (a programme in both windows keeps its slot), emptied (it keeps the contents
    // it showed, undrawn) or given the contents of the programme that came.
    enum Change : char { Kept, Emptied, Filled };
    // Worked out before the window members change, because the one-argument programmeInSlot reads
    // the old window. With 5 slots, moving from 0–5 to 2–7 refills slots 0 and 1 with programmes 5
    // and 6 and keeps the rest.
    std::vector<Change> change(size_t(m_slots), Kept);
    for (int slot = 0; slot < m_slots; ++slot) {
        const int comes = programmeInSlot(slot, first, last);
        if (comes != programmeInSlot(slot))
            change[size_t(slot)] = comes < 0 ? Emptied : Filled;
    }
    m_first = first;
    m_last = last;
    static const QList<int> emptiedRoles{DrawnRole, ProgrammeRole};
    for (int slot = 0; slot < m_slots; ++slot) {
        const Change kind = change[size_t(slot)];
        if (kind == Kept)
            continue;
        // Neighbouring slots with the same change share one signal.
        int end = slot;
        while (end + 1 < m_slots && change[size_t(end + 1)] == kind)
            ++end;
        if (kind == Filled) {
            // Set before the signal, since views may read the data while handling it.
            for (int s = slot; s <= end; ++s)
                m_slotCell[size_t(s)] = programmeInSlot(s);
        }
        // An empty role list tells Qt that every role may have changed.
        Q_EMIT dataChanged(index(slot), index(end), kind == Emptied ? emptiedRoles : QList<int>());
        slot = end;
    }
}

// Gives the one index from first on whose remainder by the slot count equals the slot, or -1 if it
// reaches last. With 5 slots and first 7, slot 1 gets 11, provided last is at least 12.
int GuideProgrammeModel::programmeInSlot(int slot, int first, int last) const
{
    if (first >= last || m_slots == 0)
        return -1;
    // The slot count is added before the second modulo because C++ remainders of negative numbers
    // are negative.
    const int p = first + ((slot - first % m_slots) % m_slots + m_slots) % m_slots;
    return p < last ? p : -1;
}

int GuideProgrammeModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_slots;
}

QVariant GuideProgrammeModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_slots)
        return {};
    // The two differ for an emptied slot: no programme is in it, yet its old texts and geometry
    // are still returned, with drawn false.
    const int at = programmeInSlot(index.row());
    const int shows = m_slotCell[size_t(index.row())];
    static const Cell empty;
    const Cell &cell = shows >= 0 ? m_cells[size_t(shows)] : empty;
    switch (role) {
    case TitleRole: return cell.title;
    case DescriptionRole: return cell.description;
    case PeriodRole: return cell.period;
    case LeftRole: return cell.left;
    case CellWidthRole: return cell.width;
    case NowRole: return cell.now;
    case DrawnRole: return at >= 0 && cell.drawn;
    case ClockRole: return cell.clock;
    case ProgrammeRole: return at;
    default: return {};
    }
}

QHash<int, QByteArray> GuideProgrammeModel::roleNames() const
{
    return {{TitleRole, "title"},   {DescriptionRole, "description"}, {PeriodRole, "period"},
            {LeftRole, "startX"},     {CellWidthRole, "cellWidth"},     {NowRole, "now"},
            {DrawnRole, "drawn"},   {ClockRole, "clock"},             {ProgrammeRole, "programme"}};
}

} // namespace tarnovelle
