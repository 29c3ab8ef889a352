#pragma once

#include "player/subtitle_panel_state.h"
#include "player/watch_progress.h"

#include <QObject>

namespace tarnovelle {

class PlayerHost;

// The player's subtitle choice: its panel, made with what the online search needs of the item
// and the language last chosen for the item's type, kept up with the stream's own tracks. An
// embedded track chosen goes to the player and forgets that language; a downloaded subtitle
// goes to the player and its language is remembered. `applied` follows either.
class SubtitleChoice : public QObject {
    Q_OBJECT

public:
    SubtitleChoice(PlayerHost *host, PlayedItem item, QObject *parent = nullptr);

    SubtitlePanelState *panel() const { return m_panel; }

Q_SIGNALS:
    void applied();

private:
    QCoro::Task<> rememberLanguage(std::optional<QString> language);
    QCoro::Task<> chooseEmbeddedTrack(QString id);
    QCoro::Task<> applyDownloadedSubtitle(QString text, QString language);

    PlayerHost *m_host;
    PlayedItem m_item;
    SubtitlePanelState *m_panel = nullptr;
};

} // namespace tarnovelle
