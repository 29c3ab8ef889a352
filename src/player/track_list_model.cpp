#include "player/track_list_model.h"

#include <QPointer>

namespace tarnovelle {

int TrackListModel::rowCount(const QModelIndex &parent) const
{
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
    const int oldCount = count();
    beginResetModel();
    m_options = options;
    endResetModel();
    if (count() != oldCount)
        Q_EMIT countChanged();
    Q_EMIT optionsChanged();
}

TrackModels TrackModels::bind(PlayerCommands &commands, QObject *owner)
{
    TrackModels models{new TrackListModel(owner), new TrackListModel(owner), new TrackListModel(owner)};
    const auto notify = [](TrackListModel *model) {
        return [target = QPointer<TrackListModel>(model)](const TrackOptions &options) {
            if (target)
                target->setOptions(options);
        };
    };
    commands.onAudioTracks = notify(models.audio);
    commands.onSubtitleTracks = notify(models.subtitle);
    commands.onVideoTracks = notify(models.video);
    return models;
}

} // namespace tarnovelle
