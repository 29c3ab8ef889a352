#include "core/app_config.h"

#include "core/logging.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSet>
#include <QSettings>

namespace tarnovelle {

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
    config.externalPlayer = text("externalPlayer");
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
