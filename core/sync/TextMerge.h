#pragma once

// Three-way merge of a text, line by line: base (last agreed), local and remote. A
// merge is clean when every region both sides changed was changed identically;
// otherwise the remote text stands and the caller keeps the local one aside.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cadrillo {

struct TextMergeResult {
    std::string merged;
    bool clean = false;

    friend bool operator==(const TextMergeResult&, const TextMergeResult&) = default;
};

namespace TextMerge {

// Lines are the pieces between line feeds, empty ones kept: a text ending in a line
// feed has an empty last line, and a carriage return stays part of its line.
using Lines = std::vector<std::string_view>;

// One change between the base and one side: base lines [start, end) replaced.
struct Hunk {
    std::size_t start = 0;
    std::size_t end = 0;
    std::vector<std::string_view> replacement;

    friend bool operator==(const Hunk&, const Hunk&) = default;
};

// The comparison table may have at most this many cells; a larger one is not merged.
inline constexpr std::size_t maxTableCells = 4'000'000;

TextMergeResult merge(const std::optional<std::string>& base, const std::string& local,
                      const std::string& remote);

// The hunks that turn the base lines into the other lines; none when the comparison
// would be too large.
std::optional<std::vector<Hunk>> hunks(const Lines& base, const Lines& other);

// The merged lines, or none on a conflict.
std::optional<Lines> merge3(const Lines& base, const std::vector<Hunk>& local,
                            const std::vector<Hunk>& remote);

Lines splitLines(std::string_view text);

}  // namespace TextMerge

}  // namespace cadrillo
