#pragma once

#include "catalog/settings.h"

#include <QString>

#include <optional>

namespace tarnovelle {

// Records what the viewer opened last in a section: the playlist, the category and, when
// given, the stream. "/channel" and "/tv-guide" share one record, "/movie" and "/series" have
// one each; any other route records none. Either way the route becomes the section opened
// last and the list id the playlist opened last, and the settings are saved (a failing save
// is logged; the record in memory keeps the change).
void rememberLastOpened(Settings &settings, qint64 categoryId, const QString &listId, const QString &route,
                        std::optional<qint64> streamId = std::nullopt);

} // namespace tarnovelle
