/*
 * Parses JSON text into an order-keeping value and reads members and numbers from such values
 * leniently. parseJsonText first limits the nesting, then lets nlohmann's parser send events to
 * LinearJsonBuilder, which keeps a stack of open containers: key chooses a member, and the value
 * or container start that follows fills it through place. Malformed and too deeply nested text
 * both come back as a discarded value, not as an exception.
 */
#include "catalog/json_text.h"

#include <QString>

#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace tarnovelle {

namespace {

using Json = nlohmann::ordered_json;

// Builds the value as nlohmann's own reader does, but finds a repeated key through an index
// once an object has many members: the order-keeping object compares every new key with all
// keys before it, which for an answer of 100,000 members means billions of comparisons. As
// with nlohmann's reader, a repeated key keeps its first place and takes the last value.
class LinearJsonBuilder : public nlohmann::json_sax<Json> {
public:
    explicit LinearJsonBuilder(Json &root) : m_root(root) {}

    bool null() override { return put(nullptr); }
    bool boolean(bool value) override { return put(value); }
    bool number_integer(number_integer_t value) override { return put(value); }
    bool number_unsigned(number_unsigned_t value) override { return put(value); }
    bool number_float(number_float_t value, const string_t &) override { return put(value); }
    bool string(string_t &value) override { return put(std::move(value)); }
    bool binary(binary_t &value) override { return put(Json::binary(std::move(value))); }

    bool start_object(std::size_t) override
    {
        // place runs before the push, so the new object lands in its parent and its address
        // becomes the top of the stack. Under a repeated key it replaces the earlier value with an
        // empty object; the members of the two are not merged.
        m_open.push_back({place(Json::value_t::object), nullptr});
        return true;
    }

    bool key(string_t &key) override
    {
        Open &open = m_open.back();
        auto &members = open.value->get_ref<Json::object_t &>();
        if (open.index) {
            // members.size() is the position the new member is about to get, stored only if the
            // key is new. The index holds positions, not pointers, because the members move in
            // memory when their vector grows.
            const auto [at, added] = open.index->try_emplace(key, members.size());
            if (!added) {
                m_member = &members.begin()[std::ptrdiff_t(at->second)].second;
                return true;
            }
        } else {
            for (auto &member : members) {
                if (member.first == key) {
                    m_member = &member.second;
                    return true;
                }
            }
        }
        members.emplace_back(std::move(key), Json());
        m_member = &members.back().second;
        // The 32nd member sets off the index, which takes in all members so far; the 33rd key is
        // the first one looked up through it.
        if (!open.index && members.size() >= kIndexFrom) {
            open.index = std::make_unique<std::unordered_map<std::string, std::size_t>>();
            open.index->reserve(members.size() * 2);
            for (std::size_t i = 0; i < members.size(); ++i)
                open.index->emplace(members.begin()[std::ptrdiff_t(i)].first, i);
        }
        return true;
    }

    bool end_object() override
    {
        m_open.pop_back();
        return true;
    }

    bool start_array(std::size_t) override
    {
        m_open.push_back({place(Json::value_t::array), nullptr});
        return true;
    }

    bool end_array() override
    {
        m_open.pop_back();
        return true;
    }

    bool parse_error(std::size_t, const std::string &, const nlohmann::detail::exception &) override
    {
        return false;
    }

private:
    // Below this many members a plain scan is cheaper than keeping an index.
    static constexpr std::size_t kIndexFrom = 32;

    struct Open {
        Json *value;
        std::unique_ptr<std::unordered_map<std::string, std::size_t>> index;
    };

    template <typename Value>
    bool put(Value &&value)
    {
        place(std::forward<Value>(value));
        return true;
    }

    // Stores a value where the text puts it and returns where it lives. A place stays valid
    // while the value is open: its parent takes no other value meanwhile.
    template <typename Value>
    Json *place(Value &&value)
    {
        if (m_open.empty()) {
            m_root = Json(std::forward<Value>(value));
            return &m_root;
        }
        Json &parent = *m_open.back().value;
        if (parent.is_array()) {
            auto &elements = parent.get_ref<Json::array_t &>();
            elements.emplace_back(std::forward<Value>(value));
            return &elements.back();
        }
        *m_member = Json(std::forward<Value>(value));
        return m_member;
    }

    Json &m_root;
    std::vector<Open> m_open;
    // Target of the next value inside an object. key sets it anew before each value, so a pointer
    // left over from a closed inner object is not used.
    Json *m_member = nullptr;
};

} // namespace

// Counts brackets outside strings without checking that they match. With limit 2, [[],[]] passes
// because it only reaches depth 2, while [[[ gives true at the third bracket.
bool jsonNestedDeeperThan(std::string_view text, int limit)
{
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (const char c : text) {
        if (inString) {
            // A backslash covers just the next character, so an escaped quote does not end the
            // string, but a quote after an escaped backslash does.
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
    Json result;
    LinearJsonBuilder builder(result);
    // With strict set, anything but white space after the first value is an error.
    if (!Json::sax_parse(text, &builder, nlohmann::detail::input_format_t::json, /*strict=*/true))
        return Json(Json::value_t::discarded);
    return result;
}

// A missing key, a null value and a non-object all give nullptr. The result points into the object
// and is valid only while that stays alive and unchanged.
const nlohmann::ordered_json *jsonMember(const nlohmann::ordered_json &object, const char *key)
{
    if (!object.is_object())
        return nullptr;
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return nullptr;
    return &*it;
}

// The whole text must be a number once outer white space is gone: " 7.5 " gives 7.5, while
// "7.5/10" and "" give nothing. The decimal sign is a point whatever the system's locale.
std::optional<double> numberInText(std::string_view text)
{
    bool ok = false;
    const double number = QString::fromUtf8(text.data(), qsizetype(text.size())).trimmed().toDouble(&ok);
    return ok ? std::optional(number) : std::nullopt;
}

// Booleans, null and containers give nothing. Integers beyond 2^53 may lose their last digits in
// the double.
std::optional<double> numberOrNumericText(const nlohmann::ordered_json &value)
{
    if (value.is_number())
        return value.get<double>();
    if (value.is_string())
        return numberInText(value.get_ref<const std::string &>());
    return std::nullopt;
}

} // namespace tarnovelle
