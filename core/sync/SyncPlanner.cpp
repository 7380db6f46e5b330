/*
 * Compares the local content, the last agreed record and the service's record of each path, and
 * turns the differences into a sorted list of actions; it carries none of them out. Hashes tell
 * whether the local side changed, version numbers whether the service's side did. decideFor
 * settles one path; planWith joins the three sources by NFC path and sends each path through it.
 * The planner for a given set of paths calls decideFor directly, with no service record. Lookups
 * borrow strings and pointers from the arguments, which must stay unchanged during a call.
 */
#include "core/sync/SyncPlanner.h"

#include <algorithm>
#include <deque>
#include <map>
#include <optional>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "core/sync/SyncPath.h"
#include "core/text/Unicode.h"

namespace cadrillo::SyncPlanner {

namespace {

// `Local` is anything with the local content's `hash`.
template <class Local>
std::optional<SyncAction> decideFor(const std::string& path, const Local* local,
                                    const SyncedFile* synced, const RemoteFile* remote,
                                    bool caseVariant) {
    const bool live = remote && !remote->deleted;
    if (live) {
        const std::int64_t rv = remote->version;
        if (local) {
            // Without a hash from the service the contents cannot be compared, and the versions
            // below decide.
            if (remote->hash && local->hash == *remote->hash) {
                if (synced && synced->version == rv && synced->hash == *remote->hash)
                    return std::nullopt;
                // Same content but another agreed record: with version 4 agreed and 5 on the
                // service, only the record moves to 5 and no content is transferred.
                return SyncAction::adopt(path, SyncedFile{rv, *remote->hash});
            }
            // Two different contents and no agreed record to tell which side changed.
            if (!synced) return SyncAction::merge(path, rv);
            // With version 3 agreed and 5 on the service, an unchanged local file is downloaded
            // and a changed one merged; with 3 on both sides a changed one is uploaded.
            if (local->hash == synced->hash) {
                if (synced->version == rv) return std::nullopt;
                return SyncAction::download(path, rv);
            }
            if (synced->version == rv) return SyncAction::upload(path, rv);
            return SyncAction::merge(path, rv);
        }
        // The local file is gone and the service still has the agreed version, so the deletion is
        // passed on. With a case variant here it is not: the file may only be spelled otherwise,
        // and deleting it would lose it on the service.
        if (synced && synced->version == rv) {
            if (caseVariant) return std::nullopt;
            return SyncAction::deleteRemote(path, synced->version);
        }
        // Never agreed, or changed on the service since: its content wins over a local deletion.
        return SyncAction::download(path, rv);
    }
    if (remote) {  // a tombstone
        if (local) {
            // A deletion reaches only an unchanged local file. An edited or never agreed one
            // outlives it and is uploaded with the tombstone's version.
            if (synced && local->hash == synced->hash) return SyncAction::deleteLocal(path);
            return SyncAction::upload(path, remote->version);
        }
        if (synced) return SyncAction::forget(path);
        return std::nullopt;
    }
    // No record from the service counts as no change there, so the local file is measured against
    // the agreed record alone.
    if (local) {
        if (!synced) return SyncAction::upload(path, std::nullopt);
        if (local->hash == synced->hash) return std::nullopt;
        return SyncAction::upload(path, synced->version);
    }
    if (synced && !caseVariant) return SyncAction::deleteRemote(path, synced->version);
    return std::nullopt;
}

// Paths by their NFC form, borrowing the path itself where it is one already,
// so that a large state is looked into without a copy of each path.
template <class Value>
class ByNFC {
  public:
    auto emplace(const std::string& path, Value value) {
        // The key is a view of the caller's string, which must outlive this map. try_emplace keeps
        // the first value under a key and returns its place, so the caller can replace it.
        if (SyncPath::isNFC(path)) return map_.try_emplace(path, value);
        // A deque leaves its elements in place as it grows; in a vector, moved strings would leave
        // the views dangling.
        made_.push_back(SyncPath::nfc(path));
        return map_.try_emplace(made_.back(), value);
    }
    const Value* find(std::string_view path) const {
        const auto it = map_.find(path);
        return it == map_.end() ? nullptr : &it->second;
    }
    bool empty() const { return map_.empty(); }
    auto begin() const { return map_.begin(); }
    auto end() const { return map_.end(); }

