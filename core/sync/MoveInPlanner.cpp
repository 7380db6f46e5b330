/*
 * Works out the copy steps of a move-in from lists alone, without touching the disk. plan first
 * asks packageTargets where the source package folders go, then runs the source files' paths
 * through targetPath, so a file follows its innermost mapped folder. Files that pass the filters
 * become steps in three groups, which are joined at the end. copyDestination serves later, once
 * both hashes are known, and settles what a step marked destinationExists comes to.
 */
#include "core/sync/MoveInPlanner.h"

#include <algorithm>
#include <unordered_map>

#include "core/model/LibraryLayout.h"
#include "core/model/TakeList.h"
#include "core/sync/PackageRelocation.h"
#include "core/sync/SyncMergeStep.h"
#include "core/sync/SyncPath.h"

namespace cadrillo::MoveInPlanner {

namespace {

std::string joined(const std::vector<std::string_view>& parts, std::size_t from, std::size_t to) {
    std::string out;
    for (std::size_t k = from; k < to; ++k) {
        if (k > from) out += '/';
        out += parts[k];
    }
    return out;
}

std::string parentOf(std::string_view path) {
    const auto parts = SyncPath::components(path);
    return parts.empty() ? std::string() : joined(parts, 0, parts.size() - 1);
}

// The song folder holding the path; the innermost when songs lie in songs.
std::optional<std::string> songOf(const std::string& path, const std::vector<std::string>& songs) {
    // The added slash keeps "Demo" from matching "Demo 2/a.wav". Songs that match all lie above
    // the same path, so the longest is the deepest.
    std::optional<std::string> found;
    for (const auto& song : songs)
        if (path.starts_with(song + "/") && (!found || song.size() > found->size())) found = song;
    return found;
}

}  // namespace

std::string targetPath(const Targets& targets, std::string_view path) {
    const auto parts = SyncPath::components(path);
    // Tries the whole path first and drops one component at a time, so the deepest mapped folder
    // wins. With "A/B.cwso" mapped to "A/B 2.cwso", "A/B.cwso/x/a.wav" fails at four and three
    // components, matches at two and gives "A/B 2.cwso/x/a.wav". A path with no mapped folder
    // comes back as it was.
    for (std::size_t k = parts.size(); k > 0; --k) {
        const auto it = targets.find(joined(parts, 0, k));
        if (it == targets.end()) continue;
        std::string result = it->second;
        if (k < parts.size()) result += "/" + joined(parts, k, parts.size());
        return result;
    }
    return std::string(path);
}

std::string numberedPath(std::string_view path, int n) {
    const auto parts = SyncPath::components(path);
    const std::string last = parts.empty() ? std::string() : std::string(parts.back());
    const std::string dir = parts.empty() ? std::string() : joined(parts, 0, parts.size() - 1);
    const std::size_t dot = last.rfind('.');
    // A leading dot belongs to the name and starts no extension: ".notes" becomes ".notes 2",
    // while "a.b.wav" becomes "a.b 2.wav".
    const bool split = dot != std::string::npos && dot != 0;
    std::string name = (split ? last.substr(0, dot) : last) + " " + std::to_string(n);
    if (split && dot + 1 < last.size()) name += last.substr(dot);
    return dir.empty() ? name : dir + "/" + name;
}

bool isPackageMetaFile(std::string_view path) {
    const auto meta = PackageRelocation::metaFileName(parentOf(path));
    return meta && *meta == SyncPath::lastComponent(path);
}

Targets packageTargets(const std::vector<SyncPackage>& sourcePackages,
                       const std::vector<SyncPackage>& destinationPackages) {
    std::unordered_map<UUID, std::string> byID;
    std::unordered_set<std::string> taken;
    for (const auto& package : destinationPackages) {
        // When two destination packages share an id, try_emplace keeps the path of the first.
        byID.try_emplace(package.id, package.path);
        taken.insert(package.path);
    }
    std::vector<SyncPackage> sources = sourcePackages;
    // Parents come before the packages inside them, because a nested package's place is built from
    // its parent's target, which has to be in targets by then. The path breaks ties, so the
    // numbering does not hang on the input order.
    std::stable_sort(sources.begin(), sources.end(),
                     [](const SyncPackage& a, const SyncPackage& b) {
                         const auto ca = SyncPath::components(a.path).size();
                         const auto cb = SyncPath::components(b.path).size();
                         if (ca != cb) return ca < cb;
                         return a.path < b.path;
                     });

    Targets targets;
    for (const auto& package : sources) {
        std::string chosen;
        if (const auto it = byID.find(package.id); it != byID.end()) {
            chosen = it->second;
        } else {
            const auto parts = SyncPath::components(package.path);
            if (parts.empty()) continue;
            const std::string parent = joined(parts, 0, parts.size() - 1);
            const std::string candidate =
                parent.empty() ? std::string(parts.back())
                               : targetPath(targets, parent) + "/" + std::string(parts.back());
            chosen = candidate;
            // Numbers the original candidate on each try: with "Demo.cwso" and "Demo 2.cwso" taken
            // the result is "Demo 3.cwso", not "Demo 2 3.cwso".
            for (int n = 2; taken.contains(chosen); ++n)
                chosen = numberedPath(candidate, n);
        }
        // Reserved for the packages still to come, so that two new source folders cannot be given
        // the same name.
        taken.insert(chosen);
        targets[package.path] = chosen;
    }
    return targets;
}

MoveInPlan plan(const std::vector<OfflineFileState>& sourceFiles,
                const std::vector<SyncPackage>& sourcePackages,
                const std::vector<SyncPackage>& destinationPackages,
                const std::unordered_set<std::string>& destinationFiles,
                const MoveInCheckpoint& checkpoint) {
    const Targets targets = packageTargets(sourcePackages, destinationPackages);
    std::vector<std::string> songs;
    for (const auto& package : sourcePackages)
        if (LibraryLayout::hasExtension(package.path, LibraryLayout::songExtension))
            songs.push_back(package.path);
    const std::unordered_set<std::string> copied(checkpoint.copied.begin(),
                                                 checkpoint.copied.end());

    std::vector<const OfflineFileState*> files;
    for (const auto& file : sourceFiles)
        files.push_back(&file);
    std::stable_sort(files.begin(), files.end(),
                     [](const auto* a, const auto* b) { return a->path < b->path; });

    MoveInPlan result;
    std::vector<MoveInStep> records;
    std::vector<MoveInStep> others;
    std::vector<MoveInStep> recordings;
    for (const OfflineFileState* file : files) {
        if (SyncPath::isIgnored(file->path) || !SyncPath::isSafe(file->path)) continue;
        std::string destination = targetPath(targets, file->path);
        // Tested before the download check: a file copied earlier counts as already there even
        // when its source is not on this device now.
        if (copied.contains(file->path)) {
            ++result.alreadyThere;
            continue;
        }
        if (!file->isDownloaded) {
            result.notDownloaded.push_back(file->path);
            continue;
        }
        MoveInStep step;
        step.source = file->path;
        // Has to be looked up before the next line moves the string away.
        step.destinationExists = destinationFiles.contains(destination);
        step.destination = std::move(destination);
        step.isRecording = isAudioFileName(SyncPath::lastComponent(file->path));
        step.song = songOf(file->path, songs);
        // The audio test goes first, so an audio file never lands among the records. Within a
        // group the steps keep the path order of the sort.
        if (step.isRecording)
            recordings.push_back(std::move(step));
        else if (isPackageMetaFile(step.source))
            records.push_back(std::move(step));
        else
            others.push_back(std::move(step));
    }
    result.steps = std::move(records);
    result.steps.insert(result.steps.end(), others.begin(), others.end());
    result.steps.insert(result.steps.end(), recordings.begin(), recordings.end());
    return result;
}

std::optional<std::string> copyDestination(const MoveInStep& step, std::string_view sourceHash,
                                           std::string_view destinationHash,
                                           const std::function<bool(const std::string&)>& isTaken) {
    // With nothing at the destination, neither the hashes nor isTaken are looked at.
    if (!step.destinationExists) return step.destination;
    if (sourceHash == destinationHash) return std::nullopt;
    return SyncMergeStep::conflictCopyPath(step.destination, SyncMergeStep::thisDeviceLabel,
                                           isTaken);
}

}  // namespace cadrillo::MoveInPlanner
