#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace tarnovelle {

namespace LiveColumns {
Q_NAMESPACE
QML_NAMED_ELEMENT(LiveColumn)
// The columns of the live TV screen that take the keys in turn, left to right: the menu bar,
// the channel list and the preview's programmes.
enum class Column { SideMenu = -1, ChannelList, Preview };
Q_ENUM_NS(Column)
} // namespace LiveColumns

using LiveColumn = LiveColumns::Column;

} // namespace tarnovelle
