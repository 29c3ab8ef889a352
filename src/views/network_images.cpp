#include "views/network_images.h"

#include "views/icon_glyphs.h"

#include "views/logging.h"

#include <QDir>
#include <QNetworkAccessManager>
#include <QNetworkDiskCache>
#include <QQmlEngine>
#include <QQmlError>
#include <QStandardPaths>
#include <QUrl>

#include <cmath>

namespace tarnovelle {

bool isFetchableImageAddress(const QString &address)
{
    if (address.isEmpty())
        return false;
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || url.isRelative() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

int imageDecodeWidth(double height)
{
    if (!(height > 0) || !std::isfinite(height))
        return 100;
    return int(std::floor(1.2 * height));
}

CachedNetworkAccessManagerFactory::CachedNetworkAccessManagerFactory(QString directory, qint64 maximumBytes)
    : m_directory(std::move(directory)), m_maximumBytes(maximumBytes)
{
}

QNetworkAccessManager *CachedNetworkAccessManagerFactory::create(QObject *parent)
{
    // Called on the engine's loader threads too; it only builds new objects.
    auto *manager = new QNetworkAccessManager(parent);
    auto *cache = new QNetworkDiskCache(manager);
    cache->setCacheDirectory(m_directory);
    cache->setMaximumCacheSize(m_maximumBytes);
    manager->setCache(cache);
    return manager;
}

QString defaultImageCacheDirectory()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::CacheLocation)).filePath(QStringLiteral("images"));
}

void installViewSupport(QQmlEngine &engine, const QString &cacheDirectory)
{
    loadIconFonts();
    // The engine does not own its factory; one per engine, kept for the process.
    auto *factory = new CachedNetworkAccessManagerFactory(cacheDirectory.isEmpty() ? defaultImageCacheDirectory()
                                                                                   : cacheDirectory);
    engine.setNetworkAccessManagerFactory(factory);
    QObject::connect(&engine, &QObject::destroyed, [factory] { delete factory; });
    // QML warnings name the picture addresses that failed; they go through redact() like
    // every other address the program prints.
    engine.setOutputWarningsToStandardError(false);
    QObject::connect(&engine, &QQmlEngine::warnings, [](const QList<QQmlError> &warnings) {
        for (const QQmlError &warning : warnings)
            qCWarning(lcViews).noquote() << redact(warning.toString());
    });
}

} // namespace tarnovelle
