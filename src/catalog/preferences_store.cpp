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
    write(key, value);
}

void PreferencesStore::remove(const QString &key)
{
    write(key, std::nullopt);
}

QString PreferencesStore::filePath() const
{
    return m_settings->fileName();
}

void PreferencesStore::write(const QString &key, const std::optional<QString> &value)
{
    // QSettings keeps the first error of an object for its whole life, so each write has an
    // object of its own, whose status is this write's alone. It shares the cached file with
    // m_settings, which reads the change at once.
    const std::optional<QString> before = getString(key);
    QSettings writer(filePath(), QSettings::IniFormat);
    const auto apply = [&writer, &key](const std::optional<QString> &text) {
        if (text)
            writer.setValue(key, *text);
        else
            writer.remove(key);
    };
    apply(value);
    writer.sync();
    if (writer.status() != QSettings::NoError) {
        // A change that did not reach the file is taken back, so that the cache holds what the
        // file holds and a later write does not store it behind its caller's back.
        apply(before);
        writer.sync();
        throw PreferencesError("the preferences file cannot be written: " + filePath().toStdString());
    }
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
