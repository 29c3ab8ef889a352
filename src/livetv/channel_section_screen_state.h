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
    // Hides the selected category; the category after it in the list takes its place.
    QCoro::Task<void> hideCategory();

protected:
    // Opens the channel's menu: the screen's own entries first, then the favourite entry and
    // "Hide category".
    void openChannelMenu(const ChannelPtr &channel, QList<MenuAction> entries = {});
    // The selected category changed because the one shown was hidden.
    virtual void categoryHidden() = 0;
};

} // namespace tarnovelle
