/*
 * Reads typed values out of a record map and raises one error type when a key is missing or holds
 * the wrong kind. The required readers go through requireMember, while the optional ones look the
 * key up themselves and pass only a present value on to the same converters. The fallback readers
 * wrap the optional ones, so a fallback replaces a missing value but never hides a malformed one.
 */
#include "catalog/record_map.h"

#include "catalog/json_text.h"

#include <limits>

namespace tarnovelle::recordmap {

namespace {

QString asText(const RecordMap &value, const char *key)
{
    if (!value.is_string())
        failKind(key, "text");
    return QString::fromStdString(value.get_ref<const std::string &>());
}

qint64 asInt(const RecordMap &value, const char *key)
{
    // The JSON parser stores non-negative integers as unsigned 64-bit. Without the range check,
    // 9223372036854775808 would turn negative in the cast.
    if (value.is_number_unsigned()) {
        const auto u = value.get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(std::numeric_limits<qint64>::max()))
            failKind(key, "an integer in range");
        return static_cast<qint64>(u);
    }
    // A real such as 5.0 is refused too, even though its value is whole.
    if (!value.is_number_integer())
        failKind(key, "an integer");
    return value.get<qint64>();
}

} // namespace

void failKind(const char *key, const char *expected)
{
    throw RecordReadError(std::string("value of \"") + key + "\" must be " + expected);
}

void failMissing(const char *key)
{
    throw RecordReadError(std::string("required key \"") + key + "\" is missing");
}

void requireObject(const RecordMap &map, const char *what)
{
    if (!map.is_object())
        throw RecordReadError(std::string(what) + " must be an object");
}

const RecordMap &requireMember(const RecordMap &map, const char *key)
{
    const RecordMap *value = jsonMember(map, key);
    if (!value)
        failMissing(key);
    return *value;
}

QString requireText(const RecordMap &map, const char *key)
{
    return asText(requireMember(map, key), key);
}

std::optional<QString> optionalText(const RecordMap &map, const char *key)
{
    const RecordMap *value = jsonMember(map, key);
    if (!value)
        return std::nullopt;
    return asText(*value, key);
}

QString textOr(const RecordMap &map, const char *key, const QString &fallback)
{
    return optionalText(map, key).value_or(fallback);
}

qint64 requireInt(const RecordMap &map, const char *key)
{
    return asInt(requireMember(map, key), key);
}

std::optional<qint64> optionalInt(const RecordMap &map, const char *key)
{
    const RecordMap *value = jsonMember(map, key);
    if (!value)
        return std::nullopt;
    return asInt(*value, key);
}

qint64 intOr(const RecordMap &map, const char *key, qint64 fallback)
{
    return optionalInt(map, key).value_or(fallback);
}

double numberOr(const RecordMap &map, const char *key, double fallback)
{
    const RecordMap *value = jsonMember(map, key);
    if (!value)
        return fallback;
    // Accepts integers as well, so a stored 7 reads as 7.0.
    if (!value->is_number())
        failKind(key, "a number");
    return value->get<double>();
}

bool flag(const RecordMap &map, const char *key)
{
    // Unlike the other readers this one does not throw on another kind: true, "1" and 1.0 all read
    // as false.
    const auto it = map.find(key);
    if (it == map.end())
        return false;
    if (it->is_number_integer())
        return it->get<qint64>() == 1;
    return false;
}

RecordMap optionalTextValue(const std::optional<QString> &value)
{
    // An empty optional becomes an explicit null, so the key stays in the map and optionalText
    // reads it back as missing.
    return value ? RecordMap(value->toStdString()) : RecordMap(nullptr);
}

RecordMap optionalIntValue(const std::optional<qint64> &value)
{
    return value ? RecordMap(*value) : RecordMap(nullptr);
}

} // namespace tarnovelle::recordmap
