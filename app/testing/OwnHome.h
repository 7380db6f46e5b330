#pragma once

// A home of its own for starts of the application binary: its settings, data, caches and
// runtime folder inside it, and a small library there that each start opens at once.

#include <QProcessEnvironment>
#include <QString>

#include <filesystem>
#include <utility>

#include "app/base/SettingsDefaults.h"
#include "platform/location/LibraryLocation.h"

namespace cadrillo::testsupport {

// Makes the home's folders and its empty library, remembered in the binary's settings.
inline void makeOwnHome(const std::filesystem::path& home) {
    namespace fs = std::filesystem;
    for (const char* folder : {".config", ".local/share", ".cache", "tmp", "Music/Cadrillwork"})
        fs::create_directories(home / folder);
    fs::create_directories(home / "run");
    fs::permissions(home / "run", fs::perms::owner_all);
    SettingsDefaults settings(
        QString::fromStdString((home / ".config" / "cadrillo.app" / "Cadrillo.conf").string()));
    LibraryLocation::saveBookmark(home / "Music" / "Cadrillwork", settings);
}

// The environment of a start that lives in the home: nothing of this process's own but
// the platform, offscreen unless `platform` names another.
inline QProcessEnvironment ownHomeEnvironment(const std::filesystem::path& home,
                                              const QString& platform = {}) {
    QProcessEnvironment environment;
    for (const auto& [name, value] : {std::pair<const char*, std::filesystem::path>{"HOME", home},
                                      {"XDG_CONFIG_HOME", home / ".config"},
                                      {"XDG_DATA_HOME", home / ".local" / "share"},
                                      {"XDG_CACHE_HOME", home / ".cache"},
                                      {"XDG_RUNTIME_DIR", home / "run"},
                                      {"TMPDIR", home / "tmp"}})
        environment.insert(QString::fromUtf8(name), QString::fromStdString(value.string()));
    environment.insert(QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"),
                       platform.isEmpty() ? QStringLiteral("offscreen") : platform);
    environment.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    return environment;
}

}  // namespace cadrillo::testsupport
