#pragma once

#include <QLoggingCategory>
#include <QString>

namespace tarnovelle {

Q_DECLARE_LOGGING_CATEGORY(lcCatalog)
Q_DECLARE_LOGGING_CATEGORY(lcShell)
Q_DECLARE_LOGGING_CATEGORY(lcPlayer)
Q_DECLARE_LOGGING_CATEGORY(lcLiveTv)
Q_DECLARE_LOGGING_CATEGORY(lcVod)

// Makes a text safe for the console: passwords and usernames in stream paths and queries,
// access keys, bodies carrying `user_info`, and every text registered as a secret become "***".
QString redact(const QString &text);

// Remembers a secret (a password, a key) so that redact() hides it wherever it appears.
void registerSecret(const QString &secret);

} // namespace tarnovelle
