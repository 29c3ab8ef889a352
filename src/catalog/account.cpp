#include "catalog/account.h"

#include "core/clock.h"

namespace tarnovelle {

namespace {

constexpr qint64 maxEpochMs = 8'640'000'000'000'000LL;
const char *const supportedStatusValues = "0, 1, 2, 3";

} // namespace

namespace recordjson {

namespace {

const nlohmann::ordered_json *member(const nlohmann::ordered_json &map, const char *key)
{
    if (!map.is_object())
        throw RecordFormatError("record is not a map");
    const auto it = map.find(key);
    if (it == map.end() || it->is_null())
        return nullptr;
    return &*it;
}

[[noreturn]] void wrongKind(const char *key, const char *expected)
{
    throw RecordFormatError(std::string("value of '") + key + "' is not " + expected);
}

} // namespace

QString requiredText(const nlohmann::ordered_json &map, const char *key)
{
    const auto value = optionalText(map, key);
    if (!value)
        throw RecordFormatError(std::string("missing value for '") + key + "'");
    return *value;
}

std::optional<QString> optionalText(const nlohmann::ordered_json &map, const char *key)
{
    const auto *value = member(map, key);
    if (!value)
        return std::nullopt;
    if (!value->is_string())
        wrongKind(key, "a text");
    return QString::fromStdString(value->get<std::string>());
}

qint64 requiredInt(const nlohmann::ordered_json &map, const char *key)
{
    const auto value = optionalInt(map, key);
    if (!value)
        throw RecordFormatError(std::string("missing value for '") + key + "'");
    return *value;
}

std::optional<qint64> optionalInt(const nlohmann::ordered_json &map, const char *key)
{
    const auto *value = member(map, key);
    if (!value)
        return std::nullopt;
    if (!value->is_number_integer())
        wrongKind(key, "an integer");
    return value->get<qint64>();
}

bool flag(const nlohmann::ordered_json &map, const char *key)
{
    const auto *value = member(map, key);
    if (!value)
        return false;
    if (value->is_boolean())
        return value->get<bool>();
    return value->is_number_integer() && value->get<qint64>() == 1;
}

nlohmann::ordered_json text(const std::optional<QString> &value)
{
    return value ? nlohmann::ordered_json(value->toStdString()) : nlohmann::ordered_json(nullptr);
}

} // namespace recordjson

Account initAccount(const QString &listId)
{
    Account account;
    account.list_id = listId;
    account.lastUpdate = Clock::instance().now();
    return account;
}

QString accountStatusName(AccountStatus status)
{
    switch (status) {
    case AccountStatus::OK: return QStringLiteral("OK");
    case AccountStatus::NOT_FOUND: return QStringLiteral("NOT_FOUND");
    case AccountStatus::EXPIRED: return QStringLiteral("EXPIRED");
    case AccountStatus::DISABLED: return QStringLiteral("DISABLED");
    }
    return QString();
}

AccountStatus decodeAccountStatus(const nlohmann::ordered_json &value)
{
    if (value.is_null())
        throw RecordFormatError(std::string("A value must be provided. Supported values: ") + supportedStatusValues);
    if (value.is_number_integer()) {
        const qint64 index = value.get<qint64>();
        if (index >= 0 && index <= 3)
            return static_cast<AccountStatus>(index);
    }
    throw RecordFormatError("`" + value.dump() + "` is not one of the supported values: " + supportedStatusValues);
}

nlohmann::ordered_json accountToJson(const Account &account)
{
    using recordjson::text;
    nlohmann::ordered_json map = nlohmann::ordered_json::object();
    map["list_id"] = account.list_id.toStdString();
    map["dns"] = text(account.dns);
    map["username"] = account.username.toStdString();
    map["password"] = account.password.toStdString();
    map["tarnovelle"] = account.isTarnovelle() ? 1 : 0;
    map["expiry"] = optionalSecondsSinceEpoch(account.expiry);
    map["lastChecked"] = optionalSecondsSinceEpoch(account.lastChecked);
    map["timeShift"] = account.timeShift;
    map["maxConnections"] = account.maxConnections;
    map["message"] = text(account.message);
    map["playlistName"] = text(account.playlistName);
    map["logo"] = text(account.logo);
    map["dummyEpg"] = text(account.dummyEpg);
    map["status"] = static_cast<int>(account.status);
    map["color"] = text(account.color);
    map["allowCustomization"] = account.allowCustomization ? 1 : 0;
    map["language"] = text(account.language);
    map["lastUpdate"] = secondsSinceEpoch(account.lastUpdate);
    return map;
}

Account accountFromJson(const nlohmann::ordered_json &map)
{
    using namespace recordjson;
    if (!map.is_object())
        throw RecordFormatError("account record is not a map");
    Account account;
    account.list_id = requiredText(map, "list_id");
    account.dns = optionalText(map, "dns");
    account.username = requiredText(map, "username");
    account.password = requiredText(map, "password");
    account.tarnovelle = flag(map, "tarnovelle");
    account.expiry = dateTimeFromSeconds(optionalInt(map, "expiry"));
    account.lastChecked = dateTimeFromSeconds(optionalInt(map, "lastChecked"));
    account.timeShift = int(requiredInt(map, "timeShift"));
    account.maxConnections = int(requiredInt(map, "maxConnections"));
    account.message = optionalText(map, "message");
    account.playlistName = optionalText(map, "playlistName");
    account.logo = optionalText(map, "logo");
    account.dummyEpg = optionalText(map, "dummyEpg");
    const auto status = map.find("status");
    account.status = decodeAccountStatus(status == map.end() ? nlohmann::ordered_json() : *status);
    account.color = optionalText(map, "color");
    account.allowCustomization = flag(map, "allowCustomization");
    account.language = optionalText(map, "language");
    account.lastUpdate = dateTimeFromSeconds(requiredInt(map, "lastUpdate"));
    return account;
}

qint64 secondsSinceEpoch(const QDateTime &dateTime)
{
    // Division truncates toward zero, which cuts the sub-second part off.
    return dateTime.toMSecsSinceEpoch() / 1000;
}

nlohmann::ordered_json optionalSecondsSinceEpoch(const std::optional<QDateTime> &dateTime)
{
    if (!dateTime)
        return nullptr;
    return secondsSinceEpoch(*dateTime);
}

QDateTime dateTimeFromSeconds(qint64 seconds)
{
    if (seconds > maxEpochMs / 1000 || seconds < -maxEpochMs / 1000)
        throw RecordFormatError("time value out of range: " + std::to_string(seconds));
    return QDateTime::fromMSecsSinceEpoch(seconds * 1000, Clock::instance().timeZone());
}

std::optional<QDateTime> dateTimeFromSeconds(std::optional<qint64> seconds)
{
    if (!seconds)
        return std::nullopt;
    return dateTimeFromSeconds(*seconds);
}

} // namespace tarnovelle
