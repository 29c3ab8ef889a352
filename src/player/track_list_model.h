#pragma once

#include "player/player_types.h"

#include <QAbstractListModel>
#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace tarnovelle {

// One kind of track (audio, subtitle or video) as the player last announced it, for menus and
// counts in QML. An announcement of the same list changes nothing, so views bound to it stay put.
class TrackListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the player host")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role { TrackIdRole = Qt::UserRole + 1, LabelRole, TitleRole, LanguageRole };

    using QAbstractListModel::QAbstractListModel;
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return int(m_options.size()); }
    const TrackOptions &options() const { return m_options; }
    void setOptions(const TrackOptions &options);

Q_SIGNALS:
    void countChanged();
    // The list itself changed (not emitted for an announcement of the same list).
    void optionsChanged();

private:
    TrackOptions m_options;
};

} // namespace tarnovelle
