/*
 * Converts accounts to and from their JSON map, along with the status and time values stored in
 * it. A single field list drives both directions, with a writer or a reader passed in as the
 * visitor. Times are handled as whole seconds, and values that cannot be represented are refused
 * with an exception rather than adjusted.
 */
#include "catalog/account.h"

#include "catalog/map_fields.h"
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
    // Reached only by a value cast from outside the enumeration.
    return QString();
}

AccountStatus decodeAccountStatus(const nlohmann::ordered_json &value)
{
    if (value.is_null())
        throw RecordFormatError(std::string("A value must be provided. Supported values: ") + supportedStatusValues);
    // The number must be a JSON integer: 2 gives EXPIRED, while 4, 2.0 and the text "2" all end in
    // the exception below.
    if (value.is_number_integer()) {
        const qint64 index = value.get<qint64>();
        if (index >= 0 && index <= 3)
            return static_cast<AccountStatus>(index);
    }
    throw RecordFormatError("`" + value.dump() + "` is not one of the supported values: " + supportedStatusValues);
}

namespace {

// The account type is a parameter so that writing can take a const account and reading a mutable
// one. A field added here joins both directions, and its place decides its place in the written
// map.
template <class Fields, class A>
void accountFields(Fields &f, A &account)
{
    f("list_id", account.list_id);
    f("dns", account.dns);
    f("username", account.username);
    f("password", account.password);
    f("tarnovelle", account.tarnovelle);
    f("expiry", account.expiry);
    f("lastChecked", account.lastChecked);
    f("timeShift", account.timeShift);
    f("maxConnections", account.maxConnections);
    f("message", account.message);
    f("playlistName", account.playlistName);
    f("logo", account.logo);
    f("dummyEpg", account.dummyEpg);
    f("status", account.status);
    f("color", account.color);
    f("allowCustomization", account.allowCustomization);
    f("language", account.language);
    f("lastUpdate", account.lastUpdate);
}

} // namespace

nlohmann::ordered_json accountToJson(const Account &account)
{
    recordmap::MapWriter writer;
    accountFields(writer, account);
    // A member is not moved implicitly on return, so without std::move the whole map would be
    // copied.
    return std::move(writer.map);
}

Account accountFromJson(const nlohmann::ordered_json &map)
{
    recordmap::MapReader reader(map, "account record");
    Account account;
    accountFields(reader, account);
    return account;
}

// Times before the epoch are also cut toward it: -1500 ms gives -1, not -2.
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
    // Checked in seconds before multiplying, so the product cannot overflow. The bound is
    // 8,640,000,000,000 seconds on either side.
    if (seconds > maxEpochMs / 1000 || seconds < -maxEpochMs / 1000)
        throw RecordFormatError("time value out of range: " + std::to_string(seconds));
    return QDateTime::fromMSecsSinceEpoch(seconds * 1000, Clock::instance().timeZone());
}

std::optional<QDateTime> dateTimeFromSeconds(std::optional<qint64> seconds)
{
    if (!seconds)
        return std::nullopt;
    // The plain integer picks the other overload, so this does not call itself.
    return dateTimeFromSeconds(*seconds);
}

} // namespace tarnovelle
