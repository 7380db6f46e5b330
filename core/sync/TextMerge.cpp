/*
 * Merges two edited versions of a text line by line against their common base. The simple cases
 * are settled first; otherwise the texts are split into lines, each side's hunks against the base
 * are found, and both lists are woven into one result. Where that can't be done, the answer is the
 * remote text and false. Lines are views into the caller's strings, which must outlive them and
 * the hunks. Hunks cover half-open ranges of base lines, and the weaving needs them in ascending
 * order.
 */
#include "core/sync/TextMerge.h"

#include <algorithm>
#include <cstdint>

namespace cadrillo::TextMerge {

// A final line feed yields a last empty line, and an empty text one empty line, so joining the
// lines again restores the text exactly.
Lines splitLines(std::string_view text) {
    Lines lines;
    std::size_t start = 0;
    while (true) {
        const std::size_t feed = text.find('\n', start);
        if (feed == std::string_view::npos) {
            lines.push_back(text.substr(start));
            return lines;
        }
        lines.push_back(text.substr(start, feed - start));
        start = feed + 1;
    }
}

namespace {

std::string joinLines(const Lines& lines) {
    std::size_t size = lines.empty() ? 0 : lines.size() - 1;
    for (const auto line : lines)
        size += line.size();
    std::string text;
    text.reserve(size);
    for (std::size_t k = 0; k < lines.size(); ++k) {
        if (k > 0) text += '\n';
        text += lines[k];
    }
    return text;
}

// Base lines [from, to) as one side has them: each of the side's hunks in that range
// puts its replacement in place of the lines it covers.
void appendVersion(Lines& out, const Lines& base, std::size_t from, std::size_t to,
                   const std::vector<const Hunk*>& sideHunks) {
    std::size_t position = from;
    for (const Hunk* hunk : sideHunks) {
        out.insert(out.end(), base.begin() + static_cast<std::ptrdiff_t>(position),
                   base.begin() + static_cast<std::ptrdiff_t>(hunk->start));
        out.insert(out.end(), hunk->replacement.begin(), hunk->replacement.end());
        position = hunk->end;
    }
    out.insert(out.end(), base.begin() + static_cast<std::ptrdiff_t>(position),
               base.begin() + static_cast<std::ptrdiff_t>(to));
}

// Whether the hunk, which begins at base line e, could as well begin one line earlier:
// its lines are then the same change placed differently within repeated lines.
bool slidesUp(const Lines& base, const Hunk& hunk) {
    // A hunk at the very top has no line before it to move to. Deleting the second of two equal
    // lines does slide: the line before it could go instead.
    if (hunk.start == 0 || hunk.end == 0) return false;
    const std::string_view last =
        hunk.replacement.empty() ? base[hunk.start - 1] : hunk.replacement.back();
    return last == base[hunk.end - 1];
}

// Whether the hunk, which ends at base line e, could as well end one line later.
bool slidesDown(const Lines& base, const Hunk& hunk) {
    if (hunk.end >= base.size()) return false;
    const std::string_view first =
        hunk.replacement.empty() ? base[hunk.end] : hunk.replacement.front();
    return first == base[hunk.start];
}

}  // namespace

// Compares by longest common subsequence after cutting off the common start and end. Base a b c d
// against a x c d leaves one row and one column, and gives the hunk [1, 2) replaced by x. At least
// one matched base line lies between two successive hunks.
std::optional<std::vector<Hunk>> hunks(const Lines& base, const Lines& other) {
    const std::size_t n = base.size();
    const std::size_t m = other.size();
    std::size_t p = 0;
    while (p < n && p < m && base[p] == other[p])
        ++p;
    // Bounded by what the prefix left, so that no line counts twice: a a against a has prefix 1
    // and suffix 0, which gives the deletion [1, 2).
    std::size_t s = 0;
    while (s < n - p && s < m - p && base[n - 1 - s] == other[m - 1 - s])
        ++s;

    const std::size_t rows = n - p - s;     // n'
    const std::size_t columns = m - p - s;  // m'
    // The division comes first, so that the product can't wrap around.
    if ((rows + 1) > maxTableCells / (columns + 1) || (rows + 1) * (columns + 1) > maxTableCells)
        return std::nullopt;

    auto b = [&](std::size_t i) { return base[p + i]; };
    auto o = [&](std::size_t j) { return other[p + j]; };
    const std::size_t width = columns + 1;
    // Lengths of the longest common subsequences of the suffixes.
    std::vector<std::uint32_t> table((rows + 1) * width, 0);
    auto cell = [&](std::size_t i, std::size_t j) -> std::uint32_t& {
        return table[i * width + j];
    };
    // Filled from the end, since a cell needs its neighbours below and to the right; the extra row
    // and column stay 0 for an empty suffix.
    for (std::size_t i = rows; i-- > 0;)
        for (std::size_t j = columns; j-- > 0;)
            cell(i, j) =
                b(i) == o(j) ? cell(i + 1, j + 1) + 1 : std::max(cell(i + 1, j), cell(i, j + 1));

    std::vector<Hunk> out;
    auto emit = [&](std::size_t a, std::size_t i, std::size_t bj, std::size_t j) {
        Hunk hunk{a + p, i + p, {}};
        for (std::size_t k = bj; k < j; ++k)
            hunk.replacement.push_back(o(k));
        out.push_back(std::move(hunk));
    };
    std::size_t a = 0;
    std::size_t bj = 0;
    while (a < rows && bj < columns) {
        std::size_t i = a;
        std::size_t j = bj;
        while (i < rows && j < columns && b(i) != o(j)) {
            // Ties skip a base line first.
            if (cell(i + 1, j) >= cell(i, j + 1))
                ++i;
            else
                ++j;
        }
        if (i >= rows || j >= columns) break;
        if (i != a || j != bj) emit(a, i, bj, j);
        a = i + 1;
        bj = j + 1;
    }
    // What follows the last matched line becomes one hunk.
    if (a < rows || bj < columns) emit(a, rows, bj, columns);
    return out;
}

// Gathers hunks that touch into groups; t is the end of the base lines already dealt with. A group
// from one side is applied, one from both must give the same lines, or the whole merge is none.
// Base a b changed to A b and to a B gives [0, 1) and [1, 2), which only meet at the border and
// can't slide, so the result is A B.
std::optional<Lines> merge3(const Lines& base, const std::vector<Hunk>& local,
                            const std::vector<Hunk>& remote) {
    Lines result;
    std::size_t t = 0;
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < local.size() || j < remote.size()) {
        const bool seedRemote =
            i == local.size() || (j < remote.size() && remote[j].start < local[i].start);
        const Hunk& seed = seedRemote ? remote[j] : local[i];
        const std::size_t u = seed.start;
        std::size_t e = seed.end;
        std::vector<const Hunk*> ours;
        std::vector<const Hunk*> theirs;
        (seedRemote ? theirs : ours).push_back(&seed);
        ++(seedRemote ? j : i);

        // A hunk that begins right where the group ends joins it too when either could
        // move across the border: within repeated lines both sides may have made one
        // change that the comparison placed on different copies, and applied apart they
        // would make it twice.
        auto joins = [&](const Hunk& next) {
            if (next.start < e || next.start == u) return true;
            if (next.start != e) return false;
            if (slidesUp(base, next)) return true;
            for (const auto* group : {&ours, &theirs})
                for (const Hunk* h : *group)
                    if (h->end == e && h->start < h->end && slidesDown(base, *h)) return true;
            return false;
        };
        // Repeated because a joined hunk can move the group's end past the start of the other
        // side's next one.
        for (bool grew = true; grew;) {
            grew = false;
            if (i < local.size() && joins(local[i])) {
                e = std::max(e, local[i].end);
                ours.push_back(&local[i++]);
                grew = true;
            }
            if (j < remote.size() && joins(remote[j])) {
                e = std::max(e, remote[j].end);
                theirs.push_back(&remote[j++]);
                grew = true;
            }
        }

        result.insert(result.end(), base.begin() + static_cast<std::ptrdiff_t>(t),
                      base.begin() + static_cast<std::ptrdiff_t>(u));
        if (theirs.empty()) {
            appendVersion(result, base, u, e, ours);
        } else if (ours.empty()) {
            appendVersion(result, base, u, e, theirs);
        } else {
            Lines localVersion;
            Lines remoteVersion;
            appendVersion(localVersion, base, u, e, ours);
            appendVersion(remoteVersion, base, u, e, theirs);
            if (localVersion != remoteVersion) return std::nullopt;
            result.insert(result.end(), localVersion.begin(), localVersion.end());
        }
        t = e;
    }
    result.insert(result.end(), base.begin() + static_cast<std::ptrdiff_t>(t), base.end());
    return result;
}

// Equal texts and an unchanged side are settled before any comparison, so they succeed even where
// the table would be too large.
TextMergeResult merge(const std::optional<std::string>& base, const std::string& local,
                      const std::string& remote) {
    if (local == remote) return {local, true};
    if (!base) return {remote, false};
    if (local == *base) return {remote, true};
    if (remote == *base) return {local, true};
    const Lines baseLines = splitLines(*base);
    const auto localHunks = hunks(baseLines, splitLines(local));
    const auto remoteHunks = hunks(baseLines, splitLines(remote));
    if (!localHunks || !remoteHunks) return {remote, false};
    const auto merged = merge3(baseLines, *localHunks, *remoteHunks);
    if (!merged) return {remote, false};
    return {joinLines(*merged), true};
}

}  // namespace cadrillo::TextMerge
