/*
 * Decides what becomes of a path changed on both sides, without writing anything. merge checks
 * kind, length and encoding, then hands records to MetaMerge and texts to TextMerge; a failed
 * check or an exception from the merging ends in keepBoth. After a conflict the outcome also
 * carries the full text of the side that gave way. conflictCopyPath works separately, finding a
 * free name for a second copy.
 */
#include "core/sync/SyncMergeStep.h"

#include <exception>
#include <vector>

#include "core/model/LibraryJSON.h"
#include "core/sync/MetaMerge.h"
#include "core/sync/SyncPath.h"
#include "core/sync/TextMerge.h"
#include "core/text/UTF8.h"

namespace cadrillo::SyncMergeStep {

namespace {

SyncMergeOutcome mergeRecord(const std::optional<std::string>& base, const std::string& local,
                             const std::string& remote, bool localIsNewer) {
    try {
        const auto decoder = makeLibraryJSONDecoder();
        std::optional<JSONValue> baseValue;
        // A missing base is passed on as none, but one that is present and does not decode throws,
        // so the whole merge becomes keepBoth.
        if (base) baseValue = decoder.decode(*base);
        std::vector<std::string> conflicts;
        const auto merged = MetaMerge::mergeValues(
            baseValue, decoder.decode(local), decoder.decode(remote), "", localIsNewer, conflicts);
        if (!merged) return SyncMergeOutcome::keepBoth();
        std::string bytes = makeLibraryJSONEncoder().encode(*merged);
        if (conflicts.empty()) return SyncMergeOutcome::merged(std::move(bytes), std::nullopt);
        // The older side is the one that gave way.
        return SyncMergeOutcome::merged(std::move(bytes), localIsNewer ? remote : local);
    } catch (const std::exception&) {
        return SyncMergeOutcome::keepBoth();
    }
}

}  // namespace

SyncMergeOutcome merge(std::string_view kind, const std::optional<std::string>& base,
                       const std::string& local, const std::string& remote, bool localIsNewer) {
    if (kind != SyncPath::textKind && kind != SyncPath::metaKind)
        return SyncMergeOutcome::keepBoth();
    // Tested before the contents are scanned or decoded; exactly 10,000,000 bytes still merges.
    if (local.size() > maxMergeBytes || remote.size() > maxMergeBytes)
        return SyncMergeOutcome::keepBoth();
    if (!text::isValidUTF8(local) || !text::isValidUTF8(remote) ||
        (base && !text::isValidUTF8(*base)))
        return SyncMergeOutcome::keepBoth();
    if (kind == SyncPath::metaKind) return mergeRecord(base, local, remote, localIsNewer);
    try {
        TextMergeResult result = TextMerge::merge(base, local, remote);
        if (result.clean) return SyncMergeOutcome::merged(std::move(result.merged), std::nullopt);
        // The text merge is not told which side is newer, so after a conflict the local text is
        // kept as the losing one.
        return SyncMergeOutcome::merged(std::move(result.merged), local);
    } catch (const std::exception&) {
        return SyncMergeOutcome::keepBoth();  // out of memory for the comparison
    }
}

std::string conflictCopyPath(std::string_view path, std::string_view label,
                             const std::function<bool(const std::string&)>& isTaken) {
    const std::size_t slash = path.rfind('/');
    const std::string folder(slash == std::string_view::npos ? std::string_view()
                                                             : path.substr(0, slash + 1));
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const std::size_t dot = name.rfind('.');
    // A name such as ".notes" is all stem, so the label goes at its end.
    const bool split = dot != std::string_view::npos && dot != 0;
    const std::string stem(split ? name.substr(0, dot) : name);
    const std::string extension(split ? name.substr(dot) : std::string_view());

    // "songs/a.md" gives "songs/a (from this device).md", then "songs/a (from this device 2).md"
    // when that is taken.
    std::string candidate = folder + stem + " (" + std::string(label) + ")" + extension;
    for (int n = 2; isTaken(candidate); ++n)
        candidate =
            folder + stem + " (" + std::string(label) + " " + std::to_string(n) + ")" + extension;
    return candidate;
}

}  // namespace cadrillo::SyncMergeStep
