/*
 * Turns one node of the settings tree into a list of rows and tracks which row is highlighted and
 * which is opened. A choice ends in one of two ways: a row with an action runs it and leaves both
 * marks alone, while a row without one is announced through a signal and then becomes both
 * highlighted and opened. Both marks are changed in one place, so listeners hear only about the
 * mark that really moved. The row model and the column hold the same node and must be given a new
 * one together.
 */
#include "shell/settings_panel_state.h"

#include <algorithm>

namespace tarnovelle {

int SettingsRowsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() || !m_node ? 0 : int(m_node->children.size());
}

QVariant SettingsRowsModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    // Needs the check above: it rejects an out-of-range row, and without a node no row is in
    // range.
    const SettingsNode &child = *m_node->children[std::size_t(index.row())];
    switch (role) {
    case TitleRole: return child.title;
    case IconRole: return child.icon ? QVariant(*child.icon) : QVariant();
    case MirroredRole: return child.mirroredIcon;
    default: return {};
    }
}

QHash<int, QByteArray> SettingsRowsModel::roleNames() const
{
    return {{TitleRole, "title"}, {IconRole, "icon"}, {MirroredRole, "mirrored"}};
}

void SettingsRowsModel::setNode(SettingsNodePtr node)
{
    beginResetModel();
    m_node = std::move(node);
    endResetModel();
}

SettingsPanelState::SettingsPanelState(QObject *parent) : QObject(parent) {}

QCoro::Task<bool> SettingsPanelState::keyUp(int step)
{
    moveUp(step);
    co_return true;
}

QCoro::Task<bool> SettingsPanelState::keyDown(int step)
{
    moveDown(step);
    co_return true;
}

QCoro::Task<bool> SettingsPanelState::keySelect()
{
    if (m_highlightedRow >= 0)
        chooseRow(m_highlightedRow);
    co_return true;
}

void SettingsPanelState::setNode(SettingsNodePtr node)
{
    // Nodes are matched by title, not by pointer, so a rebuilt tree can keep its marks. The
    // highlight then returns to the opened row, if there is one.
    const bool sameNode = m_node && node && m_node->title == node->title;
    int highlighted = m_highlightedRow;
    int opened = m_openedRow;
    if (sameNode && m_highlightedRow < int(node->children.size())) {
        if (m_openedRow >= 0)
            highlighted = m_openedRow;
    } else {
        highlighted = -1;
        opened = -1;
    }
    m_node = std::move(node);
    m_rows.setNode(m_node);
    Q_EMIT nodeChanged();
    setRows(highlighted, opened);
}

void SettingsPanelState::setRows(int highlighted, int opened)
{
    const bool highlightMoved = highlighted != m_highlightedRow;
    const bool openedMoved = opened != m_openedRow;
    m_highlightedRow = highlighted;
    m_openedRow = opened;
    if (highlightMoved)
        Q_EMIT highlightedRowChanged();
    if (openedMoved)
        Q_EMIT openedRowChanged();
}

void SettingsPanelState::setFocused(bool focused)
{
    if (m_focused == focused)
        return;
    m_focused = focused;
    Q_EMIT focusedChanged();
}

bool SettingsPanelState::opensChildren(int row) const
{
    return row >= 0 && row < rowCount() && !m_node->children[std::size_t(row)]->onTap;
}

void SettingsPanelState::chooseRow(int row)
{
    if (row < 0 || row >= rowCount())
        return;
    // Kept alive: the action may rebuild the tree this node belongs to.
    const SettingsNodePtr child = m_node->children[std::size_t(row)];
    if (child->onTap) {
        child->onTap();
        return;
    }
    Q_EMIT rowOpened(row);
    // Comes after the signal because a listener may call setNode on this column, which puts the
    // highlight back on the old opened row. With row 0 open and row 2 chosen, this line makes 2
    // final.
    setRows(row, row);
}

void SettingsPanelState::setHighlightedRow(int row)
{
    setRows(row, m_openedRow);
}

void SettingsPanelState::moveUp(int step)
{
    if (rowCount() == 0)
        return;
    setHighlightedRow(std::max(0, m_highlightedRow - 1));
    Q_EMIT scrollRequested(m_highlightedRow, scrollMs / std::max(1, step), 0.0);
}

void SettingsPanelState::moveDown(int step)
{
    if (rowCount() == 0)
        return;
    const int last = rowCount() - 1;
    int row = m_highlightedRow + 1;
    // Past the end, a single press wraps to the first row, while other steps stop on the last.
    // Moving up never wraps.
    if (row > last)
        row = isSinglePress(step) ? 0 : last;
    setHighlightedRow(row);
    // A larger step shortens the scroll: step 5 gives 350 / 5 = 70 ms. A step of 0 counts as 1.
    Q_EMIT scrollRequested(m_highlightedRow, scrollMs / std::max(1, step), 0.0);
}

} // namespace tarnovelle
