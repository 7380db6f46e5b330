/*
 * Merges a song's take records with the files in its folder, orders takes for display and works
 * out the next numbered title. reconcile settles which takes exist and sorts the stems of each
 * source; rowOrder then sorts top takes by date but leaves stems in the order it receives them, so
 * the stem order comes from its input. Both place takes by index, not by id, because ids can
 * repeat. nextTitle needs neither result and reads the raw records and listing.
 */
#include "core/model/TakeList.h"

#include <algorithm>
#include <unordered_set>

#include "core/model/FinderOrder.h"
#include "core/text/Unicode.h"
#include "core/text/WholeNumber.h"

namespace cadrillo {

namespace {

// The number of a title "Take <n>" (any letter case, any spacing), or none.
std::optional<std::int64_t> takeNumber(std::string_view title) {
    // A recovered "Take 2" still holds its number.
    if (title.ends_with(TakeList::recoveredSuffix))
        title.remove_suffix(TakeList::recoveredSuffix.size());
    // Runs of spaces produce no empty pieces, so "  take   7 " splits into "take" and "7".
    std::vector<std::string_view> pieces;
    std::size_t i = 0;
    while (i < title.size()) {
        if (title[i] == ' ') {
            ++i;
            continue;
        }
        auto end = title.find(' ', i);
        if (end == std::string_view::npos) end = title.size();
        pieces.push_back(title.substr(i, end - i));
        i = end;
    }
    // Exactly two pieces are required: "Take2" and "Take 2 b" have no number.
    if (pieces.size() != 2 || text::lowercased(pieces[0]) != "take") return std::nullopt;
    return text::parseWholeNumber(pieces[1]);
}

// A missing part ranks after all listed ones, and so does a part absent from the display order,
// because the search then ends at the same position.
std::size_t displayRank(const std::optional<StemPart>& part) {
    if (!part) return stemPartDisplayOrder.size();
    auto it = std::find(stemPartDisplayOrder.begin(), stemPartDisplayOrder.end(), *part);
    return static_cast<std::size_t>(it - stemPartDisplayOrder.begin());
}

}  // namespace

bool isAudioFileName(std::string_view name) {
    auto dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return false;
    // A name ending in a dot gives an empty extension, which is not in the set.
    auto extension = text::asciiLowercased(name.substr(dot + 1));
    return std::find(audioFileExtensions.begin(), audioFileExtensions.end(), extension) !=
           audioFileExtensions.end();
}

namespace TakeList {

std::vector<Take> reconcile(const std::vector<Take>& records,
                            const std::vector<std::string>& listing) {
    std::unordered_set<std::string> present;
    for (const auto& name : listing)
        present.insert(text::caseFolded(name));

    std::vector<Take> takes;
    std::unordered_set<std::string> claimed;
    for (const auto& record : records) {
        auto folded = text::caseFolded(record.file);
        // The insert reports false for a name already claimed, so after a record for "a.wav" a
        // second one for "A.WAV" is dropped.
        if (present.contains(folded) && claimed.insert(folded).second) takes.push_back(record);
    }

    std::vector<std::string> extra;
    // Nothing is added to claimed here, so two unclaimed files whose names differ only in case
    // each get a take.
    for (const auto& name : listing)
        if (isAudioFileName(name) && !claimed.contains(text::caseFolded(name)))
            extra.push_back(name);
    std::stable_sort(extra.begin(), extra.end(), [](const std::string& a, const std::string& b) {
        return FinderOrder::less(a, b);
    });
    for (const auto& name : extra) {
        Take take(Take::defaultID(name), name, fileNameWithoutExtension(name), distantPast);
        take.imported = true;
        takes.push_back(std::move(take));
    }

    // Only takes that are not stems count as roots; a stem whose source is itself a stem is
    // therefore treated as having no source.
    std::unordered_set<UUID> roots;
    for (const auto& take : takes)
        if (!take.stemOf) roots.insert(take.id);
    // Each take is placed once, even when a damaged record repeats a source's id.
    std::vector<bool> placed(takes.size(), false);
    std::vector<Take> out;
    out.reserve(takes.size());
    for (std::size_t i = 0; i < takes.size(); ++i) {
        const Take& take = takes[i];
        // A stem with a root is skipped because it is placed when the loop reaches that root,
        // which may come later in the list. A stem without one keeps its own position.
        if (placed[i] || (take.stemOf && roots.contains(*take.stemOf))) continue;
        out.push_back(take);
        placed[i] = true;
        if (take.stemOf) continue;
        std::vector<std::size_t> stems;
        for (std::size_t j = 0; j < takes.size(); ++j)
            if (!placed[j] && takes[j].stemOf == take.id) stems.push_back(j);
        // Stable, so stems of equal rank stay in list order.
        std::stable_sort(stems.begin(), stems.end(), [&](std::size_t a, std::size_t b) {
            return displayRank(takes[a].stemPart) < displayRank(takes[b].stemPart);
        });
        for (auto j : stems) {
            out.push_back(takes[j]);
            placed[j] = true;
        }
    }
    return out;
}

std::vector<Take> rowOrder(const std::vector<Take>& takes) {
    std::unordered_set<UUID> ids;
    for (const auto& take : takes)
        ids.insert(take.id);
    // A take that names itself or an id not in the list as its source counts as a top take.
    auto isStem = [&](const Take& take) {
        return take.stemOf && *take.stemOf != take.id && ids.contains(*take.stemOf);
    };
    std::vector<std::size_t> top;
    for (std::size_t i = 0; i < takes.size(); ++i)
        if (!isStem(takes[i])) top.push_back(i);
    // Newest first; of equal dates the later in the list first.
    std::sort(top.begin(), top.end(), [&](std::size_t a, std::size_t b) {
        // The index breaks ties, so no two entries compare equal and the unstable std::sort still
        // gives one fixed order.
        if (takes[a].createdAt != takes[b].createdAt)
            return takes[a].createdAt > takes[b].createdAt;
        return a > b;
    });
    // Each stem is placed once, even when a damaged record repeats a take's id.
    std::vector<bool> placed(takes.size(), false);
    std::vector<Take> out;
    out.reserve(takes.size());
    for (auto i : top) {
        out.push_back(takes[i]);
        for (std::size_t j = 0; j < takes.size(); ++j) {
            // An empty stemOf equals no id, so takes that are not stems are passed over here; the
            // last test keeps a take that names itself from being listed under itself.
            if (placed[j] || takes[j].stemOf != takes[i].id || takes[j].id == takes[i].id) continue;
            out.push_back(takes[j]);
            placed[j] = true;
        }
    }
    return out;
}

// Titles and file names both count: a take retitled "Intro" whose file is "Take 4.m4a" still makes
// the next title at least "Take 5". Records whose file is gone count too.
std::string nextTitle(const std::vector<Take>& records, const std::vector<std::string>& listing) {
    std::optional<std::int64_t> largest;
    auto count = [&](std::string_view candidate) {
        if (auto n = takeNumber(candidate); n && (!largest || *n > *largest)) largest = n;
    };
    for (const auto& record : records)
        count(record.title);
    // Not limited to audio files. The temporary string outlives the call, and count keeps only the
    // number, not the view.
    for (const auto& name : listing)
        count(fileNameWithoutExtension(name));
    std::int64_t next = 1;
    // Past the largest whole number there is no next one; it stays at the largest.
    if (largest) next = *largest == INT64_MAX ? INT64_MAX : *largest + 1;
    return "Take " + std::to_string(next);
}

}  // namespace TakeList

}  // namespace cadrillo
