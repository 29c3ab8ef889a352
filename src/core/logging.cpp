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
// The secrets as registered, and every form of them that redact() hides, longest first.
QStringList &registeredSecrets()
{
    static QStringList list;
    return list;
}
QStringList &secretForms()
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

// The text between `before` and `after` of an address written out; empty when it is not there.
QString between(const QString &text, QLatin1String before, QLatin1String after)
{
    if (!text.startsWith(before) || !text.endsWith(after) || text.size() < before.size() + after.size())
        return QString();
    return text.mid(before.size(), text.size() - before.size() - after.size());
}

// Every form in which a secret may stand in a printed address: as written, percent-encoded,
// and as QUrl writes it in each part of an address (its path, query, fragment and password)
// whether it was given as written or encoded. toString(), toDisplayString() and qDebug() decode
// a blank and letters beyond ASCII but keep the other encoded signs ("a b%21c" for "a b!c"),
// a form the patterns cannot see past and that neither the written nor the encoded one is.
QStringList formsOfSecret(const QString &secret)
{
    QStringList forms{secret};
    const QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(secret));
    forms << encoded;
    for (const QString &given : {secret, encoded}) {
        for (const QUrl::FormattingOptions format : {QUrl::FormattingOptions(QUrl::PrettyDecoded),
                                                     QUrl::FormattingOptions(QUrl::FullyEncoded)}) {
            QUrl path(QStringLiteral("http://h/"));
            path.setPath(QLatin1Char('/') + given + QLatin1Char('/'), QUrl::TolerantMode);
            forms << between(path.toString(format), QLatin1String("http://h/"), QLatin1String("/"));
            QUrl query(QStringLiteral("http://h/"));
            query.setQuery(given, QUrl::TolerantMode);
            forms << between(query.toString(format), QLatin1String("http://h/?"), QLatin1String(""));
            QUrl fragment(QStringLiteral("http://h/"));
            fragment.setFragment(given, QUrl::TolerantMode);
            forms << between(fragment.toString(format), QLatin1String("http://h/#"), QLatin1String(""));
            QUrl password(QStringLiteral("http://u@h/"));
            password.setPassword(given, QUrl::TolerantMode);
            forms << between(password.toString(format), QLatin1String("http://u:"), QLatin1String("@h/"));
        }
    }
    forms.removeAll(QString());
    forms.removeDuplicates();
    return forms;
}

} // namespace

void registerSecret(const QString &secret)
{
    // Very short texts would blank out ordinary words.
    if (secret.size() < 2)
        return;
    QMutexLocker lock(&secretsMutex);
    if (registeredSecrets().contains(secret))
        return;
    registeredSecrets().append(secret);
    QStringList &forms = secretForms();
    for (const QString &form : formsOfSecret(secret)) {
        if (!forms.contains(form))
            forms.append(form);
    }
    // The longest go first so that none is left half hidden by a shorter one it contains.
    std::stable_sort(forms.begin(), forms.end(), [](const QString &a, const QString &b) { return a.size() > b.size(); });
}

QString redact(const QString &text)
{
    QString out = text;
    // A body that carries the account's sign-in answer is never printed.
    if (out.contains(QLatin1String("user_info")))
        return QStringLiteral("<account answer, %1 bytes>").arg(text.size());

    // Registered secrets go first and whole, in every form an address prints them in: the
    // patterns below stop at a blank, "&", "/" or "?", and would cut a secret holding one so
    // that its rest could no longer be found.
    QStringList forms;
    {
        QMutexLocker lock(&secretsMutex);
        forms = secretForms();
    }
    for (const QString &form : forms)
        out.replace(form, QStringLiteral("***"));

    for (const RedactionRule &rule : redactionRules())
        out.replace(rule.pattern, rule.replacement);
    return out;
}

} // namespace tarnovelle
