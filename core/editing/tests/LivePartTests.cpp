// Quantize and gate time on a part played by hand, read from a MIDI file: both always start
// again from the played values, and switching them off gives those values back.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "core/editing/NoteTiming.h"
#include "core/editing/Quantize.h"
#include "core/editing/tests/EditingTestSupport.h"
#include "core/model/MIDIFile.h"
#include "core/testing/TempDir.h"

using namespace cadrillo;
using testsupport::ticks;

namespace {

constexpr QuarterNotes partLength{16};  // four bars of 4/4

// The played notes, each tagged with its place in the file (in its velocity offset, which
// neither quantize nor gate time touches) so that it can be followed through any result.
std::vector<PartNote> livePart() {
    const auto bytes = testsupport::readFile(std::filesystem::path(CADRILLO_SOURCE_DIR) /
                                             "testdata/midi/live_played.mid");
    const auto file = MIDIFile::parse(std::string_view(bytes));
    for (const auto& track : file.tracks) {
        // The first track that holds notes is taken; a MIDI file may begin with one that carries
        // just tempo or names.
        if (track.notes.empty()) continue;
        auto notes = track.notes;
        for (std::size_t i = 0; i < notes.size(); ++i)
            notes[i].velocityOffset = static_cast<std::int64_t>(i);
        return notes;
    }
    return {};
}

// Indices refer to places in the list passed in. Edits can reorder notes, so the tests build the
// selection anew from each list they hand on.
NoteSelection everyIndex(const std::vector<PartNote>& notes) {
    NoteSelection all;
    for (std::size_t i = 0; i < notes.size(); ++i)
        all.insert(static_cast<std::int64_t>(i));
    return all;
}

// Notes without a tag go under -1, and of two notes with the same tag just the first is kept, so a
// doubled tag makes the map smaller than the list.
std::map<std::int64_t, PartNote> byTag(const std::vector<PartNote>& notes) {
    std::map<std::int64_t, PartNote> out;
    for (const auto& n : notes)
        out.emplace(n.velocityOffset.value_or(-1), n);
    return out;
}

QuantizeSettings settings(const char* grid, bool smart, std::int64_t flam, double strength = 100,
                          std::int64_t range = 0) {
    QuantizeSettings s;
    s.grid = QuantizeGrid::named(grid);
    s.smart = smart;
    s.flam = flam;
    s.strength = strength;
    s.range = range;
    return s;
}

// Mixes straight, swung, combined and tuplet grids with flams and ranges of both signs and with
// partial strength. Each entry needs a grid, because the failure messages dereference it.
const QuantizeSettings kSettings[] = {
    settings("1/16", false, 0),        settings("1/8", true, 0),
    settings("1/8 Swing D", true, 12), settings("1/16 & 1/12", false, -7),
    settings("1/4", true, 0, 60, 24),  settings("1/12", false, 0, 100, -40),
    settings("7-Tuplet", true, 5, 80),
};

// A note that ends exactly at 16 still counts as inside.
bool endsWithinThePart(const PartNote& played) {
    return played.start + played.length <= partLength;
}

}  // namespace

TEST(LivePart, IsPlayedOffTheGrid) {
    const auto played = livePart();
    ASSERT_EQ(played.size(), 64u);
    const auto quantized = apply(settings("1/8", false, 0), played, everyIndex(played), partLength);
    // An offset is present just where quantizing moved a note, so this counts the moved ones. A
    // fixture already on the grid would make the other tests prove little.
    const auto moved =
        std::count_if(quantized.notes.begin(), quantized.notes.end(),
                      [](const PartNote& n) { return n.quantizeOffset.has_value(); });
    EXPECT_GT(moved, 40);
    EXPECT_TRUE(std::any_of(played.begin(), played.end(), [](const PartNote& n) {
        return !endsWithinThePart(n);
    })) << "the fixture holds notes past the part's end";
}

TEST(LivePart, QuantizingAgainStartsFromThePlayedPositions) {
    const auto played = livePart();
    for (const auto& a : kSettings) {
        const auto first = apply(a, played, everyIndex(played), partLength);
        // All 49 pairs are tried, including a setting followed by itself. Starting from the moved
        // positions would show, for instance, with a strength of 60, where a second pass would
        // pull notes closer still.
        for (const auto& b : kSettings) {
            const auto direct = apply(b, played, everyIndex(played), partLength);
            const auto again = apply(b, first.notes, everyIndex(first.notes), partLength);
            EXPECT_EQ(again, direct)
                << QuantizeGrid(*a.grid).label() << " then " << QuantizeGrid(*b.grid).label();
        }
    }
}

TEST(LivePart, QuantizeAndGateOffGiveBackThePlayedNotes) {
    const auto played = livePart();
    const auto playedByTag = byTag(played);
    const std::optional<GateTime> gates[] = {GateTime::percent(50), GateTime::fixed(100),
                                             GateTime::legato(), GateTime::percent(180)};
    for (const auto& q : kSettings) {
        for (const auto& gate : gates) {
            // Each of the 28 combinations stacks two quantize passes and two gate passes before
            // both are switched off, so a start or length remembered from an edited value instead
            // of the played one would show.
            auto edited = apply(q, played, everyIndex(played), partLength).notes;
            edited = apply(gate, edited, partLength).notes;
            // Settings changed in between still start from the played values.
            edited = apply(GateTime::percent(75), edited, partLength).notes;
            edited = apply(settings("1/32", true, 3), edited, everyIndex(edited), partLength).notes;

            // An empty gate time switches the gate off, and settings without a grid do the same
            // for quantize.
            edited = apply(std::optional<GateTime>(), edited, partLength).notes;
            edited = apply(QuantizeSettings{}, edited, everyIndex(edited), partLength).notes;
            const auto restored = byTag(edited);
            // This has to come before the loop, where at() throws for a tag that is no longer
            // there.
            ASSERT_EQ(restored.size(), played.size());
            for (const auto& [tag, note] : playedByTag) {
                if (!endsWithinThePart(note)) continue;
                const auto& back = restored.at(tag);
                EXPECT_EQ(back, note) << "note " << tag << " after "
                                      << QuantizeGrid(*q.grid).label() << " and " << gate->text();
            }
        }
    }
}
