/*
 * Serves the stored track list to QML by named roles and swaps it whole, as a model reset, when a
 * different list arrives.
 */
#include "player/track_list_model.h"

namespace tarnovelle {

int TrackListModel::rowCount(const QModelIndex &parent) const
{
    // The list is flat, so a valid parent, being a row itself, has no children.
    return parent.isValid() ? 0 : count();
}

QVariant TrackListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= count())
        return {};
    const TrackOption &option = m_options[index.row()];
    switch (role) {
    case TrackIdRole: return option.id;
    case LabelRole: return option.label();
    // An absent title reads as an empty string, so QML gets text and not undefined.
    case TitleRole: return option.title.value_or(QString());
    case LanguageRole: return option.language.value_or(QString());
    default: return {};
    }
}

QHash<int, QByteArray> TrackListModel::roleNames() const
{
    return {{TrackIdRole, "trackId"}, {LabelRole, "label"}, {TitleRole, "title"}, {LanguageRole, "language"}};
}

void TrackListModel::setOptions(const TrackOptions &options)
{
    if (options == m_options)
        return;
    // Taken before the assignment because count() reads m_options; two tracks replaced by two
    // others emit optionsChanged alone.
    const int oldCount = count();
    beginResetModel();
    m_options = options;
    endResetModel();
    if (count() != oldCount)
        Q_EMIT countChanged();
    Q_EMIT optionsChanged();
}

} // namespace tarnovelle
