#pragma once

#include "catalog/account.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>
#include <stdexcept>
#include <string>

namespace tarnovelle {

// The map form of a stored record: the same object is its table row (key = column) and its
// JSON form. ordered_json keeps member order and tells integers from reals, which the row
// readers rely on.
using RecordMap = nlohmann::ordered_json;

// A record (row, stored JSON, panel answer) that cannot be read: a required key is missing or
// holds a value of another kind. Readers throw it instead of returning a partly filled record.
// It is the account reader's error type under a second name, so callers catch one type.
using RecordReadError = RecordFormatError;

// Strict readers over one key of a map. "Missing" means absent or null. A present value of
// another kind always throws, also for optional keys, so a bad row never reads half-filled.
namespace recordmap {

void requireObject(const RecordMap &map, const char *what);
// The value under the key, of any kind.
const RecordMap &requireMember(const RecordMap &map, const char *key);

QString requireText(const RecordMap &map, const char *key);
std::optional<QString> optionalText(const RecordMap &map, const char *key);
QString textOr(const RecordMap &map, const char *key, const QString &fallback);

qint64 requireInt(const RecordMap &map, const char *key);
std::optional<qint64> optionalInt(const RecordMap &map, const char *key);
qint64 intOr(const RecordMap &map, const char *key, qint64 fallback);

// The readers' errors, for readers over other row sources.
[[noreturn]] void failKind(const char *key, const char *expected);
[[noreturn]] void failMissing(const char *key);

// Integers and reals both count as numbers.
double numberOr(const RecordMap &map, const char *key, double fallback);

// A flag is true only when it is the integer 1; anything else, absent included, is false.
bool flag(const RecordMap &map, const char *key);

// Writers for the map side.
inline std::string text(const QString &value) { return value.toStdString(); }
RecordMap optionalTextValue(const std::optional<QString> &value);
RecordMap optionalIntValue(const std::optional<qint64> &value);
inline int flagValue(bool value) { return value ? 1 : 0; }

} // namespace recordmap

} // namespace tarnovelle
