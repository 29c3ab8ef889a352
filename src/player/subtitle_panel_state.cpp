/*
 * Holds the rows, the key focus and the running search of the subtitle panel. Rows are numbered
 * through, tracks first and languages after them, so with 2 tracks row 5 is the language at index
 * 3. A change of either list goes through rebuildRows, which refills the model and keeps the focus
 * in range, while a key or a tap only moves the highlight. Choosing a row hands over a track or
 * starts a search, and a generation counter decides whether a finished search still counts.
 */
#include "player/subtitle_panel_state.h"

#include "player/subtitle_languages.h"

#include <QTimer>

#include <algorithm>

namespace tarnovelle {

int SubtitleRowsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_texts.size());
}

QVariant SubtitleRowsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= m_texts.size())
        return {};
    switch (role) {
    case TextRole:
        return m_texts.at(index.row());
    case FocusedRole:
        return index.row() == m_focused;
    default:
        return {};
    }
}

QHash<int, QByteArray> SubtitleRowsModel::roleNames() const
{
    return {{TextRole, "text"}, {FocusedRole, "focused"}};
}

void SubtitleRowsModel::setRows(QStringList texts, int focused)
{
    beginResetModel();
    m_texts = std::move(texts);
    m_focused = focused;
    endResetModel();
}

void SubtitleRowsModel::setFocused(int row)
{
    if (row == m_focused)
        return;
    const int old = m_focused;
    m_focused = row;
    // Only the two rows whose highlight changed repaint.
    for (const int r : {old, row}) {
        if (r >= 0 && r < m_texts.size())
            Q_EMIT dataChanged(index(r), index(r), {FocusedRole});
    }
}

SubtitlePanelState::SubtitlePanelState(SubtitlePanelInput input, QObject *parent)
    : QObject(parent), m_input(std::move(input))
{
    // The model is a member, not a heap object; with a parent set, the QML engine does not take
    // ownership of it and try to delete it.
    m_rows.setParent(this);
    rebuildRows();
    startSubtitlePanel();
}

SubtitlePanelState::~SubtitlePanelState() = default;

QString SubtitlePanelState::rowText(int row) const
{
    const int tracks = int(m_input.tracks.size());
    if (row < 0 || row >= rowCount())
        return QString();
    if (row >= tracks)
        return m_languages.at(row - tracks);
    const TrackOption &track = m_input.tracks.at(row);
    if (track.id == QStringLiteral("no"))
        return QStringLiteral("Track disabled");
    return QStringLiteral("Embedded track ") + track.label();
}

void SubtitlePanelState::rebuildRows()
{
    // If 3 tracks shrink to 1 before the languages are there, focus 2 becomes 0. With no rows the
    // upper bound is still 0, as clamp needs a range that is not reversed.
    m_focused = std::clamp(m_focused, 0, std::max(0, rowCount() - 1));
    QStringList texts;
    for (int row = 0; row < rowCount(); ++row)
        texts << rowText(row);
    m_rows.setRows(std::move(texts), m_focused);
    Q_EMIT rowsChanged();
    Q_EMIT focusedRowChanged();
}

void SubtitlePanelState::setSubtitleTracks(const TrackOptions &tracks)
{
    if (tracks == m_input.tracks)
        return;
    m_input.tracks = tracks;
    rebuildRows();
}

void SubtitlePanelState::startSubtitlePanel()
{
    // The task is not awaited: the search goes on by itself while the rows are already shown.
    if (m_input.rememberedLanguage && !m_input.rememberedLanguage->isEmpty())
        findAndApplySubtitle(*m_input.rememberedLanguage, false);

    QPointer<SubtitlePanelState> self(this);
    [](QPointer<SubtitlePanelState> self) -> QCoro::Task<> {
        const QStringList languages = co_await loadSubtitleLanguages();
        if (!self)
            co_return;
        self->m_languages = languages;
        self->rebuildRows();
    }(self);
}

QCoro::Task<bool> SubtitlePanelState::refocus()
{
    // The timer's context ends it with the panel.
    QTimer::singleShot(100, this, [this] { requestScroll(1); });
    co_return true;
}

