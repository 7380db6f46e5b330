/*
 * Plans the folder moves that bring local packages in line with where the service holds them, and
 * adjusts the sync state to match; nothing is moved on disk here. metaToRead names the package
 * records to read, and plan takes the local, remote and base packages and handles the local ones
 * one at a time, outermost first, on a shared Planner. Each move rewrites the paths held there, so
 * later decisions see earlier moves. Paths go through SyncPath::nfc before they are compared, and
 * free names are looked for in lower case.
 */
#include "core/sync/PackageRelocation.h"

#include <algorithm>
#include <exception>
#include <unordered_set>

#include "core/model/LibraryJSON.h"
#include "core/model/LibraryLayout.h"
#include "core/sync/SyncPath.h"
#include "core/text/Unicode.h"

namespace cadrillo::PackageRelocation {

namespace {

std::string lastExtension(std::string_view path) {
    const auto parts = SyncPath::components(path);
    return parts.empty() ? std::string() : SyncPath::extension(parts.back());
}

// `path` moved from `from` to `to`: the folder itself, or anything inside it.
std::optional<std::string> rewritten(const std::string& path, const PackageMove& move) {
    if (path == move.from) return move.to;
    // The slash after the folder stays in the remainder: moving "A.cwso" to "B.cwso" turns
    // "A.cwso/x.wav" into "B.cwso" plus "/x.wav".
    if (SyncPath::isInside(path, move.from)) return move.to + path.substr(move.from.size());
    return std::nullopt;
}

// Places in the order first met; a repeated path keeps its first package.
struct Places {
    std::vector<std::pair<std::string, UUID>> list;
    std::unordered_map<std::string, UUID> byPath;

    void add(std::string path, const UUID& id) {
        if (byPath.emplace(path, id).second) list.emplace_back(std::move(path), id);
    }
    const UUID* find(const std::string& path) const {
        const auto it = byPath.find(path);
        return it == byPath.end() ? nullptr : &it->second;
    }
};

Places placesOf(const std::vector<SyncPackage>& packages) {
    Places places;
    for (const auto& package : packages)
        places.add(SyncPath::nfc(package.path), package.id);
    return places;
}

// The path and every folder above it, lower-cased.
void insertWithFolders(std::unordered_set<std::string>& taken, std::string_view path) {
    // "A/B.cwso" adds "a" and "a/b.cwso". Lower case makes names that differ only in case clash,
    // and the folders are added so that a new name cannot coincide with one of them.
    const auto parts = SyncPath::components(path);
    std::string joined;
    std::vector<std::string> prefixes;
    for (const auto part : parts) {
        if (!joined.empty()) joined += '/';
        joined += part;
        prefixes.push_back(joined);
    }
    for (auto it = prefixes.rbegin(); it != prefixes.rend(); ++it)
        taken.insert(text::lowercased(*it));
}

struct Planner {
    ChangeMap changes;
    std::unordered_map<std::string, SyncedFile> agreed;
    Places remotePlaces;
    Places basePlaces;
    std::unordered_set<std::string> taken;
    std::vector<SyncPackage> order;

    std::unordered_set<std::string> here() const {
        std::unordered_set<std::string> paths;
        for (const auto& package : order)
            paths.insert(package.path);
        return paths;
    }

    // Finds the old place of a package that now lies elsewhere on this device while the service
    // still has live changes under that old place. Example: the base has it at "A.cwso", it now
    // lies at "B.cwso", and "A.cwso/x.wav" was changed remotely; the result is "A.cwso", where
    // that change belongs.
    std::optional<std::string> moveBack(const SyncPackage& package) const {
        const auto meta = metaFileName(package.path);
        if (!meta) return std::nullopt;
        const std::string metaPath = package.path + "/" + *meta;
        if (agreed.contains(metaPath) || changes.contains(metaPath)) return std::nullopt;
        const auto current = here();
        const std::string extension = lastExtension(package.path);
        std::optional<std::string> found;
        int count = 0;
        for (const auto& [place, id] : basePlaces.list) {
            if (id != package.id || place == package.path || lastExtension(place) != extension ||
                current.contains(place) || SyncPath::isInside(place, package.path) ||
                SyncPath::isInside(package.path, place) || !hasLiveChangesInside(place, changes))
                continue;
            found = place;
            ++count;
        }
        // Two matching old places leave no way to tell which one is meant, so neither is used.
        return count == 1 ? found : std::nullopt;
    }

