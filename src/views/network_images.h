#pragma once

#include <QObject>
#include <QQmlNetworkAccessManagerFactory>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;

namespace tarnovelle {

// Whether an outside picture address may be fetched: only absolute http and https addresses
// with a host. Anything else (relative, file:, qrc:, image: and the like) must never reach
// Qt's image loader, which would resolve it against local files and resources.
bool isFetchableImageAddress(const QString &address);

// The width, in pixels, a network picture is decoded at for the memory cache: 1.2 x the
// view's height with the fraction dropped, or 100 when the view has no height.
int imageDecodeWidth(double height);

// Network access for the QML engine with a disk cache of the pictures under `directory`.
class CachedNetworkAccessManagerFactory : public QQmlNetworkAccessManagerFactory {
public:
    explicit CachedNetworkAccessManagerFactory(QString directory, qint64 maximumBytes = 200ll << 20);
    QNetworkAccessManager *create(QObject *parent) override;
    QString directory() const { return m_directory; }

private:
    QString m_directory;
    qint64 m_maximumBytes;
};

// The user's cache folder for pictures ("<cache>/images").
QString defaultImageCacheDirectory();

// Prepares an engine for the shared views: the icon fonts and the picture disk cache (in
// `cacheDirectory`, the user's cache folder when empty). The app and the tests call it on
// every engine before loading QML.
void installViewSupport(QQmlEngine &engine, const QString &cacheDirectory = QString());

// QML singleton `NetworkImages`, the checks `NetworkImageView` makes before it fetches.
class NetworkImages : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    explicit NetworkImages(QObject *parent = nullptr) : QObject(parent) {}
    Q_INVOKABLE bool isFetchable(const QString &address) const { return isFetchableImageAddress(address); }
    Q_INVOKABLE int decodeWidth(double height) const { return imageDecodeWidth(height); }
};

} // namespace tarnovelle
