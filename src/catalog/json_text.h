#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string_view>

namespace tarnovelle {

// Outside JSON (answers, downloaded preferences) and our own stored JSON never nest deeper
// than this; deeper text is refused before the parser sees it, whose recursion would
// otherwise overflow the stack.
inline constexpr int maxJsonDepth = 512;

// True when the arrays and objects of the text nest deeper than `limit` levels. Brackets
// inside strings do not count; the text need not be valid JSON.
bool jsonNestedDeeperThan(std::string_view text, int limit = maxJsonDepth);

// Parses JSON text without throwing: a discarded value when the text is not JSON or nests
// deeper than maxJsonDepth.
nlohmann::ordered_json parseJsonText(std::string_view text);

// The member under `key`; nullptr when it is absent or null, or when `object` is no object.
const nlohmann::ordered_json *jsonMember(const nlohmann::ordered_json &object, const char *key);

// The number a text holds, blanks around it allowed; nothing when it holds none.
std::optional<double> numberInText(std::string_view text);
// Panels send numbers as numbers or as texts: either read as the number; any other value, and
// a text that holds no number, as nothing.
std::optional<double> numberOrNumericText(const nlohmann::ordered_json &value);

} // namespace tarnovelle
