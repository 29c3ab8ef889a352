/*
 * Puts the process into the state the player benches share and replaces the factory that makes
 * media players.
 */
#include "support/player_bench_setup.h"

#include "support/bench_figures.h"

#include "catalog/preferences_store.h"
#include "player/mpv_player.h"

#include <clocale>

namespace benchsupport {

PlayerBenchSetup::PlayerBenchSetup()
{
    // Qt's application constructor applies the user's locale, so this has to run after it.
    std::setlocale(LC_NUMERIC, "C");
    tarnovelle::PreferencesStore::useFile(m_preferences.filePath(QStringLiteral("prefs.ini")));
    qputenv("QT_LOGGING_RULES", "tarnovelle.player.info=false");
    printMachineLoad();
    tarnovelle::mediaPlayerFactory() = [] {
        return std::make_unique<tarnovelle::MpvPlayer>(
            tarnovelle::MpvOutputs{QStringLiteral("libmpv"), QStringLiteral("null")});
    };
}

} // namespace benchsupport
