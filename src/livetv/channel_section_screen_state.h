#pragma once

#include "catalog/catalog_item.h"
#include "catalog/category.h"
#include "catalog/playlist.h"
#include "shell/section_screen_state.h"
#include "views/menu_action.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <vector>

namespace tarnovelle {

// The section screens of channels (live TV and the guide): a category's channels, with the
// channel menu and what its entries do — a channel into or out of the favourites, the shown
// category hidden.
class ChannelSectionScreenState : public tarnovelle::SectionScreenState {
    Q_OBJECT
    QML_ANONYMOUS

public:
    ChannelSectionScreenState(const ScreenContext &context, QString route, QObject *parent = nullptr);

    // Loads the category's channels of the playlist (the selected category when none is given).
    virtual QCoro::Task<void> selectCategory(CategoryPtr category, PlaylistPtr playlist) = 0;
    // Marks or unmarks the channel as a favourite, then reads the selected category again, so
    // a shown Favorites category lists the change at once.
    QCoro::Task<void> toggleFavourite(ChannelPtr channel);
    // Hides the selected category; the category after it in the list (the one before it, for
    // the last) takes its place and is shown at once.
    QCoro::Task<void> hideCategory();

protected:
    // Opens the channel's menu: the screen's own entries first, then the favourite entry and
    // "Hide category".
    void openChannelMenu(const ChannelPtr &channel, QList<MenuAction> entries = {});
    // Remembers the selected category as the one opened last, once its channels are shown. The
    // record also names the channel played last, which the next visit plays again: a category
    // that lists that channel keeps it in the record, and while that channel plays (`playing`)
    // a category that does not list it leaves the record as it is. A channel played before the
    // category's remembering (which waits for its first EPG batch) thus stays the one restored.
    void rememberShownCategory(const std::vector<ChannelPtr> &channels, const ChannelPtr &playing = {});
};

} // namespace tarnovelle
