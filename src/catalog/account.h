#pragma once

#include <QDateTime>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>
#include <stdexcept>

namespace tarnovelle {

// A stored record (an account row, a record's JSON form) that cannot be read: a required
// key missing, a value of the wrong kind, an unknown enumeration value, a time out of range.
class RecordFormatError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

// A username and password as the viewer entered them, trimmed once here: the duplicate test,
// the sign-in request and the stored account all see the same texts.
class Credentials {
public:
    Credentials(const QString &username, const QString &password)
        : m_username(username.trimmed()), m_password(password.trimmed())
    {
    }
    const QString &username() const { return m_username; }
    const QString &password() const { return m_password; }

private:
    QString m_username;
    QString m_password;
};

// The state of an account; stored as its index.
enum class AccountStatus { OK = 0, NOT_FOUND = 1, EXPIRED = 2, DISABLED = 3 };

// The sign-in of one playlist and one row of table `account`. The member names are the keys
// of its map form.
struct Account {
    QString list_id;
    std::optional<QString> dns;          // panel base address: scheme, host and port
    QString username;
    QString password;
    std::optional<bool> tarnovelle;      // served wholly by the playlist service; unset counts as false
    std::optional<QDateTime> expiry;
    std::optional<QDateTime> lastChecked;
    int timeShift = 0;                   // hours between the panel's clock and ours
    int maxConnections = 1;
    std::optional<QString> message;
    std::optional<QString> playlistName;
    std::optional<QString> logo;
    std::optional<QString> dummyEpg;
    AccountStatus status = AccountStatus::NOT_FOUND;
    std::optional<QString> color;
    bool allowCustomization = false;
    std::optional<QString> language;
    QDateTime lastUpdate;

    bool isTarnovelle() const { return tarnovelle.value_or(false); }
    bool operator==(const Account &) const = default;
};

// A fresh account for a playlist: status NOT_FOUND, last update now.
Account initAccount(const QString &listId);

// The map form, which is both the `account` row and the account's JSON: 18 keys in order.
nlohmann::ordered_json accountToJson(const Account &account);
// Throws RecordFormatError when a required key is missing or any value has the wrong kind.
Account accountFromJson(const nlohmann::ordered_json &map);

// The status of a stored value 0..3; throws RecordFormatError for anything else.
AccountStatus decodeAccountStatus(const nlohmann::ordered_json &value);
QString accountStatusName(AccountStatus status);

// Date-times are stored as whole seconds since the epoch, the sub-second part cut off.
qint64 secondsSinceEpoch(const QDateTime &dateTime);
nlohmann::ordered_json optionalSecondsSinceEpoch(const std::optional<QDateTime> &dateTime);
// A local date-time (the clock's zone) of stored seconds; nothing for nothing. Throws
// RecordFormatError when the instant lies beyond 8.64e15 ms either side of the epoch.
std::optional<QDateTime> dateTimeFromSeconds(std::optional<qint64> seconds);
QDateTime dateTimeFromSeconds(qint64 seconds);

} // namespace tarnovelle
