#pragma once

#include "catalog/category.h"
#include "catalog/playlist.h"

#include <QAbstractListModel>
#include <QObject>
#include <QTimer>
#include <QVariantAnimation>
#include <QtQml/qqmlregistration.h>

#include <optional>
#include <vector>

namespace tarnovelle {

// The filter text field of a picker: every edit restarts a 400 ms wait, after which the
// text of the last edit is reported once.
class PickerFilterFieldState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by a picker")
public:
    static constexpr int debounceMs = 400;

    explicit PickerFilterFieldState(QObject *parent = nullptr);

    Q_INVOKABLE void textEdited(const QString &text);
    void cancel() { m_timer.stop(); }
    bool pending() const { return m_timer.isActive(); }

Q_SIGNALS:
    // The text of the last edit, once the wait is over.
    void filterChanged(const QString &text);

private:
    QTimer m_timer;
    QString m_text;
};

// One shown row of a picker list.
struct PickerRow {
    QString label;
    qint64 counter = 0;
    bool favourites = false;   // the Favorites pseudo-category carries a heart
    bool current = false;      // the playlist the screen shows
};

class PickerRowsModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by a picker")
public:
    enum Role { LabelRole = Qt::UserRole + 1, CounterRole, FavouritesRole, CurrentRole };

    using QAbstractListModel::QAbstractListModel;
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void setRows(std::vector<PickerRow> rows);
    const std::vector<PickerRow> &rows() const { return m_rows; }

private:
    std::vector<PickerRow> m_rows;
};

// What both slide-in pickers share: the open flag with its 200 ms slide, the filter over the
// entries' names, the shown rows, and the reports of a choice and of the wish to close (signals). The
// list and the filter start afresh at every opening. The pickers below name it with its
// namespace, as screens do ScreenState (see there).
class PickerPanelState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("a category or playlist picker")
    Q_PROPERTY(bool open READ open NOTIFY openChanged)
    Q_PROPERTY(double openFraction READ openFraction NOTIFY openFractionChanged)
    Q_PROPERTY(QString filterText READ filterTextOrEmpty NOTIFY rowsChanged)
    Q_PROPERTY(bool nothingFound READ nothingFound NOTIFY rowsChanged)
    Q_PROPERTY(tarnovelle::PickerRowsModel *rows READ rowsModel CONSTANT)
    Q_PROPERTY(tarnovelle::PickerFilterFieldState *filterField READ filterField CONSTANT)
    Q_PROPERTY(int keyRow READ keyRow NOTIFY keyRowChanged)
    Q_PROPERTY(bool filterFocused READ filterFocused NOTIFY keyRowChanged)

public:
    static constexpr int animationMs = 200;

    bool open() const { return m_open; }
    double openFraction() const { return m_openFraction; }
    std::optional<QString> filterText() const { return m_filterText; }
    QString filterTextOrEmpty() const { return m_filterText.value_or(QString()); }
    bool nothingFound() const { return m_shown.empty(); }
    PickerRowsModel *rowsModel() { return &m_rows; }
    PickerFilterFieldState *filterField() { return &m_filterField; }
    const std::vector<PickerRow> &shownRows() const { return m_rows.rows(); }

    // The list's filter step (the filter field reports here after its wait).
    void onFilterChanged(const QString &text);

    // A tap on the row at `row` of the shown list.
    Q_INVOKABLE void chooseRow(int row);

    // Keys for a screen that lets the viewer pick by keyboard: the row the keys highlight, at
    // each opening the current entry's (else the first), moved within the shown rows and chosen
    // like a tap. Up from the first row gives the keys to the filter field (-1), from where down
    // or select return to the first row.
    int keyRow() const { return m_keyRow; }
    bool filterFocused() const { return m_open && m_keyRow < 0; }
    void moveKeyRow(int delta);
    void chooseKeyRow();
    // The viewer tapped into the filter field.
    Q_INVOKABLE void focusFilter() { setKeyRow(-1); }
    // The close button of the filter field.
    Q_INVOKABLE void closeTapped();

Q_SIGNALS:
    void openChanged();
    void openFractionChanged();
    void rowsChanged();
    void keyRowChanged();
    // A choice was reported, or the close button tapped: the screen closes the picker.
    void closeRequested();

protected:
    PickerPanelState(bool open, QObject *parent);
    ~PickerPanelState() override;

    // The screen redrew the panel: runs the slide towards the open flag, recomputes the rows and,
    // at an opening, puts the keys on the current entry's row.
    void redraw(bool open);
    void recompute();

    virtual int entryCount() const = 0;
    virtual QString entryName(int index) const = 0;
    virtual PickerRow rowFor(int entryIndex, int position) const = 0;
    virtual void reportChoice(int entryIndex) = 0;

private:
    void applyOpen(bool open);
    void setOpenFraction(double value);
    void setKeyRow(int row);

    bool m_open = false;
    double m_openFraction = 0.01;
    double m_animationValue = 0.0;
    QVariantAnimation *m_animation = nullptr;
    std::optional<QString> m_filterText;
    std::vector<int> m_shown;   // indexes into the entries
    int m_keyRow = -1;
    PickerRowsModel m_rows;
    PickerFilterFieldState m_filterField;
};

// Lets the viewer switch the category the screen shows.
class CategoryPickerState : public tarnovelle::PickerPanelState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the hosting screen")
public:
    CategoryPickerState(bool open, CategoryList categories, QObject *parent = nullptr);

    // The screen redrew the panel with new inputs; `current` is the category it shows, marked
    // in the list.
    void update(bool open, CategoryList categories, CategoryPtr current = nullptr);
    const CategoryList &categories() const { return m_categories; }

Q_SIGNALS:
    void categoryChosen(tarnovelle::CategoryPtr category);

protected:
    int entryCount() const override { return int(m_categories.size()); }
    QString entryName(int index) const override;
    PickerRow rowFor(int entryIndex, int position) const override;
    void reportChoice(int entryIndex) override;

private:
    CategoryList m_categories;
    CategoryPtr m_current;
};

// Lets the viewer switch to another loaded playlist. It reads the list it is given in place
// (the screen's loaded playlists), so it always lists what is loaded now.
class PlaylistPickerState : public tarnovelle::PickerPanelState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the hosting screen")
public:
    PlaylistPickerState(PlaylistPtr currentPlaylist, bool open, const std::vector<PlaylistPtr> *playlists,
                        QObject *parent = nullptr);

    void update(PlaylistPtr currentPlaylist, bool open);

Q_SIGNALS:
    void playlistChosen(const QString &listId, tarnovelle::CategoryPtr category);

protected:
    int entryCount() const override { return int(m_playlists->size()); }
    QString entryName(int index) const override;
    PickerRow rowFor(int entryIndex, int position) const override;
    void reportChoice(int entryIndex) override;

private:
    PlaylistPtr m_currentPlaylist;
    const std::vector<PlaylistPtr> *m_playlists;
};

// "Playlist " and the position for a playlist whose account has no name.
QString playlistDisplayName(const Playlist &playlist, int position);

} // namespace tarnovelle
