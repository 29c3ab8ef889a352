#include "catalog/account.h"

#include "catalog/record_map.h"
#include "core/clock.h"

namespace tarnovelle {

namespace {

constexpr qint64 maxEpochMs = 8'640'000'000'000'000LL;
const char *const supportedStatusValues = "0, 1, 2, 3";

} // namespace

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
    using recordmap::flagValue;
    using recordmap::optionalTextValue;
    nlohmann::ordered_json map = nlohmann::ordered_json::object();
    map["list_id"] = account.list_id.toStdString();
    map["dns"] = optionalTextValue(account.dns);
    map["username"] = account.username.toStdString();
    map["password"] = account.password.toStdString();
    map["tarnovelle"] = flagValue(account.isTarnovelle());
    map["expiry"] = optionalSecondsSinceEpoch(account.expiry);
    map["lastChecked"] = optionalSecondsSinceEpoch(account.lastChecked);
    map["timeShift"] = account.timeShift;
    map["maxConnections"] = account.maxConnections;
    map["message"] = optionalTextValue(account.message);
    map["playlistName"] = optionalTextValue(account.playlistName);
    map["logo"] = optionalTextValue(account.logo);
    map["dummyEpg"] = optionalTextValue(account.dummyEpg);
    map["status"] = static_cast<int>(account.status);
    map["color"] = optionalTextValue(account.color);
    map["allowCustomization"] = flagValue(account.allowCustomization);
    map["language"] = optionalTextValue(account.language);
    map["lastUpdate"] = secondsSinceEpoch(account.lastUpdate);
    return map;
}

Account accountFromJson(const nlohmann::ordered_json &map)
{
    using namespace recordmap;
    requireObject(map, "account record");
    Account account;
    account.list_id = requireText(map, "list_id");
    account.dns = optionalText(map, "dns");
    account.username = requireText(map, "username");
    account.password = requireText(map, "password");
    account.tarnovelle = flag(map, "tarnovelle");
    account.expiry = dateTimeFromSeconds(optionalInt(map, "expiry"));
    account.lastChecked = dateTimeFromSeconds(optionalInt(map, "lastChecked"));
    account.timeShift = int(requireInt(map, "timeShift"));
    account.maxConnections = int(requireInt(map, "maxConnections"));
    account.message = optionalText(map, "message");
    account.playlistName = optionalText(map, "playlistName");
    account.logo = optionalText(map, "logo");
    account.dummyEpg = optionalText(map, "dummyEpg");
    const auto status = map.find("status");
    account.status = decodeAccountStatus(status == map.end() ? nlohmann::ordered_json() : *status);
    account.color = optionalText(map, "color");
    account.allowCustomization = flag(map, "allowCustomization");
    account.language = optionalText(map, "language");
    account.lastUpdate = dateTimeFromSeconds(requireInt(map, "lastUpdate"));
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
