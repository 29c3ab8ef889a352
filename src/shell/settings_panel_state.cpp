#include "shell/settings_panel_state.h"

#include <algorithm>

namespace tarnovelle {

SettingsPanelState::SettingsPanelState(QObject *parent) : QObject(parent)
{
    auto step = [this](void (SettingsPanelState::*move)(int)) {
        return [this, move](int s) -> QCoro::Task<bool> {
            (this->*move)(s);
            co_return true;
        };
    };
    keys.onUp = step(&SettingsPanelState::moveUp);
    keys.onDown = step(&SettingsPanelState::moveDown);
    keys.onSelect = [this](int) -> QCoro::Task<bool> {
        if (m_highlightedRow >= 0)
            chooseRow(m_highlightedRow);
        co_return true;
    };
    keys.onLeft = noopKeyHandler;
    keys.onRight = noopKeyHandler;
    keys.onLongSelect = noopKeyHandler;
    keys.onBack = noopKeyHandler;
}

void SettingsPanelState::setNode(SettingsNodePtr node)
{
    const bool sameNode = m_node && node && m_node->title == node->title;
    if (sameNode && m_highlightedRow < int(node->children.size())) {
        if (m_openedRow >= 0)
            m_highlightedRow = m_openedRow;
    } else {
        m_highlightedRow = -1;
        m_openedRow = -1;
    }
    m_node = std::move(node);
    Q_EMIT changed();
}

QVariantList SettingsPanelState::rowsForView() const
{
    QVariantList rows;
    if (!m_node)
        return rows;
    for (const SettingsNodePtr &child : m_node->children) {
        rows.append(QVariantMap{
            {QStringLiteral("title"), child->title},
            {QStringLiteral("icon"), child->icon ? QVariant(*child->icon) : QVariant()},
            {QStringLiteral("mirrored"), child->mirroredIcon},
        });
    }
    return rows;
}

void SettingsPanelState::setFocused(bool focused)
{
    if (m_focused == focused)
        return;
    m_focused = focused;
    Q_EMIT changed();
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
    if (onOpen)
        onOpen(row);
    m_openedRow = row;
    m_highlightedRow = row;
    Q_EMIT changed();
}

void SettingsPanelState::setHighlightedRow(int row)
{
    if (row == m_highlightedRow)
        return;
    m_highlightedRow = row;
    Q_EMIT changed();
}

void SettingsPanelState::moveUp(int step)
{
    if (rowCount() == 0)
        return;
    setHighlightedRow(std::max(0, m_highlightedRow - 1));
    Q_EMIT scrollToRow(m_highlightedRow, scrollMs / std::max(1, step));
}

void SettingsPanelState::moveDown(int step)
{
    if (rowCount() == 0)
        return;
    const int last = rowCount() - 1;
    int row = m_highlightedRow + 1;
    if (row > last)
        row = step == 1 ? 0 : last;
    setHighlightedRow(row);
    Q_EMIT scrollToRow(m_highlightedRow, scrollMs / std::max(1, step));
}

} // namespace tarnovelle
