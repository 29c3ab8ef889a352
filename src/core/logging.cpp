#include "core/logging.h"

#include <QMutex>
#include <QRegularExpression>
#include <QStringList>

namespace tarnovelle {

Q_LOGGING_CATEGORY(lcCore, "tarnovelle.core")

namespace {

QMutex secretsMutex;
QStringList &secrets()
{
    static QStringList list;
    return list;
}

} // namespace

void registerSecret(const QString &secret)
{
    // Very short texts would blank out ordinary words.
    if (secret.size() < 2)
        return;
    QMutexLocker lock(&secretsMutex);
    if (!secrets().contains(secret))
        secrets().append(secret);
}

QString redact(const QString &text)
{
    QString out = text;
    // A body that carries the account's sign-in answer is never printed.
    if (out.contains(QLatin1String("user_info")))
        return QStringLiteral("<account answer, %1 bytes>").arg(text.size());

    // Query and JSON members that carry credentials or keys.
    static const QRegularExpression query(
        QStringLiteral(R"re(((?:^|[?&;\s])(?:username|password|user|pass|api_key|apikey|token)=)[^&\s#]*)re"),
        QRegularExpression::CaseInsensitiveOption);
    out.replace(query, QStringLiteral("\\1***"));
    static const QRegularExpression jsonMember(
        QStringLiteral(R"re(("(?:username|password|api_key)"\s*:\s*)"(?:[^"\\]|\\.)*")re"),
        QRegularExpression::CaseInsensitiveOption);
    out.replace(jsonMember, QStringLiteral("\\1\"***\""));

    // Stream paths: <base>/<kind>/<username>/<password>/..., whatever follows them; the kind
    // words in any case.
    static const QRegularExpression streamPath(
        QStringLiteral(R"((/(?:live|movie|series|timeshift|hls)/)[^/\s?#]+/[^/\s?#]+(?=/))"),
        QRegularExpression::CaseInsensitiveOption);
    out.replace(streamPath, QStringLiteral("\\1***/***"));
    // The short live form without a kind segment: <scheme>://<host>/<username>/<password>/<id>,
    // the id followed by an extension, punctuation, a query or nothing.
    static const QRegularExpression shortPath(
        QStringLiteral(R"(([A-Za-z][A-Za-z0-9+.-]*://[^/\s]+/)(?!(?:live|movie|series|timeshift|hls)/)[^/\s?#]+/[^/\s?#]+/(\d+)(?=$|[^\w/]))"),
        QRegularExpression::CaseInsensitiveOption);
    out.replace(shortPath, QStringLiteral("\\1***/***/\\2"));
    // Credentials in the authority part.
    static const QRegularExpression userInfo(QStringLiteral(R"(([A-Za-z][A-Za-z0-9+.-]*://)[^/@\s]+@)"));
    out.replace(userInfo, QStringLiteral("\\1***@"));

    QMutexLocker lock(&secretsMutex);
    for (const QString &secret : secrets())
        out.replace(secret, QStringLiteral("***"));
    return out;
}

} // namespace tarnovelle
