/*
 * Serves a flat list of rows to views and replaces it only as a whole, through a model reset.
 */
#include "views/label_rows_model.h"

namespace tarnovelle {

int LabelRowsModel::rowCount(const QModelIndex &parent) const
{
    // Rows have no children, so a valid parent has none to count.
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant LabelRowsModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const LabelRow &row = m_rows[std::size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
    case LabelRole: return row.label;
    // A row without an icon gives null rather than an invalid glyph, so a view can test the role
    // directly.
    case IconRole: return row.icon.isValid() ? QVariant::fromValue(row.icon) : QVariant::fromValue(nullptr);
    case ValueRole: return row.value;
    default: return {};
    }
}

QHash<int, QByteArray> LabelRowsModel::roleNames() const
{
    return {{LabelRole, "label"}, {IconRole, "icon"}, {ValueRole, "value"}};
}

QStringList LabelRowsModel::labels() const
{
    QStringList list;
    for (const LabelRow &row : m_rows)
        list << row.label;
    return list;
}

void LabelRowsModel::setRows(std::vector<LabelRow> rows)
{
    if (rows == m_rows)
        return;
    // Compared before the move below replaces the old rows.
    const bool countChanges = rows.size() != m_rows.size();
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
    // Sent after the reset, so a listener reads the new count. Swapping three rows for three
    // others resets the model without this signal.
    if (countChanges)
        Q_EMIT countChanged();
}

} // namespace tarnovelle
