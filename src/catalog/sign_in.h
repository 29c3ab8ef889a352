#pragma once

#include "catalog/account.h"
#include "catalog/api_client.h"

#include <QString>

#include <QCoroTask>

#include <nlohmann/json.hpp>

#include <optional>

namespace tarnovelle {

// Texts the sign-in shows. The two "not valid" texts differ on purpose: the one for too-short
// input and a 404 answer has no final full stop.
namespace signInText {
inline const QString tooShort = QStringLiteral("Username and/or password not valid. Try again");
inline const QString disabled = QStringLiteral("Account disabled or expired.");
inline const QString expiredTitle = QStringLiteral("Account expired.");
inline const QString expiredOn = QStringLiteral("Expired on: ");
inline const QString notFound = QStringLiteral("Username and/or password not valid. Try again.");
inline const QString noAnswer = QStringLiteral("No server response. Try later.");
inline const QString tooLarge = QStringLiteral("The server's answer was too large. Try later.");
inline const QString accessDenied = QStringLiteral("Access denied or unauthorized.");
inline const QString unknown = QStringLiteral("Unknown error. Try later.");
inline const QString unreadable = QStringLiteral("Unknown error. Try later. #2");
} // namespace signInText

// Applies the playlist service's sign-in answer to the account: panel address, expiry,
// connections, time shift, customisation and the status decision. Throws RecordFormatError
// when a required member is missing or has the wrong form; the account may then be partly
// changed, so callers apply to a copy.
Account &applyLoginResponse(Account &account, const nlohmann::ordered_json &answer);

// Signs the account in at the playlist service with the typed credentials. Gives the account
// when the service accepts it with status OK; otherwise shows what went wrong and gives nothing.
// The request goes ahead of queued background work; its wait ends with `owner` (the sign-in
// page, or a token it drops when the viewer presses back), which then gives nothing and says
// nothing.
QCoro::Task<std::optional<Account>> loginAccount(Account account, Credentials credentials, RequestOwner owner = {});

// Checks the account again at the playlist service without showing anything, and updates it.
// True when the service answered and the account is now OK. The account must outlive the call.
// The check of a playlist being added is the viewer's (RequestKind::Viewer); a refresh's waits
// its turn behind other background work.
QCoro::Task<bool> refreshAccountInfo(Account &account, RequestKind kind = RequestKind::Background);

// The expiry as the sign-in shows it: local "yyyy-MM-dd HH:mm:ss.zzz".
QString formatExpiry(const QDateTime &expiry);

} // namespace tarnovelle
