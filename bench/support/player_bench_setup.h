#pragma once

#include <QTemporaryDir>

namespace benchsupport {

// What every player bench sets up once its application stands: C number formatting (libmpv
// needs it), preferences in a file of their own, the player's info lines off, players with
// libmpv's video output and no sound; and the machine's load printed first.
class PlayerBenchSetup {
public:
    PlayerBenchSetup();

private:
    QTemporaryDir m_preferences;
};

} // namespace benchsupport
