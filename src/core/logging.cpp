#include "core/logging.h"

#include <QMutex>
#include <QRegularExpression>
#include <QStringList>
#include <QUrl>

#include <algorithm>
#include <vector>

namespace tarnovelle {

Q_LOGGING_CATEGORY(lcCore, "tarnovelle.core")

namespace {

QMutex secretsMutex;
QStringList &secrets()
{
    static QStringList list;
    return list;
}

// A pattern whose matches are printed as its replacement.
struct RedactionRule {
    QRegularExpression pattern;
    QString replacement;
};

// The patterns that hide credentials, applied in this order.
const std::vector<RedactionRule> &redactionRules()
{
    constexpr auto anyCase = QRegularExpression::CaseInsensitiveOption;
    static const std::vector<RedactionRule> rules{
        // Query and JSON members that carry credentials or keys.
        {QRegularExpression(
             QStringLiteral(R"re(((?:^|[?&;\s])(?:username|password|user|pass|api_key|apikey|token)=)[^&\s#]*)re"),
             anyCase),
         QStringLiteral("\\1***")},
        {QRegularExpression(QStringLiteral(R"re(("(?:username|password|api_key)"\s*:\s*)"(?:[^"\\]|\\.)*")re"), anyCase),
         QStringLiteral("\\1\"***\"")},
        // Stream paths: <base>/<kind>/<username>/<password>/..., whatever follows them; the kind
        // words in any case. A password is printed unencoded, so "?" and "#" may be part of it.
        {QRegularExpression(QStringLiteral(R"((/(?:live|movie|series|timeshift|hls)/)[^/\s?#]+/[^/\s]+(?=/))"), anyCase),
         QStringLiteral("\\1***/***")},
        // The username also when the password holds a blank, which the rule above cannot see past.
        {QRegularExpression(QStringLiteral(R"((/(?:live|movie|series|timeshift|hls)/)[^/\s?#]+(?=/))"), anyCase),
         QStringLiteral("\\1***")},
        // The short live form without a kind segment: <scheme>://<host>/<username>/<password>/<id>,
        // the id followed by an extension, punctuation, a query or nothing.
        {QRegularExpression(
             QStringLiteral(
                 R"(([A-Za-z][A-Za-z0-9+.-]*://[^/\s]+/)(?!(?:live|movie|series|timeshift|hls)/)[^/\s?#]+/[^/\s?#]+/(\d+)(?=$|[^\w/]))"),
             anyCase),
         QStringLiteral("\\1***/***/\\2")},
        // Credentials in the authority part.
        {QRegularExpression(QStringLiteral(R"(([A-Za-z][A-Za-z0-9+.-]*://)[^/@\s]+@)")), QStringLiteral("\\1***@")},
    };
    return rules;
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

    for (const RedactionRule &rule : redactionRules())
        out.replace(rule.pattern, rule.replacement);
    return out;
}

} // namespace tarnovelle
