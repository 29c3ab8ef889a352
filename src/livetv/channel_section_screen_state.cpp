/*
 * Carries out the channel menu's favourite and hide entries and records the category opened last.
 * Both actions are coroutines that write the preference, check that the screen still exists, and
 * then load channels again through the subclass's selectCategory(). A failed write is logged and
 * leaves the selection and the shown channels as they were.
 */
#include "livetv/channel_section_screen_state.h"

#include "catalog/last_opened.h"
#include "catalog/playlist_preference_ops.h"
#include "livetv/logging.h"
#include "shell/navigator.h"
#include "views/option_menu_controller.h"

#include <QPointer>

#include <algorithm>

namespace tarnovelle {

ChannelSectionScreenState::ChannelSectionScreenState(const ScreenContext &context, QString route, QObject *parent)
    : SectionScreenState(context, std::move(route), parent)
{
}

void ChannelSectionScreenState::openChannelMenu(const ChannelPtr &channel, QList<MenuAction> entries)
{
    if (!channel)
        return;
    // The menu's entries may be run after the screen is gone, so they hold a guarded pointer
    // instead of `this`.
    QPointer<ChannelSectionScreenState> self(this);
    entries.append({(channel->favorite ? QStringLiteral("Remove from") : QStringLiteral("Add to"))
                        + QStringLiteral(" favorites"),
                    [self, channel] {
                        if (!self)
                            return;
                        // A QCoro task starts at once and runs on after its Task object is
                        // dropped, so nothing has to wait for it.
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
    if (!channel || !preferences())
        co_return;
    QPointer<ChannelSectionScreenState> self(this);
    try {
        QCoro::Task<void> marking =
            setItemFavourite(store(), *preferences(), favouritesCategory(), !channel->favorite, channel);
        co_await std::move(marking);
    } catch (const std::exception &e) {
        qCWarning(lcLiveTv) << "changing the favourite failed:" << e.what();
        co_return;
    }
    // The screen may have been destroyed during the wait; its members must not be touched before
    // this check.
    if (!self)
        co_return;
    QCoro::Task<void> selecting = selectCategory(selectedCategory(), playlist());
    co_await std::move(selecting);
}

QCoro::Task<void> ChannelSectionScreenState::hideCategory()
{
    const CategoryPtr category = selectedCategory();
    if (!category || !preferences())
        co_return;
    // Taken before the wait, while the list still has the category in its old place.
    QPointer<ChannelSectionScreenState> self(this);
    // A category that is not listed (one handed in by the search) has no place to refill.
    const std::optional<std::size_t> position = categoryPosition(categories(), category);
    try {
        // The mark is flipped, so a category that is already hidden would be shown again.
        QCoro::Task<void> hiding = setCategoryHidden(*preferences(), category, !category->hidden);
        co_await std::move(hiding);
    } catch (const std::exception &e) {
        qCWarning(lcLiveTv) << "hiding the category failed:" << e.what();
        co_return;
    }
    if (!self)
        co_return;
    // The shown list follows from the whole one, without the category now hidden.
    CategoryList listed = categories();
    CategoryPtr next = dropHiddenCategories(listed, position, category);
    // The last category of the list gives way to the one before it.
    if (next && next->hidden && position && !listed.empty())
        next = listed.back();
    // Set even when there is no next category, which leaves the selection empty and loads nothing.
    setSelectedCategory(next);
    // The category taking its place is shown at once, so the list, the picker's mark and the
    // channels agree.
    if (next && next != category) {
        QCoro::Task<void> selecting = selectCategory(next, playlist());
        co_await std::move(selecting);
    }
}

// Say the record names stream 7 of this playlist. If `channels` lists 7, the category is saved
// with 7; if not, but 7 is playing, the record stays untouched; otherwise the category is saved
// without a stream. The all-channels category is never recorded.
void ChannelSectionScreenState::rememberShownCategory(const std::vector<ChannelPtr> &channels, const ChannelPtr &playing)
{
    const CategoryPtr selected = selectedCategory();
    if (!selected || selected->category_id == kAllCategoryId || !playlist())
        return;
    Settings &settings = globalSettings();
    const QString &listId = playlist()->account.list_id;
    std::optional<qint64> stream;
    // A record of another playlist is ignored, as its stream id means nothing in this one.
    if (const std::optional<LastOpened> &record = settings.channelLastOpened;
        record && record->list_id == listId && record->stream) {
        const qint64 id = *record->stream;
        if (std::any_of(channels.begin(), channels.end(), [id](const ChannelPtr &c) { return c && c->stream_id == id; }))
            stream = id;
        else if (playing && playing->stream_id == id && playing->list_id == listId)
            return;
    }
    rememberLastOpened(settings, selected->category_id, listId, route(), stream);
}

} // namespace tarnovelle
