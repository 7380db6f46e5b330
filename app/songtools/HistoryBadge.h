#pragma once

// Whether a text file's history holds news: a version kept because another device
// edited the file at the same time, saved after the user last opened that history. The
// times of last opening are one JSON object under "historySeen", shared by every history
// button: the key of a file is its package folder's path, "/" and its name; the value
// the seconds since 1970 when its history was last opened. Entries are added or
// replaced, never removed; data that does not read as such an object counts as empty.

#include <QObject>
#include <QString>

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "app/library/PackageRef.h"
#include "core/library/HistoryVersion.h"
#include "core/model/Date.h"

namespace cadrillo {

class AppModel;
class LibraryTexts;
class UserDefaults;

class HistoryBadge {
  public:
    static constexpr std::string_view seenDataKey = "historySeen";
    static constexpr std::string_view concurrentHelp =
        "Edited on another device at the same time: both versions are in History";

    HistoryBadge(AppModel& model, LibraryTexts& texts, PackageRef owner, std::string file);

    // The owner's folder path, "/" and the file; just "/" and the file while the owner
    // is not in the snapshot.
    std::string seenKey() const;
    // When the history of the file was last opened, 0 when never.
    double seenAt() const;
    // Reads the file's versions on the pool: `done` gets whether one is unseen on the main
    // thread, as last opened by then, unless `context` is gone.
    void hasUnseenConcurrentLater(QObject* context, std::function<void(bool)> done) const;
    // Notes that the history of the file was opened at that moment.
    void markSeen(Date now);

    static QString help(bool badge, const QString& title);
    static double secondsSince1970(Date date);
    // Some version concurrent and saved strictly after `seen`.
    static bool hasUnseenConcurrent(const std::vector<HistoryVersion>& versions, double seen);
    static std::map<std::string, double> seenMap(const UserDefaults& defaults);
    static void storeSeenMap(UserDefaults& defaults, const std::map<std::string, double>& map);

  private:
    AppModel& model_;
    LibraryTexts& texts_;
    PackageRef owner_;
    std::string file_;
};

}  // namespace cadrillo
