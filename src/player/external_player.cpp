#include "player/external_player.h"

#include "core/app_config.h"
#include "player/logging.h"
#include "shell/desktop_applications.h"

#include <QMimeDatabase>
#include <QProcess>
#include <QUrl>

namespace tarnovelle {

namespace {

bool isStreamAddress(const QUrl &url)
{
    static const QStringList schemes{QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("rtmp"),
                                     QStringLiteral("rtsp")};
    return url.isValid() && !url.host().isEmpty() && schemes.contains(url.scheme());
}

bool isVideoType(const QString &name)
{
    return name.startsWith(QStringLiteral("video/")) || name == QLatin1String("application/vnd.apple.mpegurl") ||
           name == QLatin1String("application/x-mpegurl");
}

} // namespace

QStringList streamVideoTypes(const QString &address)
{
    const QString name = QUrl(address).fileName();
    if (name.isEmpty())
        return {};
    QStringList types;
    // ".ts" is also a translation file: every type of the name is looked at, not only the first.
    for (const QMimeType &type : QMimeDatabase().mimeTypesForFileName(name)) {
        if (isVideoType(type.name()))
            types << type.name();
        for (const QString &alias : type.aliases())
            if (isVideoType(alias) && !types.contains(alias))
                types << alias;
    }
    return types;
}

bool startExternalPlayer(const QString &address)
{
    const QUrl url(address, QUrl::StrictMode);
    if (!isStreamAddress(url)) {
        qCInfo(lcPlayer) << "no outside player for an address that is not a stream's";
        return false;
    }
    const QStringList configured = QProcess::splitCommand(AppConfig::instance().externalPlayer);
    if (!configured.isEmpty() && startProgram(configured, address))
        return true;
    for (const QString &type : streamVideoTypes(address)) {
        const auto application = applicationLookup() ? applicationLookup()(type) : std::nullopt;
        if (application && startApplication(*application, address))
            return true;
    }
    return false;
}

} // namespace tarnovelle
