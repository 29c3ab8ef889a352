/*
 * Runs the slide-in pickers for categories and playlists. A screen calls update(), which stores
 * the new inputs and then calls redraw(): this starts the slide, filters the entries and, at an
 * opening, places the key row. Typed text arrives later through the filter field's timer and
 * causes only a recompute. The base class works on shown rows and maps them to entries through
 * m_shown, while the subclasses supply names, rows and the report of a choice. A choice is
 * reported first and the wish to close after it; the panel does not close itself.
 */
#include "shell/picker_state.h"

#include <algorithm>

namespace tarnovelle {

QString playlistDisplayName(const Playlist &playlist, int position)
{
    // A missing name and an empty one are treated alike; position is printed as passed, so 3 gives
    // "Playlist 3".
    if (playlist.account.playlistName && !playlist.account.playlistName->isEmpty())
        return *playlist.account.playlistName;
    return QStringLiteral("Playlist ") + QString::number(position);
}

PickerFilterFieldState::PickerFilterFieldState(QObject *parent) : QObject(parent)
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(debounceMs);
    connect(&m_timer, &QTimer::timeout, this, [this] { Q_EMIT filterChanged(m_text); });
}

void PickerFilterFieldState::textEdited(const QString &text)
{
    m_text = text;
    // Starting a running timer begins its wait again: "a", "ab" and "abc" typed within 400 ms of
    // each other report only "abc".
    m_timer.start();
}

int PickerRowsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant PickerRowsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= int(m_rows.size()))
        return {};
    const PickerRow &row = m_rows[std::size_t(index.row())];
    switch (role) {
    case LabelRole: return row.label;
    case CounterRole: return row.counter;
    case FavouritesRole: return row.favourites;
    case CurrentRole: return row.current;
    default: return {};
    }
}

QHash<int, QByteArray> PickerRowsModel::roleNames() const
{
    return {{LabelRole, "label"}, {CounterRole, "counter"}, {FavouritesRole, "favourites"}, {CurrentRole, "current"}};
}

void PickerRowsModel::setRows(std::vector<PickerRow> rows)
{
    // The rows are swapped inside a model reset, which makes attached views drop what they read
    // and fetch everything again.
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

PickerPanelState::PickerPanelState(bool open, QObject *parent) : QObject(parent), m_open(open)
{
    connect(&m_filterField, &PickerFilterFieldState::filterChanged, this, &PickerPanelState::onFilterChanged);
}

PickerPanelState::~PickerPanelState()
{
    // The animation is a child object, deleted by the QObject destructor only after this class's
    // own members are gone, so it is stopped while they still exist.
    if (m_animation)
        m_animation->stop();
}

void PickerPanelState::setOpenFraction(double value)
{
    m_openFraction = value;
    Q_EMIT openFractionChanged();
}

void PickerPanelState::applyOpen(bool open)
{
    if (open && !m_open) {
        // The list and the filter field are made anew at each opening; a filter change still
        // waiting from the last opening is dropped with them.
        m_filterField.cancel();
        m_filterText.reset();
    } else if (!open) {
        m_filterField.cancel();
    }
    const bool changed = open != m_open;
    m_open = open;
    if (changed && !open) {
        // Signalled even if the row was already -1: filterFocused depends on m_open too and has no
        // other notification.
        m_keyRow = -1;
        Q_EMIT keyRowChanged();
    }
    if (changed)
        Q_EMIT openChanged();

    if (!m_animation) {
        m_animation = new QVariantAnimation(this);
        connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
            m_animationValue = value.toDouble();
            // The offset goes only into the published fraction, which rests at 0.0001 or 1.0001;
            // m_animationValue stays exact for the duration sum below.
            setOpenFraction(m_animationValue + 0.0001);
        });
    }
    m_animation->stop();
    const double target = open ? 1.0 : 0.0;
    // The time shrinks with the distance left, which keeps the speed even: reopening at 0.25 takes
    // 200 * 0.75 = 150 ms. At the target it is 0, and the value is set without an animation.
    const int duration = int(animationMs * std::abs(target - m_animationValue));
    if (duration <= 0) {
        m_animationValue = target;
        setOpenFraction(target + 0.0001);
    } else {
        m_animation->setStartValue(m_animationValue);
        m_animation->setEndValue(target);
        m_animation->setDuration(duration);
        m_animation->start();
    }
}

void PickerPanelState::redraw(bool open)
{
    // Must be read before applyOpen() overwrites m_open.
    const bool opening = open && !m_open;
    applyOpen(open);
    recompute();
    if (!opening)
        return;
    // The keys start on the entry the screen shows, else on the first, never unseen.
    const std::vector<PickerRow> &rows = m_rows.rows();
    const auto current = std::find_if(rows.begin(), rows.end(), [](const PickerRow &row) { return row.current; });
    m_keyRow = rows.empty() ? -1 : current == rows.end() ? 0 : int(current - rows.begin());
    Q_EMIT keyRowChanged();
}

