#include "core/logging.h"

#include <QMutex>
#include <QRegularExpression>
#include <QStringList>
#include <QUrl>

#include <algorithm>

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

    // Registered secrets go first and whole, as written and percent-encoded: the patterns
    // below stop at a blank, "&", "/" or "?", and would cut a secret holding one so that its
    // rest could no longer be found. The longest go first so that none is left half hidden
    // by a shorter one it contains.
    QStringList forms;
    {
        QMutexLocker lock(&secretsMutex);
        for (const QString &secret : secrets()) {
            forms.append(secret);
            const QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(secret));
            if (encoded != secret)
                forms.append(encoded);
        }
    }
    std::stable_sort(forms.begin(), forms.end(),
                     [](const QString &a, const QString &b) { return a.size() > b.size(); });
    for (const QString &form : forms)
        out.replace(form, QStringLiteral("***"));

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
    // words in any case. A password is printed unencoded, so "?" and "#" may be part of it.
    static const QRegularExpression streamPath(
        QStringLiteral(R"((/(?:live|movie|series|timeshift|hls)/)[^/\s?#]+/[^/\s]+(?=/))"),
        QRegularExpression::CaseInsensitiveOption);
    out.replace(streamPath, QStringLiteral("\\1***/***"));
    // The username also when the password holds a blank, which the rule above cannot see past.
    static const QRegularExpression streamUser(
        QStringLiteral(R"((/(?:live|movie|series|timeshift|hls)/)[^/\s?#]+(?=/))"),
        QRegularExpression::CaseInsensitiveOption);
    out.replace(streamUser, QStringLiteral("\\1***"));
    // The short live form without a kind segment: <scheme>://<host>/<username>/<password>/<id>,
    // the id followed by an extension, punctuation, a query or nothing.
    static const QRegularExpression shortPath(
        QStringLiteral(R"(([A-Za-z][A-Za-z0-9+.-]*://[^/\s]+/)(?!(?:live|movie|series|timeshift|hls)/)[^/\s?#]+/[^/\s?#]+/(\d+)(?=$|[^\w/]))"),
        QRegularExpression::CaseInsensitiveOption);
    out.replace(shortPath, QStringLiteral("\\1***/***/\\2"));
    // Credentials in the authority part.
    static const QRegularExpression userInfo(QStringLiteral(R"(([A-Za-z][A-Za-z0-9+.-]*://)[^/@\s]+@)"));
    out.replace(userInfo, QStringLiteral("\\1***@"));
    return out;
}

} // namespace tarnovelle
