#include "catalog/preferences_store.h"

#include "catalog/private_folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace tarnovelle {

namespace {

std::unique_ptr<PreferencesStore> &installed()
{
    static std::unique_ptr<PreferencesStore> store;
    return store;
}

} // namespace

PreferencesStore::PreferencesStore(const QString &filePath)
{
    makePrivateFolder(QFileInfo(filePath).absolutePath());
    m_settings = std::make_unique<QSettings>(filePath, QSettings::IniFormat);
}

PreferencesStore::~PreferencesStore() = default;

std::optional<QString> PreferencesStore::getString(const QString &key) const
{
    const QVariant value = m_settings->value(key);
    if (!value.isValid())
        return std::nullopt;
    return value.toString();
}

bool PreferencesStore::contains(const QString &key) const
{
    return m_settings->contains(key);
}

void PreferencesStore::setString(const QString &key, const QString &value)
{
    m_settings->setValue(key, value);
    flush();
}

void PreferencesStore::remove(const QString &key)
{
    m_settings->remove(key);
    flush();
}

QString PreferencesStore::filePath() const
{
    return m_settings->fileName();
}

void PreferencesStore::flush()
{
    m_settings->sync();
    if (m_settings->status() != QSettings::NoError)
        throw PreferencesError("the preferences file cannot be written: " + filePath().toStdString());
    // Favourites, watch history and settings are the viewer's own: keep the file private.
    makeFilePrivate(filePath());
    makeFilePrivate(filePath() + QStringLiteral(".lock"));
}

PreferencesStore &PreferencesStore::instance()
{
    auto &store = installed();
    if (!store)
        store = std::make_unique<PreferencesStore>(defaultFilePath());
    return *store;
}

void PreferencesStore::useFile(const QString &filePath)
{
    installed() = std::make_unique<PreferencesStore>(filePath);
}

QString PreferencesStore::defaultFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/Tarnovelle Player/preferences.ini");
}

} // namespace tarnovelle
