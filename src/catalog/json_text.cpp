#include "catalog/json_text.h"

#include <QString>

namespace tarnovelle {

bool jsonNestedDeeperThan(std::string_view text, int limit)
{
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (const char c : text) {
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
            continue;
        }
        switch (c) {
        case '"':
            inString = true;
            break;
        case '[':
        case '{':
            if (++depth > limit)
                return true;
            break;
        case ']':
        case '}':
            --depth;
            break;
        default:
            break;
        }
    }
    return false;
}

nlohmann::ordered_json parseJsonText(std::string_view text)
{
    if (jsonNestedDeeperThan(text))
        return nlohmann::ordered_json(nlohmann::ordered_json::value_t::discarded);
    return nlohmann::ordered_json::parse(text, nullptr, /*allow_exceptions=*/false);
}

const nlohmann::ordered_json *jsonMember(const nlohmann::ordered_json &object, const char *key)
{
    if (!object.is_object())
        return nullptr;
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return nullptr;
    return &*it;
}

std::optional<double> numberInText(std::string_view text)
{
    bool ok = false;
    const double number = QString::fromUtf8(text.data(), qsizetype(text.size())).trimmed().toDouble(&ok);
    return ok ? std::optional(number) : std::nullopt;
}

std::optional<double> numberOrNumericText(const nlohmann::ordered_json &value)
{
    if (value.is_number())
        return value.get<double>();
    if (value.is_string())
        return numberInText(value.get_ref<const std::string &>());
    return std::nullopt;
}

} // namespace tarnovelle
