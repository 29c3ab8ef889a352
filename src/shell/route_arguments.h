#pragma once

#include "catalog/epg_programme.h"
#include "catalog/playlist.h"

#include <QMetaType>
#include <QVariant>
#include <QVariantMap>

#include <optional>

namespace tarnovelle {

// Records travel through route arguments as shared pointers (their metatypes are declared with
// them in the catalogue), so the screen that opens a page and the page itself hold the same record.

template<typename T>
QVariant routeValue(T value)
{
    return QVariant::fromValue(std::move(value));
}

// The argument under `key` when it holds a T; nothing when absent or of another kind.
template<typename T>
std::optional<T> routeArgument(const QVariantMap &arguments, const QString &key)
{
    const auto it = arguments.constFind(key);
    if (it == arguments.constEnd() || !it->canConvert<T>() || it->metaType() != QMetaType::fromType<T>())
        return std::nullopt;
    return it->value<T>();
}

} // namespace tarnovelle