    // Finds where a package has to go because the service moved it or holds another package at its
    // path. A remote place with the same id that the base does not know counts as the new one, but
    // only when it is the single such place, is free, and neither contains the current folder nor
    // lies in it.
    std::optional<std::string> followRemote(const SyncPackage& package) const {
        const auto meta = metaFileName(package.path);
        if (!meta) return std::nullopt;
        const std::string metaPath = package.path + "/" + *meta;
        const auto change = changes.find(metaPath);
        // A change overrides the agreed state when there is one; a deleted record means the
        // service no longer holds a package here.
        const bool remoteHoldsHere =
            change != changes.end() ? !change->second.deleted : agreed.contains(metaPath);
        const UUID* remoteHere = remotePlaces.find(package.path);
        const bool otherPackageThere = remoteHere && *remoteHere != package.id;

        const auto current = here();
        const std::string extension = lastExtension(package.path);
        std::optional<std::string> candidate;
        int count = 0;
        for (const auto& [place, id] : remotePlaces.list) {
            if (id != package.id || place == package.path || lastExtension(place) != extension ||
                basePlaces.find(place))
                continue;
            candidate = place;
            ++count;
        }
        if (count == 1 && !current.contains(*candidate) &&
            !SyncPath::isInside(*candidate, package.path) &&
            !SyncPath::isInside(package.path, *candidate)) {
            // With the record gone from here, the package follows. With a different package here,
            // it follows only when this path's record was never agreed.
            if (!remoteHoldsHere) return candidate;
            if (otherPackageThere && !agreed.contains(metaPath)) return candidate;
        } else if (!remoteHoldsHere) {
            return std::nullopt;
        }
        // A name clash: another package holds this path on the service.
        if (agreed.contains(metaPath) || !otherPackageThere) return std::nullopt;
        // Reached when no usable new place was found: the local package gives up the name and is
        // numbered.
        return freeName(package.path);
    }

    std::string freeName(const std::string& path) const {
        // "Set/Demo.cwso" splits into "Set/", "Demo" and ".cwso", and the first try is "Set/Demo
        // 2.cwso". The loop ends because taken is finite.
        const std::size_t slash = path.rfind('/');
        const std::string parent = slash == std::string::npos ? "" : path.substr(0, slash + 1);
        const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
        const std::size_t dot = name.rfind('.');
        const std::string stem = dot == std::string::npos ? name : name.substr(0, dot);
        const std::string suffix = dot == std::string::npos ? "" : name.substr(dot);
        for (int n = 2;; ++n) {
            std::string candidate = parent + stem + " " + std::to_string(n) + suffix;
            if (!taken.contains(text::lowercased(candidate))) return candidate;
        }
    }

    void rewrite(const PackageMove& move) {
        // Packages inside the moved folder change path too, so the loop in plan later meets them
        // at their new place.
        for (auto& package : order)
            if (auto moved = rewritten(package.path, move)) package.path = std::move(*moved);
    }
};

SyncState rekeyState(const SyncState& state,
                     const std::unordered_map<std::string, SyncedFile>& agreed,
                     const std::vector<PackageMove>& moves, const ChangeMap& changes) {
    if (moves.empty()) return state;
    std::map<std::string, SyncedFile> files;
    std::vector<std::pair<std::string, std::string>> movedKeys;  // old, new
    for (const auto& [key, record] : agreed) {
        std::string newKey = key;
        // Moves apply in sequence, each to the result of the one before, so a nested package's own
        // move finds the path its parent's move produced.
        for (const auto& move : moves)
            if (auto moved = rewritten(newKey, move)) newKey = std::move(*moved);
        if (newKey == key)
            files.emplace(key, record);
        else
            movedKeys.emplace_back(key, std::move(newKey));
    }
    // agreed is unordered, so sorting fixes the outcome when two old keys end at one new key: the
    // later one wins.
    std::sort(movedKeys.begin(), movedKeys.end());
    for (const auto& [oldKey, newKey] : movedKeys) {
        const SyncedFile& record = agreed.at(oldKey);
        const auto change = changes.find(newKey);
        if (change == changes.end()) {
            // No change is listed at the new path, so no record is kept for it, not even one
            // stored above under that key.
            files.erase(newKey);
            continue;
        }
        const RemoteFile& c = change->second;
        const bool sameContent = !c.deleted && c.hash && *c.hash == record.hash;
        // The version is taken over only from a live change with the same hash. For a recorded
        // hash h1 and a change at version 7, hash h1 gives {7, h1}; another hash or a deletion
        // gives {0, h1}.
        files.insert_or_assign(newKey, SyncedFile{sameContent ? c.version : 0, record.hash});
    }
    return {state.lastSeq, std::move(files)};
}

}  // namespace

std::optional<std::string> metaFileName(std::string_view folder) {
    const auto parts = SyncPath::components(folder);
    if (parts.empty()) return std::nullopt;
    if (const auto name = LibraryLayout::recordFileName(SyncPath::extension(parts.back())))
        return std::string(*name);
    return std::nullopt;
}

std::optional<std::string> packagePath(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string_view::npos) return std::nullopt;
    const std::string_view folder = path.substr(0, slash);
    const auto meta = metaFileName(folder);
    if (!meta || *meta != path.substr(slash + 1)) return std::nullopt;
    return std::string(folder);
}