bool SubtitlePanelState::jumpsFor(int step) const
{
    // With 20 languages and a step of 4, rows 9 to 11 jump; nearer to either end the list still
    // animates.
    return step > 3 && m_focused > 8 && m_focused + 8 < m_languages.size();
}

void SubtitlePanelState::requestScroll(int step)
{
    // A duration of 0 makes the view jump. Otherwise faster repeats scroll faster: step 1 takes
    // 350 ms, step 2 takes 175 ms.
    Q_EMIT scrollRequested(m_focused, jumpsFor(step) ? 0 : scrollDurationFor(step), scrollAlignment());
}

void SubtitlePanelState::moveFocus(int row, int step)
{
    // At either end the clamp returns the current row, so a further key press neither repaints nor
    // scrolls.
    row = std::clamp(row, 0, std::max(0, rowCount() - 1));
    if (row == m_focused)
        return;
    m_focused = row;
    m_rows.setFocused(row);
    Q_EMIT focusedRowChanged();
    requestScroll(step);
}

QCoro::Task<bool> SubtitlePanelState::keyUp(int step)
{
    moveFocus(m_focused - 1, step);
    co_return true;
}

QCoro::Task<bool> SubtitlePanelState::keyDown(int step)
{
    moveFocus(m_focused + 1, step);
    co_return true;
}

QCoro::Task<bool> SubtitlePanelState::keySelect()
{
    co_await selectRow(m_focused);
    co_return true;
}

void SubtitlePanelState::tapRow(int row)
{
    if (row < 0 || row >= rowCount())
        return;
    m_focused = row;
    m_rows.setFocused(row);
    Q_EMIT focusedRowChanged();
    selectRow(row);
}

QCoro::Task<> SubtitlePanelState::selectRow(int row)
{
    const int tracks = int(m_input.tracks.size());
    if (row < 0 || row >= rowCount())
        co_return;
    if (row >= tracks) {
        co_await findAndApplySubtitle(m_languages.at(row - tracks), true);
        co_return;
    }
    // A track is a choice too: a search still running (the silent one for the remembered
    // language) ends, its requests with it, so that it neither lays its text over the choice
    // nor remembers its language again.
    ++m_searchGeneration;
    m_searchOwner.reset();
    if (m_input.onTrackChosen) {
        // Copied so that the callable outlives the panel if that is destroyed while the call is
        // suspended.
        const auto choose = m_input.onTrackChosen;
        co_await choose(m_input.tracks.at(row).id);
    }
}

void SubtitlePanelState::abandonSearch()
{
    if (!m_searchOwner)
        return;
    ++m_searchGeneration;
    m_searchOwner.reset();
}

QCoro::Task<> SubtitlePanelState::findAndApplySubtitle(QString language, bool showProgress)
{
    // If the silent search holds 1 and the viewer then picks a language, the counter becomes 2;
    // the first search resumes, finds 1 is not 2 and drops its text.
    const quint64 generation = ++m_searchGeneration;
    QPointer<SubtitlePanelState> self(this);
    const SubtitleSearchInput search = m_input.search;
    // Replacing the owner destroys the previous one and ends that search's requests. The counter
    // is raised before this, so the older search is already stale by then.
    m_searchOwner = std::make_unique<QObject>();
    const RequestOwner owner(m_searchOwner.get());
    QCoro::Task<std::optional<QString>> finding = findSubtitle(search, language, showProgress, owner);
    const std::optional<QString> text = co_await std::move(finding);
    // Only the newest search clears the owner; a stale one would destroy the owner of the search
    // that replaced it.
    if (self && generation == self->m_searchGeneration)
        self->m_searchOwner.reset();
    // A later choice made this search stale: its text would replace the newer one.
    if (!self || generation != self->m_searchGeneration || !text || !self->m_input.onSubtitleText)
        co_return;
    const auto handOver = self->m_input.onSubtitleText;
    co_await handOver(*text, language);
}

} // namespace tarnovelle
