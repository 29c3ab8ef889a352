#pragma once

#include <simdjson.h>

#include <string_view>

namespace tarnovelle {

// Reads a value of an outside answer that its reader does not use, only to make sure it is
// JSON: the one-pass reader would otherwise step over it by counting brackets, without looking
// at what lies between them. SUCCESS, or the fault that makes the text no JSON (DEPTH_ERROR for
// arrays and objects nested deeper than `maxDepth`).
simdjson::error_code checkJsonValue(simdjson::ondemand::value &value, int maxDepth = 1000);

// The white space JSON allows between its tokens: \f and \v are none.
inline bool isJsonSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Whether only JSON white space follows the document's value in `text`, the whole text the
// document was read from; for a document whose value has been read.
bool onlyJsonSpaceAfter(simdjson::ondemand::document &document, std::string_view text);

} // namespace tarnovelle
