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

void GuideProgrammeModel::setProgrammes(const EpgProgrammeList &programmes, const QDateTime &dayStart)
{
    if (dayStart == m_dayStart && sameCells(programmes, m_programmes))
        return;
    beginResetModel();
    m_programmes = programmes;
    m_dayStart = dayStart;
    m_cells.clear();
    m_cells.reserve(programmes.size());
    const QDateTime now = Clock::instance().now();
    const double dayUnits = guideDayUnits(dayStart);
    for (const EpgProgramme &p : programmes) {
        Cell cell;
        cell.title = p.title;
        if (p.sub_title && !p.sub_title->isEmpty())
            cell.title += QStringLiteral(" - ") + *p.sub_title;
        cell.description = p.description.value_or(QString());
        cell.period = formatProgrammeStart(p) + QStringLiteral(" - ") + formatProgrammeEnd(p);
        const double leftUnits = programmeOffset(p, dayStart);
        const double widthUnits = programmeWidth(p, dayStart);
        cell.left = leftUnits * guideUnitPx;
        cell.width = std::max(0.0, widthUnits * guideUnitPx);
        cell.now = p.start < now && p.stop > now;
        cell.drawn = isGuideCellDrawn(leftUnits, widthUnits, dayUnits);
        cell.clock = p.catchupAvailable && cell.width > clockMinWidthPx;
        m_cells.push_back(std::move(cell));
    }
    endResetModel();
}

int GuideProgrammeModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_cells.size());
}

QVariant GuideProgrammeModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= int(m_cells.size()))
        return {};
    const Cell &cell = m_cells[size_t(index.row())];
    switch (role) {
    case TitleRole: return cell.title;
    case DescriptionRole: return cell.description;
    case PeriodRole: return cell.period;
    case LeftRole: return cell.left;
    case CellWidthRole: return cell.width;
    case NowRole: return cell.now;
    case DrawnRole: return cell.drawn;
    case ClockRole: return cell.clock;
    default: return {};
    }
}

QHash<int, QByteArray> GuideProgrammeModel::roleNames() const
{
    return {{TitleRole, "title"},   {DescriptionRole, "description"}, {PeriodRole, "period"},
            {LeftRole, "startX"},     {CellWidthRole, "cellWidth"},     {NowRole, "now"},
            {DrawnRole, "drawn"},   {ClockRole, "clock"}};
}

} // namespace tarnovelle