  private:
    std::unordered_map<std::string_view, Value> map_;
    std::deque<std::string> made_;
};

// Paths whose letters match one of the local paths but for case.
template <class Locals>
class CaseVariants {
  public:
    explicit CaseVariants(const Locals& locals) : locals_(locals) {}
    bool operator()(const std::string& path) {
        // Lower-casing every local path is put off until the first question and then done once, so
        // the locals must not change afterwards. An exact match answers true as well, which is why
        // callers ask only when there is no local file.
        if (!lower_) {
            lower_.emplace();
            for (const auto& [localPath, file] : locals_)
                lower_->insert(text::lowercased(localPath));
        }
        return lower_->contains(text::lowercased(path));
    }

  private:
    const Locals& locals_;
    std::optional<std::unordered_set<std::string>> lower_;
};

std::vector<SyncAction> ordered(std::vector<std::pair<int, SyncAction>>& ranked) {
    // Candidates come partly from unordered maps; the path as second key makes the order the same
    // on each run.
    std::sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) {
        if (a.first != b.first) return a.first < b.first;
        return a.second.path() < b.second.path();
    });
    std::vector<SyncAction> actions;
    actions.reserve(ranked.size());
    for (auto& [rank, action] : ranked)
        actions.push_back(std::move(action));
    return actions;
}

// `locals` maps each local NFC path (a std::string key) to what `localOf` makes a pointer
// to the file.
template <class Locals, class LocalOf>
std::vector<SyncAction> planWith(const Locals& locals, LocalOf localOf,
                                 const std::map<std::string, SyncedFile>& files,
                                 const std::vector<RemoteFile>& remote) {
    ByNFC<const RemoteFile*> remotes;
    for (const auto& file : remote) {
        auto [it, inserted] = remotes.emplace(file.path, &file);
        // When a path is listed more than once, the highest seq counts: of 7 and 9 the second is
        // used. Equal ones keep the first.
        if (!inserted && file.seq > it->second->seq) it->second = &file;
    }

    // The agreed records by NFC path. This program writes them in NFC, so the state's own
    // map serves, unless a path in it was spelled otherwise.
    const bool agreedInNFC = std::all_of(
        files.begin(), files.end(), [](const auto& entry) { return SyncPath::isNFC(entry.first); });
    ByNFC<const SyncedFile*> respelled;
    // Two spellings of one path fall on the same key, and the first in map order is used.
    if (!agreedInNFC)
        for (const auto& [path, record] : files)
            respelled.emplace(path, &record);
    const auto syncedAt = [&](const std::string& path) -> const SyncedFile* {
        if (!agreedInNFC) {
            const auto* found = respelled.find(path);
            return found ? *found : nullptr;
        }
        const auto it = files.find(path);
        return it == files.end() ? nullptr : &it->second;
    };
    const auto remoteAt = [&](std::string_view path) -> const RemoteFile* {
        if (remotes.empty()) return nullptr;
        const auto* found = remotes.find(path);
        return found ? *found : nullptr;
    };

    // Only a path without a local file asks whether a local one differs from it in case.
    CaseVariants isCaseVariant(locals);

    std::vector<std::pair<int, SyncAction>> ranked;
    const auto visit = [&](const std::string& path, const auto* here, const SyncedFile* synced,
                           const RemoteFile* change) {
        // Even an agreed path gets no action once it is ignored.
        if (SyncPath::isIgnored(path)) return;
        const bool caseVariant = !here && isCaseVariant(path);
        if (auto action = decideFor(path, here, synced, change, caseVariant))
            ranked.emplace_back(kindRank(path), std::move(*action));
    };
    // Each path once: the agreed ones, the other local ones, then those only the service
    // knows. When every local file has an agreed record (a pass after which nothing
    // changed here) the local files need no second look.
    const decltype(localOf(locals.begin()->second)) none = nullptr;
    std::size_t agreedHere = 0;
    std::string key;  // one buffer for the lookups
    const auto visitAgreed = [&](const std::string& path, const SyncedFile* record) {
        const auto local = locals.find(path);
        const auto here = local == locals.end() ? none : localOf(local->second);
        // Agreed paths are distinct here, so a local file is counted at most once, and a count
        // equal to the number of locals proves that none was passed over.
        if (here) ++agreedHere;
        visit(path, here, record, remoteAt(path));
    };
    if (agreedInNFC) {
        for (const auto& [path, record] : files)
            visitAgreed(path, &record);
    } else {
        // These keys are views, while the local map is searched by string, hence the copy into the
        // buffer.
        for (const auto& [path, record] : respelled)
            visitAgreed(key.assign(path), record);
    }
    if (agreedHere < locals.size())
        for (const auto& [path, file] : locals)
            if (!syncedAt(path)) visit(path, localOf(file), nullptr, remoteAt(path));
    // With neither a local file nor an agreed record, a live file becomes a download and a
    // tombstone nothing.
    for (const auto& [path, change] : remotes)
        if (key.assign(path); !locals.contains(key) && !syncedAt(key))
            visit(key, none, nullptr, change);

    return ordered(ranked);
}

}  // namespace

