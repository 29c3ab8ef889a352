#pragma once

// For test programs that link the views: whether the popup layers have finished their fades.

#include "views/focus_panel_state.h"

#include <QObject>

namespace testsupport {

// Whether every popup layer under `root` stands at the end of its fade, fully shown or gone.
inline bool popupFadesSettled(const QObject &root)
{
    const auto panels = root.findChildren<tarnovelle::FocusPanelState *>();
    for (const tarnovelle::FocusPanelState *panel : panels)
        if (panel->progress() != (panel->shown() ? 1.0 : 0.0))
            return false;
    return true;
}

} // namespace testsupport
