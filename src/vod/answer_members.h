#pragma once

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

namespace tarnovelle::answer {

// Readers for the members of a web answer (metadata service, panel info). A member that is
// absent, null or of another kind than expected counts as absent, so one odd member never
// costs the rest of the answer.
using Json = nlohmann::ordered_json;

// The text as JSON object, or nothing when it is no JSON or not an object.
std::optional<Json> decodeObject(const QString &text);

// A text member that is not empty.
std::optional<QString> text(const Json &object, const char *key);
// A text member as it stands, the empty text included.
std::optional<QString> anyText(const Json &object, const char *key);
std::optional<qint64> integer(const Json &object, const char *key);
// Integers and reals.
std::optional<double> number(const Json &object, const char *key);
// The member when it is an object (or an array); nullptr otherwise.
const Json *object(const Json &object, const char *key);
const Json *array(const Json &object, const char *key);

} // namespace tarnovelle::answer