std::optional<SyncAction> decide(const std::string& path, const LocalFile* local,
                                 const SyncedFile* synced, const RemoteFile* remote,
                                 bool caseVariant) {
    // The ignore rules and the search for case variants are not applied here; the caller answers
    // for both.
    return decideFor(path, local, synced, remote, caseVariant);
}

std::vector<SyncAction> plan(const std::vector<LocalFile>& local, const SyncState& state,
                             const std::vector<RemoteFile>& remote) {
    std::unordered_map<std::string, const LocalFile*> locals;
    // Keys are NFC copies and values point into the list. Of two spellings of one path the first
    // is planned.
    for (const auto& file : local)
        locals.try_emplace(SyncPath::nfc(file.path), &file);
    return planWith(
        locals, [](const LocalFile* file) { return file; }, state.files, remote);
}

std::vector<SyncAction> planFromScan(const SyncScan& scan,
                                     const std::map<std::string, SyncedFile>& synced,
                                     const std::vector<RemoteFile>& remote) {
    // The scan's map is used in place, so its keys must be in NFC already.
    return planWith(
        scan.entries, [](const SyncLocalEntry& entry) { return &entry; }, synced, remote);
}

// Plans local changes only: without a service record the results can be uploads and deletions on
// the service, never a download or a merge. The paths are looked up as given, so they must be
// spelled like the keys of both maps.
std::vector<SyncAction> planFromScan(const SyncScan& scan,
                                     const std::map<std::string, SyncedFile>& synced,
                                     const std::set<std::string>& paths) {
    CaseVariants isCaseVariant(scan.entries);
    std::vector<std::pair<int, SyncAction>> ranked;
    for (const std::string& path : paths) {
        if (SyncPath::isIgnored(path)) continue;
        const auto local = scan.entries.find(path);
        const SyncLocalEntry* here = local == scan.entries.end() ? nullptr : &local->second;
        const auto record = synced.find(path);
        const SyncedFile* agreed = record == synced.end() ? nullptr : &record->second;
        const bool caseVariant = !here && isCaseVariant(path);
        if (auto action = decideFor(path, here, agreed, nullptr, caseVariant))
            ranked.emplace_back(kindRank(path), std::move(*action));
    }
    return ordered(ranked);
}

std::vector<std::string> caseClashes(const std::vector<RemoteFile>& remote) {
    std::unordered_map<std::string, std::set<std::string>> groups;
    for (const auto& file : remote) {
        if (file.deleted) continue;
        std::string path = SyncPath::nfc(file.path);
        // Grouping after NFC keeps two spellings of the same letters from counting as a clash, and
        // the set does the same for a path listed twice. "A.md" and "a.md" share the group "a.md"
        // and are both reported.
        groups[text::lowercased(path)].insert(std::move(path));
    }
    std::vector<std::string> clashes;
    for (const auto& [lower, group] : groups)
        if (group.size() >= 2) clashes.insert(clashes.end(), group.begin(), group.end());
    // The groups come in no fixed order.
    std::sort(clashes.begin(), clashes.end());
    return clashes;
}

// The lower rank is planned first, whatever the path: "z.md" (0) comes before "a.jpg" (1), which
// is "other" because its name does not begin with "art.". Audio is what remains and comes last.
int kindRank(std::string_view path) {
    const std::string_view k = SyncPath::kind(path);
    if (k == SyncPath::metaKind || k == SyncPath::textKind) return 0;
    if (k == SyncPath::otherKind) return 1;
    if (k == SyncPath::artKind) return 2;
    return 3;
}

std::string_view kind(std::string_view path) {
    return SyncPath::kind(path);
}

bool isSafe(std::string_view path) {
    return SyncPath::isSafe(path);
}

}  // namespace cadrillo::SyncPlanner
