#pragma once

#include <QAbstractListModel>

#include <algorithm>

namespace tarnovelle {

// A list model whose new contents go into the delegates the view has made already: the rows
// both old and new contents have change their data, and only the difference is added or
// removed at the end. Making a delegate costs far more than rebinding one.
class RebindingListModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

protected:
    // Replaces `shown` rows by `showing` rows; `take` puts the new contents in place. From or to
    // no rows at all it is a reset.
    template<typename Take>
    void replaceRows(int shown, int showing, Take take)
    {
        if (shown == 0 || showing == 0) {
            beginResetModel();
            take();
            endResetModel();
            return;
        }
        if (showing < shown) {
            beginRemoveRows({}, showing, shown - 1);
            take();
            endRemoveRows();
        } else if (showing > shown) {
            beginInsertRows({}, shown, showing - 1);
            take();
            endInsertRows();
        } else {
            take();
        }
        Q_EMIT dataChanged(index(0), index(std::min(shown, showing) - 1));
    }
};

} // namespace tarnovelle
