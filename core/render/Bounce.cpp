/*
 * Renders a part's loop to a sorted list of timed messages. Notes, controllers and the closing
 * note-offs are gathered in quarter notes, sorted, and only then converted to seconds at the one
 * tempo.
 */
#include "core/render/Bounce.h"

#include <algorithm>
#include <array>

namespace cadrillo::Bounce {

namespace {

struct Entry {
    QuarterNotes quarter;
    int orderClass;  // 0 note-off, 1 controller, 2 note-on
    std::vector<std::uint8_t> bytes;
};

}  // namespace

std::vector<TimedMIDI> render(const PartLoop& loop, QuarterNotes total, QuarterTempo quarterBPM) {
    // Written as negated comparisons so that NaN is refused along with zero and negative values.
    if (!(total.value() > 0) || !(quarterBPM.value() > 0)) return {};
    std::vector<Entry> entries;
    std::array<std::int64_t, 256> sounding{};
    for (const auto& event : loop.noteEvents(QuarterNotes(0), total)) {
        if (event.velocity > 0) {
            ++sounding[event.pitch];
            entries.push_back({event.quarter, 2, {0x90, event.pitch, event.velocity}});
        } else {
            --sounding[event.pitch];
            entries.push_back({event.quarter, 0, {0x80, event.pitch, 0}});
        }
    }
    for (const auto& event : loop.controlEvents(QuarterNotes(0), total))
        entries.push_back({event.quarter, 1, event.bytes()});
    // The count is note-ons less note-offs for each pitch: two starts and one end leave one
    // note-off to add at total.
    for (std::size_t pitch = 0; pitch < sounding.size(); ++pitch)
        for (std::int64_t k = 0; k < sounding[pitch]; ++k)
            entries.push_back({total, 0, {0x80, static_cast<std::uint8_t>(pitch), 0}});

    // A stable sort keeps the gathered order among entries with equal time and class.
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        if (a.quarter != b.quarter) return a.quarter < b.quarter;
        return a.orderClass < b.orderClass;
    });
    std::vector<TimedMIDI> out;
    out.reserve(entries.size());
    for (auto& entry : entries)
        out.push_back({toSeconds(entry.quarter, quarterBPM), std::move(entry.bytes)});
    return out;
}

}  // namespace cadrillo::Bounce
