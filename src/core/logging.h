#pragma once

#include <QLoggingCategory>
#include <QString>

namespace tarnovelle {

// Each folder declares its own category in its own logging.h ("tarnovelle.<folder>"); this one
// serves the configuration and the app hooks.
Q_DECLARE_LOGGING_CATEGORY(lcCore)

// Makes a text safe for the console: passwords and usernames in stream paths and queries,
// access keys, bodies carrying `user_info`, and every text registered as a secret become "***".
QString redact(const QString &text);

// Remembers a secret (a password, a key) so that redact() hides it wherever it appears.
void registerSecret(const QString &secret);

} // namespace tarnovelle
