/*
 * Parses the text of a web answer and reads single members out of it by kind, without converting
 * between kinds: the text "5" is no integer, and neither is 5.0. decodeObject comes first and the
 * other functions work on its result, telling a missing member by an empty optional or a null
 * pointer. object and array pass on the pointer that jsonMember found, without a copy.
 */
#include "vod/answer_members.h"

#include "catalog/json_text.h"

namespace tarnovelle::answer {

std::optional<Json> decodeObject(const QString &text)
{
    Json decoded = parseJsonText(text.toStdString());
    if (!decoded.is_object())
        return std::nullopt;
    return decoded;
}

std::optional<QString> anyText(const Json &object, const char *key)
{
    const Json *value = jsonMember(object, key);
    if (!value || !value->is_string())
        return std::nullopt;
    return QString::fromStdString(value->get<std::string>());
}

std::optional<QString> text(const Json &object, const char *key)
{
    auto value = anyText(object, key);
    if (value && value->isEmpty())
        return std::nullopt;
    return value;
}

std::optional<qint64> integer(const Json &object, const char *key)
{
    const Json *value = jsonMember(object, key);
    if (!value || !value->is_number_integer())
        return std::nullopt;
    // nlohmann::json keeps a parsed integer without a minus sign as unsigned 64-bit.
    // 9223372036854775808 would turn negative as qint64, so everything above 9223372036854775807
    // counts as absent.
    if (value->is_number_unsigned()) {
        const auto unsignedValue = value->get<std::uint64_t>();
        if (unsignedValue > std::uint64_t(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return qint64(unsignedValue);
    }
    return value->get<qint64>();
}

std::optional<double> number(const Json &object, const char *key)
{
    const Json *value = jsonMember(object, key);
    if (!value || !value->is_number())
        return std::nullopt;
    return value->get<double>();
}

const Json *object(const Json &parent, const char *key)
{
    const Json *value = jsonMember(parent, key);
    return value && value->is_object() ? value : nullptr;
}

const Json *array(const Json &parent, const char *key)
{
    const Json *value = jsonMember(parent, key);
    return value && value->is_array() ? value : nullptr;
}

} // namespace tarnovelle::answer
