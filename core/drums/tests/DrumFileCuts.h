#pragma once

// The pieces of a whole drum file that a copy, a sync or a power cut stopped part-way
// leaves under its name: each still holds a line a drum file has; and hostile files.

#include <cstddef>
#include <string>
#include <vector>

namespace cadrillo::testsupport {

struct DrumFileCut {
    std::string what;
    std::string bytes;
};

// The cuts of a file written by the drum file writer (its header lines, then one block per
// pattern).
inline std::vector<DrumFileCut> drumFileCuts(const std::string& whole) {
    const auto afterLines = [&](std::size_t count) {
        std::size_t end = 0;
        for (std::size_t i = 0; i < count; ++i)
            end = whole.find('\n', end) + 1;
        return whole.substr(0, end);
    };
    const std::size_t header = whole.find("\n[") + 1;
    return {
        {"\"Meter: 4/4\" alone", "Meter: 4/4\n"},
        {"its first 10 bytes", whole.substr(0, 10)},
        {"its first line", afterLines(1)},
        {"its first two lines", afterLines(2)},
        {"its \"[A]\" header alone", whole.substr(header, whole.find('\n', header) + 1 - header)},
        {"its second half alone", whole.substr(whole.size() / 2)}};
}

// Hostile files made from a whole one: its "Chain: A" line a million entries long, or
// 2 MB of steps after its Kick row's own.
inline std::string withMillionEntryChain(std::string whole) {
    std::string chain = "Chain:";
    chain.reserve(2'000'006);
    for (int i = 0; i < 1'000'000; ++i)
        chain += " A";
    const std::string line = "Chain: A";
    return whole.replace(whole.find(line), line.size(), chain);
}
inline std::string withLongKickRow(std::string whole) {
    const auto rowEnd = whole.find('\n', whole.find("Kick"));
    return whole.insert(rowEnd, std::string(std::size_t{2} << 20, '-'));
}

}  // namespace cadrillo::testsupport
