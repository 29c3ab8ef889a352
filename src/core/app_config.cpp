#include "core/app_config.h"

#include "core/logging.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QSettings>

namespace tarnovelle {

namespace {

// A value of the general section as the file has it: the INI reader would take its quotes,
// commas and semicolons for its own syntax, which a command line needs as they are written.
// The line is the one the INI reader takes for every other key: the last one of the general
// section, which holds the keys before any section and those under a header that names it
// ("[General]"; the reader trims the name, ends it at the first ']' and ignores its case).
// A value of two double quotes alone is the usual way to write an empty one.
QString rawGeneralValue(const QString &path, QLatin1String key)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QString value;
    bool general = true;
    for (const QByteArray &bytes : file.readAll().split('\n')) {
        QString line = QString::fromUtf8(bytes).trimmed();
        if (line.startsWith(QChar(0xFEFF)))
            line = line.mid(1).trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            const qsizetype close = line.indexOf(QLatin1Char(']'));
            const QStringView name = QStringView(line).mid(1, close < 0 ? -1 : close - 1).trimmed();
            general = name.compare(QLatin1String("General"), Qt::CaseInsensitive) == 0;
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (general && equals > 0 && QStringView(line).left(equals).trimmed() == key)
            value = line.mid(equals + 1).trimmed();
    }
    return value == QLatin1String("\"\"") ? QString() : value;
}

} // namespace

AppConfig AppConfig::loadFile(const QString &path)
{
    AppConfig config;
    if (!QFileInfo::exists(path)) {
        qCWarning(lcCore) << "configuration file not found:" << path;
        return config;
    }
    QSettings file(path, QSettings::IniFormat);
    auto text = [&](const char *key) { return file.value(QLatin1String(key)).toString().trimmed(); };
    config.playlistServiceAddress = text("playlistServiceAddress");
    config.metadataServiceKey = text("metadataServiceKey");
    config.metadataApiAddress = text("metadataApiAddress");
    config.metadataImageAddress = text("metadataImageAddress");
    config.updateEndpoint = text("updateEndpoint");
    config.subtitleSiteAddress = text("subtitleSiteAddress");
    config.subtitleDownloadAddress = text("subtitleDownloadAddress");
    config.videoSiteAddress = text("videoSiteAddress");
    config.externalPlayer = rawGeneralValue(path, QLatin1String("externalPlayer"));
    return config;
}

AppConfig AppConfig::load()
{
    const QString fromEnv = qEnvironmentVariable("TARNOVELLE_CONFIG");
    if (!fromEnv.isEmpty())
        return loadFile(fromEnv);
    if (QCoreApplication::instance()) {
        const QString beside = QCoreApplication::applicationDirPath() + QStringLiteral("/tarnovelle.conf");
        if (QFileInfo::exists(beside))
            return loadFile(beside);
    }
    return loadFile(QStringLiteral(TARNOVELLE_SOURCE_CONFIG));
}

AppConfig &AppConfig::instance()
{
    static AppConfig config;
    return config;
}

void reportMissingConfig(const char *key, const char *what)
{
    static QSet<QByteArray> reported;
    if (reported.contains(key))
        return;
    reported.insert(key);
    qCWarning(lcCore).noquote() << QStringLiteral("%1 is off: no value for %2 in the configuration")
                                          .arg(QLatin1String(what), QLatin1String(key));
}

} // namespace tarnovelle