std::optional<UUID> packageID(std::string_view bytes) {
    try {
        const JSONValue value = makeLibraryJSONDecoder().decode(bytes);
        const JSONValue* id = value.find("id");
        if (!id || !id->asString()) return std::nullopt;
        return UUID::parse(*id->asString());
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

ChangeMap changesByPath(const std::vector<RemoteFile>& changes) {
    ChangeMap map;
    for (const auto& change : changes) {
        RemoteFile normalized = change;
        normalized.path = SyncPath::nfc(change.path);
        // The highest seq wins whatever the order of the input; on an equal seq the first one met
        // stays.
        const auto it = map.find(normalized.path);
        if (it == map.end())
            map.emplace(normalized.path, std::move(normalized));
        else if (change.seq > it->second.seq)
            it->second = std::move(normalized);
    }
    return map;
}

bool hasLiveChangesInside(std::string_view folder, const ChangeMap& changes) {
    const auto meta = metaFileName(folder);
    if (!meta) return false;
    const std::string metaPath = std::string(folder) + "/" + *meta;
    // A deleted record means the package is gone from there, so other changes under the folder do
    // not count.
    if (const auto it = changes.find(metaPath); it != changes.end() && it->second.deleted)
        return false;
    return std::any_of(changes.begin(), changes.end(), [&](const auto& entry) {
        return !entry.second.deleted && SyncPath::isInside(entry.first, folder);
    });
}

MetaToRead metaToRead(const std::vector<SyncPackage>& packages, const SyncState& state,
                      const std::vector<RemoteFile>& changes) {
    std::unordered_set<std::string> local;
    for (const auto& package : packages)
        local.insert(SyncPath::nfc(package.path));
    std::unordered_set<std::string> synced;
    for (const auto& [path, record] : state.files)
        synced.insert(SyncPath::nfc(path));
    const ChangeMap changeMap = changesByPath(changes);

    MetaToRead toRead;
    for (const auto& [path, change] : changeMap) {
        if (change.deleted) continue;
        const auto package = packagePath(path);
        // Skips the records of packages that lie here and were synced at this path: their place is
        // not in question.
        if (!package || (local.contains(*package) && synced.contains(path))) continue;
        toRead.remote.push_back(path);
    }
    for (const auto& path : synced) {
        const auto package = packagePath(path);
        // A synced package with no folder here may have been moved; its old record matters only
        // while live changes still arrive under that folder, which is the case moveBack looks for.
        if (package && !local.contains(*package) && hasLiveChangesInside(*package, changeMap))
            toRead.base.push_back(path);
    }
    std::sort(toRead.remote.begin(), toRead.remote.end());
    std::sort(toRead.base.begin(), toRead.base.end());
    return toRead;
}

SyncRelocation plan(const std::vector<SyncPackage>& local, const std::vector<SyncPackage>& remote,
                    const std::vector<SyncPackage>& base, const std::vector<RemoteFile>& changes,
                    const SyncState& state) {
    Planner planner;
    planner.changes = changesByPath(changes);
    for (const auto& [path, record] : state.files)
        planner.agreed.try_emplace(SyncPath::nfc(path), record);
    planner.remotePlaces = placesOf(remote);
    planner.basePlaces = placesOf(base);

    for (const auto& [place, id] : planner.remotePlaces.list) {
        const auto meta = metaFileName(place);
        // A record already agreed marks no new place, so its remote place joins the base;
        // otherwise followRemote could take it for a move.
        if (meta && planner.agreed.contains(place + "/" + *meta) && !planner.basePlaces.find(place))
            planner.basePlaces.add(place, id);
    }

    for (const auto& [path, change] : planner.changes)
        if (!change.deleted) insertWithFolders(planner.taken, path);
    for (const auto& [path, record] : planner.agreed)
        insertWithFolders(planner.taken, path);
    for (const auto& package : local)
        insertWithFolders(planner.taken, SyncPath::nfc(package.path));
    for (const auto& [place, id] : planner.remotePlaces.list)
        insertWithFolders(planner.taken, place);

    for (const auto& package : local)
        planner.order.push_back({SyncPath::nfc(package.path), package.id});
    std::stable_sort(planner.order.begin(), planner.order.end(),
                     [](const SyncPackage& a, const SyncPackage& b) {
                         const auto ca = SyncPath::components(a.path).size();
                         const auto cb = SyncPath::components(b.path).size();
                         if (ca != cb) return ca < cb;
                         return a.path < b.path;
                     });

    SyncRelocation result;
    for (std::size_t k = 0; k < planner.order.size(); ++k) {
        // A copy, because rewrite changes this entry of order while the loop body runs.
        const SyncPackage package = planner.order[k];
        if (auto back = planner.moveBack(package)) {
            const PackageMove move{package.path, *back};
            result.moves.push_back(move);
            // Inserted at the front, so the list undoes the moves last to first and each entry
            // finds the paths as its own move left them.
            result.putBack.insert(result.putBack.begin(), PackageMove{*back, package.path});
            planner.rewrite(move);
        } else if (auto destination = planner.followRemote(package)) {
            const PackageMove move{package.path, *destination};
            result.moves.push_back(move);
            // Keeps freeName from handing the same name to a later package.
            planner.taken.insert(text::lowercased(*destination));
            planner.rewrite(move);
        }
    }
    result.state = rekeyState(state, planner.agreed, result.moves, planner.changes);
    return result;
}

}  // namespace cadrillo::PackageRelocation
