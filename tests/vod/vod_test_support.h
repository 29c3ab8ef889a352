#pragma once

#include <QString>

#include <optional>

// An optional text for comparisons: the text, or "<absent>".
inline QString opt(const std::optional<QString> &value)
{
    return value.value_or(QStringLiteral("<absent>"));
}
