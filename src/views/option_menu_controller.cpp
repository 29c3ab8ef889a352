#include "views/option_menu_controller.h"

#include "views/logging.h"

namespace tarnovelle {

OptionMenuController::OptionMenuController()
{
    m_publisher.remember();
}

QCoro::Task<bool> OptionMenuController::keyDown(int)
{
    moveBy(1);
    co_return true;
}

QCoro::Task<bool> OptionMenuController::keyUp(int)
{
    moveBy(-1);
    co_return true;
}

QCoro::Task<bool> OptionMenuController::keySelect()
{
    choose(m_selectedIndex);
    co_return true;
}

QCoro::Task<BackAnswer> OptionMenuController::keyBack()
{
    close();
    co_return BackAnswer::Stay;
}


void OptionMenuController::openOptionMenu(QList<MenuAction> entries, const QString &title,
                                          int selectedIndex, std::optional<QString> subtitle)
{
    entries.append(MenuAction{QStringLiteral("Back"), [this] { close(); }});
    m_entries = std::move(entries);
    // A stored index may point past a list that has since become shorter.
    m_selectedIndex = std::clamp(selectedIndex, 0, int(m_entries.size()) - 1);
    m_title = title;
    m_subtitle = std::move(subtitle);
    m_visible = true;
    qCInfo(lcViews).noquote() << "option menu open:" << redact(title);
    m_publisher.publish();
}

void OptionMenuController::close()
{
    if (!m_visible && m_entries.isEmpty())
        return;
    m_entries.clear();
    m_visible = false;
    qCInfo(lcViews) << "option menu closed";
    m_publisher.publish();
}

QStringList OptionMenuController::labels() const
{
    QStringList labels;
    labels.reserve(m_entries.size());
    for (const MenuAction &entry : m_entries)
        labels.append(entry.label);
    return labels;
}

void OptionMenuController::moveBy(int delta)
{
    const int count = int(m_entries.size());
    if (count == 0)
        return;
    // The step of a held arrow is ignored: the menu moves one entry per accepted key.
    int next = m_selectedIndex + (delta > 0 ? 1 : -1);
    if (next >= count)
        next = 0;
    else if (next < 0)
        next = count - 1;
    m_selectedIndex = next;
    m_publisher.publish();
}

void OptionMenuController::choose(int index)
{
    if (index < 0 || index >= m_entries.size())
        return;
    // Closed first, so an action that opens another menu shows it and a failing action leaves
    // no menu behind.
    const std::function<void()> action = m_entries.at(index).action;
    close();
    runAction(action, "option menu action");
}

void OptionMenuController::tapEntry(int index)
{
    choose(index);
}

void openOptionMenu(QList<MenuAction> entries, const QString &title, int selectedIndex,
                    std::optional<QString> subtitle)
{
    OptionMenuController::instance().openOptionMenu(std::move(entries), title, selectedIndex,
                                                    std::move(subtitle));
}

} // namespace tarnovelle
