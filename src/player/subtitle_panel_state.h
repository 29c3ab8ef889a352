#pragma once

#include "player/player_types.h"
#include "player/subtitle_search.h"
#include "views/column_key_receiver.h"

#include <QAbstractListModel>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

namespace tarnovelle {

// The panel's rows: the stream's own subtitle tracks, then the online languages.
class SubtitleRowsModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the subtitle panel")
public:
    enum Role { TextRole = Qt::UserRole + 1, FocusedRole };

    using QAbstractListModel::QAbstractListModel;
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void setRows(QStringList texts, int focused);
    void setFocused(int row);
    const QStringList &texts() const { return m_texts; }

private:
    QStringList m_texts;
    int m_focused = 0;
};

// What the player screen gives its subtitle panel.
struct SubtitlePanelInput {
    SubtitleSearchInput search;                   // title, season, episode, release date, metadata title
    std::optional<QString> rememberedLanguage;    // the last online language of this content type
    TrackOptions tracks;                          // the stream's own subtitle tracks
    // A found subtitle (text, language) and an embedded track chosen (id).
    std::function<QCoro::Task<>(QString text, QString language)> onSubtitleText;
    std::function<QCoro::Task<>(QString id)> onTrackChosen;
};

// The subtitle panel of the player screen: the rows, the key focus among them, and the online
// search. Only the newest search hands its text over: a search that a later choice made stale
// (the silent search of the remembered language, or the viewer's own earlier choice) gives
// nothing when it ends.
class SubtitlePanelState : public QObject, public ColumnKeyReceiver {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the player screen")
    Q_PROPERTY(tarnovelle::SubtitleRowsModel *rows READ rows CONSTANT)
    Q_PROPERTY(int focusedRow READ focusedRow NOTIFY focusedRowChanged)

public:
    // Installs its key handlers into `keys` (the screen's set for the panel) and starts.
    explicit SubtitlePanelState(SubtitlePanelInput input, QObject *parent = nullptr);
    ~SubtitlePanelState() override;

    SubtitleRowsModel *rows() { return &m_rows; }
    int focusedRow() const { return m_focused; }
    int rowCount() const { return int(m_input.tracks.size() + m_languages.size()); }
    const QStringList &languages() const { return m_languages; }
    double scrollAlignment() const { return m_languages.size() >= 7 ? 0.4 : 0.0; }
    QString rowText(int row) const;

    // The stream's subtitle tracks changed (the player announces them after opening).
    void setSubtitleTracks(const TrackOptions &tracks);

    // Runs the search for a language; only the newest search hands its text over.
    QCoro::Task<> findAndApplySubtitle(QString language, bool showProgress);
    // Ends the running search: its requests, its overlay and its message (the panel closed).
    void abandonSearch();
    bool searchRunning() const { return m_searchOwner != nullptr; }

    // A tap on a row: focus it, then do what select does (the search is not awaited).
    Q_INVOKABLE void tapRow(int row);

    // Its keys: up and down move, select (held too) chooses; left and right do nothing, back is
    // not taken (the player closes the panel).
    QCoro::Task<bool> keyUp(int step) override;
    QCoro::Task<bool> keyDown(int step) override;
    QCoro::Task<bool> keySelect() override;
    QCoro::Task<bool> keyLongSelect() override { return keySelect(); }
    QCoro::Task<bool> refocus() override;

    // Whether the list jumps (rather than animates) to the focused row for this repeat step,
    // and the animation's length in ms.
    bool jumpsFor(int step) const;
    static int scrollDurationFor(int step) { return 350 / std::max(1, step); }

Q_SIGNALS:
    void focusedRowChanged();
    void rowsChanged();
    // The view scrolls its list over `durationMs` (0: at once), the row's top at `alignment` of
    // the room above a row.
    void scrollRequested(int row, int durationMs, qreal alignment);

private:
    // Asks the view to bring the focused row into view for a key's repeat step.
    void requestScroll(int step);
    void startSubtitlePanel();
    void rebuildRows();
    void moveFocus(int row, int step);
    QCoro::Task<> selectRow(int row);

    SubtitlePanelInput m_input;
    QStringList m_languages;
    SubtitleRowsModel m_rows;
    int m_focused = 0;
    quint64 m_searchGeneration = 0;
    // The running search's requests end with this object, and so with the panel.
    std::unique_ptr<QObject> m_searchOwner;
};

} // namespace tarnovelle
