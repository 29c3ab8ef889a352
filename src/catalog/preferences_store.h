#pragma once

#include <QString>

#include <memory>
#include <optional>
#include <stdexcept>

class QSettings;

namespace tarnovelle {

// A write to the preferences file failed (disk full, no permission, ...).
class PreferencesError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The viewer's key-value preferences (text values): one file, read once and cached, readable
// by the user only. Keys are plain words ("settings", "db-version", "<list id>_settings").
// All access happens on the interface thread.
class PreferencesStore {
public:
    explicit PreferencesStore(const QString &filePath);
    ~PreferencesStore();
    PreferencesStore(const PreferencesStore &) = delete;
    PreferencesStore &operator=(const PreferencesStore &) = delete;

    std::optional<QString> getString(const QString &key) const;
    bool contains(const QString &key) const;
    // Both write through to the file before returning; they throw PreferencesError when the
    // file cannot be written, and the cached value stays as it was. Each write is judged on
    // its own: one that fails says nothing of the next.
    void setString(const QString &key, const QString &value);
    void remove(const QString &key);

    QString filePath() const;

    // The process-wide store; its file lies in the user's configuration folder unless
    // useFile() named another one (tests use a temporary folder).
    static PreferencesStore &instance();
    static void useFile(const QString &filePath);
    static QString defaultFilePath();

private:
    void write(const QString &key, const std::optional<QString> &value);

    std::unique_ptr<QSettings> m_settings;
};

} // namespace tarnovelle
