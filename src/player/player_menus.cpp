/*
 * Builds the entries of the player's option menus and passes them to the option menu. Each entry
 * pairs a label with a closure that runs when the viewer picks it. The closures hold their own
 * copies of the callback and of the mode or track id, so they do not depend on the locals of the
 * function that built them.
 */
#include "player/player_menus.h"

#include "player/logging.h"
#include "views/option_menu_controller.h"

namespace tarnovelle {

QList<std::pair<QString, VideoAspectRatio>> resizeMenuEntries()
{
    return {{QStringLiteral("Default"), VideoAspectRatio::AUTO},
            {QStringLiteral("Ratio 1:1"), VideoAspectRatio::R_1_1},
            {QStringLiteral("Ratio 4:3"), VideoAspectRatio::R_4_3},
            {QStringLiteral("Ratio 16:9"), VideoAspectRatio::R_16_9},
            {QStringLiteral("Ratio 21:9"), VideoAspectRatio::R_21_9},
            {QStringLiteral("Fill"), VideoAspectRatio::FILL},
            {QStringLiteral("Cover"), VideoAspectRatio::COVER},
            {QStringLiteral("Fit height"), VideoAspectRatio::FIT_HEIGHT},
            {QStringLiteral("Fit width"), VideoAspectRatio::FIT_WIDTH}};
}

void showResizeMenu(std::function<void(VideoAspectRatio)> setAspectRatio)
{
    const auto modes = resizeMenuEntries();
    QList<MenuAction> entries;
    // Stays 0, the "Default" entry, when the stored mode matches no entry. With 16:9 stored it
    // becomes 3.
    int selected = 0;
    for (int i = 0; i < modes.size(); ++i) {
        const VideoAspectRatio mode = modes.at(i).second;
        if (mode == globalSettings().videoAspectRatio)
            selected = i;
        entries.append(MenuAction{modes.at(i).first, [setAspectRatio, mode] {
                                      if (setAspectRatio)
                                          setAspectRatio(mode);
                                      // Applied and stored before the save, so a save that throws
                                      // still leaves the new mode in use for this run.
                                      globalSettings().videoAspectRatio = mode;
                                      try {
                                          saveSettings();
                                      } catch (const std::exception &error) {
                                          qCWarning(lcPlayer) << "settings not saved:" << error.what();
                                      }
                                  }});
    }
    openOptionMenu(std::move(entries), QStringLiteral("Resize video"), selected);
}

QString trackMenuLabel(const TrackOption &option)
{
    // The off option's label already reads as a whole, so it gets no prefix. Any other option
    // labelled "English" becomes "Track English".
    if (option.id == QLatin1String("no"))
        return option.label();
    return QStringLiteral("Track ") + option.label();
}

void showTrackMenu(TrackCommand select, const QString &kind, const TrackOptions &options)
{
    QList<MenuAction> entries;
    for (const TrackOption &option : options) {
        entries.append(MenuAction{trackMenuLabel(option), [select, id = option.id] {
                                      if (select)
                                          select(id);  // completes on its own; nothing waits here
                                  }});
    }
    // Unlike the resize menu, this passes no selected index, so openOptionMenu's default applies.
    openOptionMenu(std::move(entries), QStringLiteral("Select ") + kind + QStringLiteral(" track"));
}

} // namespace tarnovelle
