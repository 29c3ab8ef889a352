#include "livetv/channel_section_screen_state.h"

#include "catalog/playlist_preference_ops.h"
#include "livetv/logging.h"
#include "shell/navigator.h"
#include "views/option_menu_controller.h"

#include <QPointer>

namespace tarnovelle {

ChannelSectionScreenState::ChannelSectionScreenState(const ScreenContext &context, QString route, QObject *parent)
    : SectionScreenState(context, std::move(route), parent)
{
}

void ChannelSectionScreenState::openChannelMenu(const ChannelPtr &channel, QList<MenuAction> entries)
{
    if (!channel)
        return;
    QPointer<ChannelSectionScreenState> self(this);
    entries.append({(channel->favorite ? QStringLiteral("Remove from") : QStringLiteral("Add to"))
                        + QStringLiteral(" favorites"),
                    [self, channel] {
                        if (!self)
                            return;
                        QCoro::Task<void> marking = self->toggleFavourite(channel);
                        Q_UNUSED(marking);
                    }});
    entries.append({QStringLiteral("Hide category"), [self] {
                        if (!self)
                            return;
                        QCoro::Task<void> hiding = self->hideCategory();
                        Q_UNUSED(hiding);
                    }});
    openOptionMenu(entries, channel->name, -1);
}

QCoro::Task<void> ChannelSectionScreenState::toggleFavourite(ChannelPtr channel)
{
    if (!channel || !m_preferences)
        co_return;
    QPointer<ChannelSectionScreenState> self(this);
    try {
        QCoro::Task<void> marking =
            setItemFavourite(store(), *m_preferences, favouritesCategory(), !channel->favorite, channel);
        co_await std::move(marking);
    } catch (const std::exception &e) {
        qCWarning(lcLiveTv) << "changing the favourite failed:" << e.what();
        co_return;
    }
    if (!self)
        co_return;
    QCoro::Task<void> selecting = selectCategory(m_selectedCategory, m_playlist);
    co_await std::move(selecting);
}

QCoro::Task<void> ChannelSectionScreenState::hideCategory()
{
    const CategoryPtr category = m_selectedCategory;
    if (!category || !m_preferences)
        co_return;
    QPointer<ChannelSectionScreenState> self(this);
    // A category that is not listed (one handed in by the search) has no place to refill.
    const std::optional<std::size_t> position = categoryPosition(m_categories, category);
    try {
        QCoro::Task<void> hiding = setCategoryHidden(*m_preferences, category, !category->hidden);
        co_await std::move(hiding);
    } catch (const std::exception &e) {
        qCWarning(lcLiveTv) << "hiding the category failed:" << e.what();
        co_return;
    }
    if (!self)
        co_return;
    m_selectedCategory = dropHiddenCategories(m_categories, position, m_selectedCategory);
    categoryHidden();
}

} // namespace tarnovelle
