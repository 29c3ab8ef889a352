#pragma once

#include <QString>

namespace tarnovelle {

// Settings supplied with the program (config/tarnovelle.conf, or the file named by
// TARNOVELLE_CONFIG). Loaded once at start-up; an empty value switches off what needs it.
struct AppConfig {
    QString playlistServiceAddress;
    QString metadataServiceKey;
    QString metadataApiAddress;
    QString metadataImageAddress;
    QString updateEndpoint;
    QString subtitleSiteAddress;
    QString subtitleDownloadAddress;
    QString videoSiteAddress;
    // The outside player's command line (a program and its own arguments) as the file has it,
    // split when a player is started; empty: the desktop's default application for the
    // stream's type.
    QString externalPlayer;

    // Reads the configuration file: TARNOVELLE_CONFIG, else the file beside the executable,
    // else the one in the source tree. A missing file gives empty values.
    static AppConfig load();
    static AppConfig loadFile(const QString &path);

    // The process-wide configuration; tests may assign to it.
    static AppConfig &instance();
};

// Logs one diagnostic that `what` is switched off because `key` has no value.
void reportMissingConfig(const char *key, const char *what);

} // namespace tarnovelle
