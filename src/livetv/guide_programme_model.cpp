#include "livetv/guide_programme_model.h"

#include "core/clock.h"
#include "catalog/programme_time.h"
#include "livetv/guide_geometry.h"

#include <algorithm>

namespace tarnovelle {

namespace {

// The clock icon needs this much room beside the texts.
constexpr double clockMinWidthPx = 100.0;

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
        if (p.sub_title && !p.sub_title->isEmpty())
            cell.title += QStringLiteral(" - ") + *p.sub_title;
        cell.description = p.description.value_or(QString());
        cell.period = formatProgrammePeriod(p);
        const double leftUnits = programmeOffset(p, dayStart);
        const double widthUnits = programmeWidth(p, dayStart);
        cell.left = leftUnits * guideUnitPx;
        cell.width = std::max(0.0, widthUnits * guideUnitPx);
        cell.now = p.start < now && p.stop > now;
        cell.drawn = isGuideCellDrawn(leftUnits, widthUnits, dayUnits);
        cell.clock = p.catchupAvailable && cell.width > clockMinWidthPx;
        cells.push_back(std::move(cell));
    }
    // Cells of the stretch shown so far; the rest arrive as it moves.
    int first = 0;
    int last = 0;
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
    });
}

bool GuideProgrammeModel::covers(double needFrom, double needTo) const
{
    return m_shownTo >= m_shownFrom && needFrom >= m_shownFrom && needTo <= m_shownTo;
}

void GuideProgrammeModel::showStretch(double needFrom, double needTo, double margin)
{
    if (covers(needFrom, needTo))
        return;
    m_shownFrom = needFrom - margin;
    m_shownTo = needTo + margin;
    int first = 0;
    while (first < int(m_cells.size()) && cellEnd(m_cells[size_t(first)]) < m_shownFrom)
        ++first;
    int last = first;
    while (last < int(m_cells.size()) && m_cells[size_t(last)].left <= m_shownTo)
        ++last;
    applyWindow(first, last);
}

void GuideProgrammeModel::applyWindow(int first, int last)
{
    if (first == m_first && last == m_last)
        return;
    const int oldFirst = m_first;
    const int oldLast = m_last;
    if (last - first > m_slots) {
        // More cells than slots: every programme's slot moves, so all of them take new contents.
        replaceRows(m_slots, last - first, [&] {
            m_first = first;
            m_last = last;
            m_slots = last - first;
        });
        return;
    }
    m_first = first;
    m_last = last;
    // The slots of the programmes that left or came; a programme in both windows keeps its slot.
    std::vector<bool> changed(size_t(m_slots), false);
    int count = 0;
    auto mark = [&](int from, int to, int keptFrom, int keptTo) {
        for (int p = from; p < to && count < m_slots; ++p) {
            if (p >= keptFrom && p < keptTo)
                continue;
            const size_t slot = size_t(p % m_slots);
            if (!changed[slot]) {
                changed[slot] = true;
                ++count;
            }
        }
    };
    mark(oldFirst, oldLast, first, last);
    mark(first, last, oldFirst, oldLast);
    if (count == m_slots) {
        Q_EMIT dataChanged(index(0), index(m_slots - 1));
        return;
    }
    for (int slot = 0; slot < m_slots; ++slot) {
        if (!changed[size_t(slot)])
            continue;
        int end = slot;
        while (end + 1 < m_slots && changed[size_t(end + 1)])
            ++end;
        Q_EMIT dataChanged(index(slot), index(end));
        slot = end;
    }
}

int GuideProgrammeModel::programmeInSlot(int slot) const
{
    if (m_first >= m_last || m_slots == 0)
        return -1;
    const int p = m_first + ((slot - m_first % m_slots) % m_slots + m_slots) % m_slots;
    return p < m_last ? p : -1;
}

int GuideProgrammeModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_slots;
}

QVariant GuideProgrammeModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_slots)
        return {};
    const int at = programmeInSlot(index.row());
    static const Cell empty;
    const Cell &cell = at >= 0 ? m_cells[size_t(at)] : empty;
    switch (role) {
    case TitleRole: return cell.title;
    case DescriptionRole: return cell.description;
    case PeriodRole: return cell.period;
    case LeftRole: return cell.left;
    case CellWidthRole: return cell.width;
    case NowRole: return cell.now;
    case DrawnRole: return cell.drawn;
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