void PickerPanelState::recompute()
{
    // Holds entry indexes in list order: with "News", "Film" and "Newsreel", the filter "news"
    // gives {0, 2}, so row 1 stands for entry 2.
    m_shown.clear();
    const QString filter = m_filterText.value_or(QString()).toLower();
    for (int i = 0; i < entryCount(); ++i)
        if (filter.isEmpty() || entryName(i).toLower().contains(filter))
            m_shown.push_back(i);
    std::vector<PickerRow> rows;
    rows.reserve(m_shown.size());
    for (std::size_t position = 0; position < m_shown.size(); ++position)
        rows.push_back(rowFor(m_shown[position], int(position)));
    m_rows.setRows(std::move(rows));
    // A shorter list pulls the key row back to its last row: row 5 with 3 rows left becomes 2.
    // With no rows it becomes -1, the filter field.
    if (m_keyRow >= int(m_shown.size()))
        setKeyRow(int(m_shown.size()) - 1);
    Q_EMIT rowsChanged();
}

void PickerPanelState::onFilterChanged(const QString &text)
{
    // A filter never set differs from an empty text, so a first empty report still recomputes.
    if (m_filterText == text)
        return;
    // Used as typed: blanks are part of the filter.
    m_filterText = text;
    recompute();
}

void PickerPanelState::chooseRow(int row)
{
    // The entries may have shrunk since the last recompute, as the playlist picker reads a list it
    // does not own; the stored index is therefore checked as well.
    if (row < 0 || row >= int(m_shown.size()) || m_shown[std::size_t(row)] >= entryCount())
        return;
    reportChoice(m_shown[std::size_t(row)]);
    Q_EMIT closeRequested();
}

void PickerPanelState::moveKeyRow(int delta)
{
    if (m_shown.empty())
        return;
    // With 3 rows, down from -1 gives 0, up from 0 gives -1, and down from 2 stays at 2.
    setKeyRow(std::clamp(m_keyRow + delta, -1, int(m_shown.size()) - 1));
}

void PickerPanelState::chooseKeyRow()
{
    // From the filter field the first select only moves to the first row; a second one chooses it.
    if (m_keyRow < 0)
        moveKeyRow(1);
    else
        chooseRow(m_keyRow);
}

void PickerPanelState::setKeyRow(int row)
{
    if (row == m_keyRow)
        return;
    m_keyRow = row;
    Q_EMIT keyRowChanged();
}

void PickerPanelState::closeTapped()
{
    Q_EMIT closeRequested();
}

CategoryPickerState::CategoryPickerState(bool open, CategoryList categories, QObject *parent)
    : PickerPanelState(open, parent), m_categories(std::move(categories))
{
    // Called here and not in the base constructor, where the virtual entry methods would not yet
    // reach this class.
    recompute();
}

void CategoryPickerState::update(bool open, CategoryList categories, CategoryPtr current)
{
    m_categories = std::move(categories);
    m_current = std::move(current);
    redraw(open);
}

QString CategoryPickerState::entryName(int index) const
{
    const CategoryPtr &category = m_categories[std::size_t(index)];
    return category ? category->category_name : QString();
}

PickerRow CategoryPickerState::rowFor(int entryIndex, int) const
{
    const CategoryPtr &category = m_categories[std::size_t(entryIndex)];
    // A null entry still yields a blank row, which keeps the model's rows in step with m_shown.
    if (!category)
        return {};
    // By id: the screen's record of its category may be another load's.
    return {category->category_name, category->counter,
            isPseudoCategory(*category) && category->category_id == kFavouritesCategoryId,
            m_current && m_current->category_id == category->category_id};
}

void CategoryPickerState::reportChoice(int entryIndex)
{
    Q_EMIT categoryChosen(m_categories[std::size_t(entryIndex)]);
}

PlaylistPickerState::PlaylistPickerState(PlaylistPtr currentPlaylist, bool open,
                                         const std::vector<PlaylistPtr> *playlists, QObject *parent)
    : PickerPanelState(open, parent),
      m_currentPlaylist(std::move(currentPlaylist)),
      m_playlists(playlists)
{
    recompute();
}

void PlaylistPickerState::update(PlaylistPtr currentPlaylist, bool open)
{
    m_currentPlaylist = std::move(currentPlaylist);
    redraw(open);
}

QString PlaylistPickerState::entryName(int index) const
{
    // An unnamed playlist has no name to match: it is listed only while no filter is typed.
    const PlaylistPtr &playlist = (*m_playlists)[std::size_t(index)];
    return playlist ? playlist->account.playlistName.value_or(QString()) : QString();
}

PickerRow PlaylistPickerState::rowFor(int entryIndex, int position) const
{
    const PlaylistPtr &playlist = (*m_playlists)[std::size_t(entryIndex)];
    if (!playlist)
        return {};
    // Compared by id, so another record of the same playlist is still marked.
    const bool current = m_currentPlaylist && m_currentPlaylist->account.list_id == playlist->account.list_id;
    return {playlistDisplayName(*playlist, position), 0, false, current};
}

void PlaylistPickerState::reportChoice(int entryIndex)
{
    const PlaylistPtr &playlist = (*m_playlists)[std::size_t(entryIndex)];
    // For a null entry nothing is reported, though chooseRow() still asks to close. The null
    // second argument means that no category comes with the choice.
    if (playlist)
        Q_EMIT playlistChosen(playlist->account.list_id, nullptr);
}

} // namespace tarnovelle
