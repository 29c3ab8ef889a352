/*
 * Walks a simdjson on-demand value down to its leaves and decodes each one, ending at the first
 * fault. checkJsonValue starts the recursion and hands back its error code; onlyJsonSpaceAfter
 * then looks at the text behind a document's value. On-demand values are meant to be read once and
 * in order, so a caller should not read a checked value again.
 */
#include "catalog/json_value_check.h"

#include <algorithm>

namespace tarnovelle {

namespace od = simdjson::ondemand;
using simdjson::error_code;

namespace {

error_code checkValue(od::value &value, int depth, int maxDepth)
{
    // The outermost value has depth 0: with maxDepth 1, the number in [1] has depth 1 and passes,
    // the one in [[1]] has depth 2 and is refused.
    if (depth > maxDepth)
        return simdjson::DEPTH_ERROR;
    od::json_type type{};
    if (const error_code error = value.type().get(type))
        return error;
    switch (type) {
    case od::json_type::array: {
        od::array array;
        if (const error_code error = value.get_array().get(array))
            return error;
        for (auto elementResult : array) {
            od::value element;
            if (const error_code error = std::move(elementResult).get(element))
                return error;
            if (const error_code error = checkValue(element, depth + 1, maxDepth))
                return error;
        }
        return simdjson::SUCCESS;
    }
    case od::json_type::object: {
        od::object object;
        if (const error_code error = value.get_object().get(object))
            return error;
        for (auto fieldResult : object) {
            od::field field;
            if (const error_code error = std::move(fieldResult).get(field))
                return error;
            std::string_view key;
            // The key is unescaped only for the error this may give, as a bad escape in it is a
            // fault too.
            if (const error_code error = field.unescaped_key().get(key))
                return error;
            if (const error_code error = checkValue(field.value(), depth + 1, maxDepth))
                return error;
        }
        return simdjson::SUCCESS;
    }
    case od::json_type::number: {
        double number = 0;
        // The number is dropped; only the error code of the conversion counts.
        return value.get_double().get(number);
    }
    case od::json_type::string: {
        std::string_view text;
        return value.get_string().get(text);
    }
    case od::json_type::boolean: {
        bool flag = false;
        return value.get_bool().get(flag);
    }
    case od::json_type::null: {
        // A malformed atom ("nul") is no null, but no error either.
        bool null = false;
        if (const error_code error = value.is_null().get(null))
            return error;
        return null ? simdjson::SUCCESS : simdjson::N_ATOM_ERROR;
    }
    }
    return simdjson::TAPE_ERROR;
}

} // namespace

error_code checkJsonValue(od::value &value, int maxDepth)
{
    return checkValue(value, 0, maxDepth);
}

bool onlyJsonSpaceAfter(od::document &document, std::string_view text)
{
    std::string_view whole;
    if (document.raw_json().get(whole))
        return false;
    // The view points into the buffer the document was read from, so `text` must be that buffer
    // and not a copy of it.
    const char *end = whole.data() + whole.size();
    return std::all_of(end, text.data() + text.size(), isJsonSpace);
}

} // namespace tarnovelle
