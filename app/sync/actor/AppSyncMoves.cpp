// Package folders moved or renamed on another device are moved here too, by the id in
// their records, so that their files keep what sync knows about them.

#include <algorithm>
#include <filesystem>

#include "app/sync/actor/AppSync.h"
#include "app/sync/actor/AppSyncSteps.h"
#include "core/sync/PackageRelocation.h"
#include "core/sync/SyncPath.h"
#include "platform/log/SyncLog.h"

namespace cadrillo {

namespace fs = std::filesystem;

// Both ends are put in NFC to match the keys of the notes. With a move from "A/Old" to "A/New",
// "A/Old/x.txt" keeps its tail "/x.txt" and becomes "A/New/x.txt". A path outside every move comes
// back as it was.
std::string AppSync::movedPath(std::string_view path, const std::vector<PackageMove>& moves) {
    for (const auto& move : moves) {
        const std::string from = SyncPath::nfc(move.from);
        const std::string to = SyncPath::nfc(move.to);
        if (path == from) return to;
        if (SyncPath::isInside(path, from)) return to + std::string(path.substr(from.size()));
    }
    return std::string(path);
}

// Collects package ids from three sides (the folders on disk, the service's changed records and
// the base copies) and lets PackageRelocation plan the moves from them. The moves are made on disk
// first, and only then are base copies, agreed records and notes carried over. The returned
// put-back moves are not made here.
std::vector<PackageMove> AppSync::relocatePackages(const RemoteChanges& remote,
                                                   std::stop_token stop) {
    // Only the service's changes tell of a package moved elsewhere.
    if (remote.empty()) return {};
    const std::vector<SyncPackage> local = store_.syncPackages();
    std::vector<RemoteFile> changes;
    changes.reserve(remote.size());
    for (const auto& [path, file] : remote)
        changes.push_back(file);
    const auto toRead = PackageRelocation::metaToRead(local, state_.syncState(), changes);
    if (toRead.remote.empty() && toRead.base.empty()) return {};

    std::vector<SyncPackage> onService;
    for (const auto& path : toRead.remote) {
        const auto change = remote.find(path);
        if (change == remote.end() || !change->second.hash) continue;
        const auto folder = PackageRelocation::packagePath(path);
        if (!folder) continue;
        std::string content;
        try {
            content = fetchBlob(*change->second.hash, stop);
        } catch (const SyncError& error) {
            // Being offline or signed out would fail every further fetch, so it ends the step, as
            // a cancel does. Any other failure costs only this package's id, and the rest are
            // still read.
            if (error.kind() == SyncError::Kind::offline ||
                error.kind() == SyncError::Kind::signedOut)
                throw;
            syncLog("reading a package id failed: %@", {error.what()});
            continue;
        } catch (const Cancelled&) {
            throw;
        } catch (const std::exception& error) {
            syncLog("reading a package id failed: %@", {error.what()});
            continue;
        }
        if (const auto id = PackageRelocation::packageID(content))
            onService.push_back({*folder, *id});
    }
    std::vector<SyncPackage> synced;
    for (const auto& path : toRead.base) {
        const auto folder = PackageRelocation::packagePath(path);
        if (!folder) continue;
        std::optional<std::string> base;
        try {
            // The base copy holds the record as last agreed, so it gives the id the package had at
            // this path then.
            base = folder_.readBase(path);
        } catch (const std::exception&) {
        }
        if (!base) continue;
        if (const auto id = PackageRelocation::packageID(*base)) synced.push_back({*folder, *id});
    }

    const SyncRelocation relocation =
        PackageRelocation::plan(local, onService, synced, changes, state_.syncState());
    if (relocation.moves.empty()) return {};
    if (hooks_.beforeScan) outside([&] { hooks_.beforeScan(); });
    // Nothing in the notes has changed yet, so a failed set of moves can be left here with disk
    // and notes still matching.
    if (!followMoves(relocation.moves)) return {};
    for (const auto& move : relocation.moves) {
        changedPaths_.push_back(move.from);
        changedPaths_.push_back(move.to);
        try {
            // A base copy that can't be moved is passed over: a later merge finds none at the new
            // path and runs without a base.
            folder_.moveBase(SyncPath::nfc(move.from), SyncPath::nfc(move.to));
        } catch (const std::exception&) {
        }
    }
    state_.files = relocation.state.files;
    agreedReplaced();
    // Moves rename many records at once: the notes take the state whole.
    stateSaved_ = false;
    rekeyNotes(relocation.moves);
    saveState();
    return relocation.putBack;
}

// Makes all the moves or none. At the first failure the ones already made are undone, so the
// caller never has to rekey for half a set.
bool AppSync::followMoves(const std::vector<PackageMove>& moves) {
    std::vector<PackageMove> made;
    std::optional<std::string> failure;
    for (const auto& move : moves) {
        const std::string taken = move.to + " is taken";
        if (store_.syncHasFile(move.to)) {
            failure = taken;
            break;
        }
        try {
            // Never replaces: a folder that appeared there since the look fails here.
            store_.syncMove(move.from, move.to);
            made.push_back(move);
        } catch (const fs::filesystem_error& error) {
            failure = error.code() == std::errc::file_exists ? taken : error.what();
            break;
        } catch (const std::exception& error) {
            failure = error.what();
            break;
        }
    }
    if (!failure) return true;
    // Undone last to first, since a later move may have used a name an earlier one freed. After B
    // to C and then A to B, B must go back to A before C can return to B.
    for (auto move = made.rbegin(); move != made.rend(); ++move) {
        try {
            store_.syncMove(move->to, move->from);
        } catch (const std::exception&) {
        }
    }
    syncLog("following a package by id failed: %@", {*failure});
    return false;
}

// Carries the cloud-only notes, hash cache and pending entries to the new paths; the agreed
// records are not touched here. Each map is built anew, because changing keys during the loop
// could visit an entry twice.
void AppSync::rekeyNotes(const std::vector<PackageMove>& moves) {
    if (moves.empty()) return;
    const auto rekey = [&](auto& map) {
        std::remove_reference_t<decltype(map)> moved;
        for (auto& [path, value] : map)
            moved[movedPath(path, moves)] = std::move(value);
        map = std::move(moved);
    };
    rekey(cloudOnly_);
    rekey(hashes_);
    rekey(pending_);
    hashesChanged_ = true;
    // The cache changed under the scan's feet.
    scanner_.forget();
}

void AppSync::putBackMoves(const std::vector<PackageMove>& moves) {
    std::vector<PackageMove> made;
    for (const auto& move : moves) {
        // Skips a move whose source is gone or whose target is taken. Unlike followMoves, each
        // move stands alone, so one failure does not undo the others.
        if (!store_.syncHasFile(move.from) || store_.syncHasFile(move.to)) continue;
        try {
            store_.syncMove(move.from, move.to);
            made.push_back(move);
        } catch (const std::exception&) {
        }
    }
    for (const auto& move : made) {
        changedPaths_.push_back(move.from);
        changedPaths_.push_back(move.to);
    }
    // Only the moves that succeeded are passed on; rekeying for a skipped one would point notes at
    // a path where the file is not.
    rekeyNotes(made);
}

}  // namespace cadrillo
