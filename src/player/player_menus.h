#pragma once

#include "catalog/settings.h"
#include "player/player_types.h"

#include <QList>
#include <QString>

#include <functional>
#include <utility>

namespace tarnovelle {

// The picture modes in the order of the "Resize video" menu (not the order of the enum).
QList<std::pair<QString, VideoAspectRatio>> resizeMenuEntries();

// Opens "Resize video" with the stored mode selected. A choice applies the mode through the
// caller's slot, stores it in the settings and saves them.
void showResizeMenu(std::function<void(VideoAspectRatio)> setAspectRatio);

// Opens "Select <kind> track" with one entry per option; a choice calls select with its id.
// Callers pass their player host's track command of the same kind ("video", "audio", "subtitle").
void showTrackMenu(TrackCommand select, const QString &kind, const TrackOptions &options);

// "Track disabled" for the off option, else "Track " and the option's label.
QString trackMenuLabel(const TrackOption &option);

} // namespace tarnovelle
