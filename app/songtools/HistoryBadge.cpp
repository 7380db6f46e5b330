/*
 * Decides whether a history button carries a badge by comparing the save times of a file's
 * versions with the stored time of its last opening. That time is read from the user defaults
 * whenever it is needed and never cached, so badges sharing the defaults see each other's changes.
 */
#include "app/songtools/HistoryBadge.h"

#include <algorithm>
#include <chrono>

#include "app/library/AppModel.h"
#include "app/library/LibraryTexts.h"
#include "core/model/LibraryJSON.h"
#include "core/model/UserDefaults.h"

namespace cadrillo {

HistoryBadge::HistoryBadge(AppModel& model, LibraryTexts& texts, PackageRef owner, std::string file)
    : model_(model), texts_(texts), owner_(owner), file_(std::move(file)) {}

std::string HistoryBadge::seenKey() const {
    const auto folder = model_.url(owner_);
    return (folder ? folder->string() : std::string()) + "/" + file_;
}

double HistoryBadge::seenAt() const {
    const auto map = seenMap(model_.defaults());
    const auto found = map.find(seenKey());
    return found == map.end() ? 0 : found->second;
}

void HistoryBadge::hasUnseenConcurrentLater(QObject* context,
                                            std::function<void(bool)> done) const {
    // The last opening is looked up when the list arrives, so a markSeen during the wait already
    // counts. The callback captures this, so the badge must still exist whenever it runs.
    texts_.historyVersionsLater(file_, owner_, context,
                                [this, done = std::move(done)](std::vector<HistoryVersion> listed) {
                                    done(hasUnseenConcurrent(listed, seenAt()));
                                });
}

// Rewrites the whole map to change one entry, which keeps the other files' times. If the stored
// data was unreadable, the new map holds this entry alone.
void HistoryBadge::markSeen(Date now) {
    UserDefaults& defaults = model_.defaults();
    auto map = seenMap(defaults);
    map[seenKey()] = secondsSince1970(now);
    storeSeenMap(defaults, map);
}

QString HistoryBadge::help(bool badge, const QString& title) {
    if (badge) return QString::fromUtf8(concurrentHelp.data(), concurrentHelp.size());
    return QStringLiteral("History: earlier versions of ") + title;
}

double HistoryBadge::secondsSince1970(Date date) {
    return std::chrono::duration<double>(date.time_since_epoch()).count();
}

bool HistoryBadge::hasUnseenConcurrent(const std::vector<HistoryVersion>& versions, double seen) {
    // A version saved at exactly the seen time counts as seen: with 100 stored, 100 gives no badge
    // and 100.5 does, if concurrent.
    return std::ranges::any_of(versions, [seen](const HistoryVersion& version) {
        return version.concurrent && secondsSince1970(version.savedAt) > seen;
    });
}

std::map<std::string, double> HistoryBadge::seenMap(const UserDefaults& defaults) {
    std::map<std::string, double> map;
    const auto bytes = defaults.data(seenDataKey);
    if (!bytes || bytes->empty()) return map;
    JSONValue value;
    try {
        value = makeLibraryJSONDecoder().decode(*bytes);
    } catch (const std::exception&) {
        return map;
    }
    const auto* object = value.asObject();
    if (!object) return map;
    for (const auto& [key, entry] : *object) {
        const double* seconds = entry.asNumber();
        // One value that is no number spoils the whole map, as a decoder of the map would.
        if (!seconds) return {};
        map[key] = *seconds;
    }
    return map;
}

void HistoryBadge::storeSeenMap(UserDefaults& defaults, const std::map<std::string, double>& map) {
    JSONObject object;
    for (const auto& [key, seconds] : map)
        object[key] = JSONValue(seconds);
    std::string bytes;
    try {
        bytes = LibraryJSONEncoder(JSONTextStyle{false, false, true}).encode(JSONValue(object));
    } catch (const std::exception&) {
        // Empty data reads back through seenMap as an empty map.
        bytes.clear();
    }
    defaults.setData(seenDataKey, bytes);
}

}  // namespace cadrillo
