#include "core/sync/SyncPlanner.h"

#include <algorithm>
#include <map>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "core/sync/SyncPath.h"
#include "core/text/Unicode.h"

namespace cadrillo::SyncPlanner {

std::optional<SyncAction> decide(const std::string& path, const LocalFile* local,
                                 const SyncedFile* synced, const RemoteFile* remote,
                                 bool caseVariant) {
    const bool live = remote && !remote->deleted;
    if (live) {
        const std::int64_t rv = remote->version;
        if (local) {
            if (remote->hash && local->hash == *remote->hash) {
                if (synced && synced->version == rv && synced->hash == *remote->hash)
                    return std::nullopt;
                return SyncAction::adopt(path, SyncedFile{rv, *remote->hash});
            }
            if (!synced) return SyncAction::merge(path, rv);
            if (local->hash == synced->hash) {
                if (synced->version == rv) return std::nullopt;
                return SyncAction::download(path, rv);
            }
            if (synced->version == rv) return SyncAction::upload(path, rv);
            return SyncAction::merge(path, rv);
        }
        if (synced && synced->version == rv) {
            if (caseVariant) return std::nullopt;
            return SyncAction::deleteRemote(path, synced->version);
        }
        return SyncAction::download(path, rv);
    }
    if (remote) {  // a tombstone
        if (local) {
            if (synced && local->hash == synced->hash) return SyncAction::deleteLocal(path);
            return SyncAction::upload(path, remote->version);
        }
        if (synced) return SyncAction::forget(path);
        return std::nullopt;
    }
    if (local) {
        if (!synced) return SyncAction::upload(path, std::nullopt);
        if (local->hash == synced->hash) return std::nullopt;
        return SyncAction::upload(path, synced->version);
    }
    if (synced && !caseVariant) return SyncAction::deleteRemote(path, synced->version);
    return std::nullopt;
}

std::vector<SyncAction> plan(const std::vector<LocalFile>& local, const SyncState& state,
                             const std::vector<RemoteFile>& remote) {
    std::unordered_map<std::string, const LocalFile*> locals;
    for (const auto& file : local)
        locals.try_emplace(SyncPath::nfc(file.path), &file);

    std::unordered_map<std::string, const RemoteFile*> remotes;
    for (const auto& file : remote) {
        auto [it, inserted] = remotes.try_emplace(SyncPath::nfc(file.path), &file);
        if (!inserted && file.seq > it->second->seq) it->second = &file;
    }

    std::unordered_map<std::string, const SyncedFile*> synced;
    for (const auto& [path, record] : state.files)
        synced.try_emplace(SyncPath::nfc(path), &record);

    std::unordered_set<std::string> lowerLocal;
    for (const auto& [path, file] : locals)
        lowerLocal.insert(text::lowercased(path));

    std::unordered_set<std::string> paths;
    for (const auto& [path, file] : locals)
        paths.insert(path);
    for (const auto& [path, file] : remotes)
        paths.insert(path);
    for (const auto& [path, record] : synced)
        paths.insert(path);

    auto find = [](const auto& map, const std::string& path) {
        const auto it = map.find(path);
        return it == map.end() ? nullptr : it->second;
    };

    std::vector<std::pair<int, SyncAction>> ranked;
    for (const auto& path : paths) {
        if (SyncPath::isIgnored(path)) continue;
        const LocalFile* here = find(locals, path);
        const bool caseVariant = !here && lowerLocal.contains(text::lowercased(path));
        if (auto action = decide(path, here, find(synced, path), find(remotes, path), caseVariant))
            ranked.emplace_back(kindRank(path), std::move(*action));
    }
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

std::vector<std::string> caseClashes(const std::vector<RemoteFile>& remote) {
    std::unordered_map<std::string, std::set<std::string>> groups;
    for (const auto& file : remote) {
        if (file.deleted) continue;
        std::string path = SyncPath::nfc(file.path);
        groups[text::lowercased(path)].insert(std::move(path));
    }
    std::vector<std::string> clashes;
    for (const auto& [lower, group] : groups)
        if (group.size() >= 2) clashes.insert(clashes.end(), group.begin(), group.end());
    std::sort(clashes.begin(), clashes.end());
    return clashes;
}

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
