/*
 * Checks the side file that keeps what a part's MIDI file cannot hold, such as muted notes, timing
 * offsets, gate and unknown keys. Before saving, `split` separates sounding notes from muted ones
 * and from timing records; after loading, `merged` joins them again with the notes read from MIDI.
 * Matching depends on pitch, tick-rounded start and order, so these must be the same on both
 * sides. Decoding drops bad fields quietly and gives no result only when the text is not a JSON
 * object.
 */
#include <gtest/gtest.h>

#include "core/model/tests/SongFixtures.h"

#include "core/model/PartExtras.h"

using namespace cadrillo;
using testsupport::makePartNote;

namespace {

PartExtras decoded(std::string_view json) {
    // The failed expectation does not stop the test, so an empty value is returned to keep the
    // caller from reading an empty optional.
    auto x = PartExtras::decode(json);
    EXPECT_TRUE(x) << json;
    return x.value_or(PartExtras{});
}

}  // namespace

TEST(GateTime, ParsesItsTextForms) {
    struct Case {
        const char* text;
        std::optional<GateTime> expected;
    };
    // Text is split at colons: empty pieces are skipped and pieces after the value are ignored, so
    // "::fixed::12" gives 12. Numbers out of range are clamped, not refused: fixed is at least 1,
    // percent stays within 1 to 200, and a number too long for 64 bits becomes the largest one.
    // Spaces, decimals and other capitalisation are refused.
    const Case cases[] = {
        {"fixed:240", GateTime::fixed(240)},
        {"fixed:0", GateTime::fixed(1)},
        {"fixed:-5", GateTime::fixed(1)},
        {"fixed:+7:extra", GateTime::fixed(7)},
        {"::fixed::12", GateTime::fixed(12)},
        {"percent:250", GateTime::percent(200)},
        {"percent:0", GateTime::percent(1)},
        {"percent:50", GateTime::percent(50)},
        {"legato", GateTime::legato()},
        {"legato:anything", GateTime::legato()},
        {"fixed:99999999999999999999999",
         GateTime::fixed(std::numeric_limits<std::int64_t>::max())},
        {"fixed", std::nullopt},
        {"fixed:abc", std::nullopt},
        {"fixed: 5", std::nullopt},
        {"fixed:5.0", std::nullopt},
        {"fixed:-", std::nullopt},
        {"Legato", std::nullopt},
        {"swing:5", std::nullopt},
        {"", std::nullopt},
        {":::", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GateTime::parse(c.text), c.expected) << c.text;
    for (auto g : {GateTime::fixed(30), GateTime::percent(75), GateTime::legato()})
        EXPECT_EQ(GateTime::parse(g.text()), g);
    EXPECT_EQ(GateTime::fixed(30).text(), "fixed:30");
}

// The leading dot hides the side file on Unix-like systems, and the full MIDI name inside it ties
// the file to its part.
TEST(PartExtras, FileNames) {
    EXPECT_EQ(PartExtras::fileName("Bass.mid"), ".Bass.mid.cadrillo.json");
    EXPECT_EQ(PartExtras::damagedFileName("Bass.mid"), ".Bass.mid.cadrillo.json.damaged");
    EXPECT_EQ(PartExtras::fileURL("Bass.mid", "/lib/Song.cwso"),
              std::filesystem::path("/lib/Song.cwso/parts/.Bass.mid.cadrillo.json"));
    // A name that is empty, means a folder or contains either kind of slash gives no path, so the
    // result cannot leave the parts folder.
    for (const char* unsafe : {"", ".", "..", "../x.mid", "a/b.mid", "a\\b.mid"})
        EXPECT_FALSE(PartExtras::fileURL(unsafe, "/lib/Song.cwso")) << unsafe;
}

TEST(PartExtras, EmptyAndRoundTrip) {
    PartExtras empty;
    EXPECT_TRUE(empty.isEmpty());
    EXPECT_EQ(empty.encoded(), PartExtras().encoded());
    EXPECT_EQ(decoded(empty.encoded()), empty);

    PartExtras x;
    auto muted = makePartNote(60, 1, 0.5);
    muted.muted = true;
    muted.velocityOffset = -3;
    x.mutedNotes = {muted};
    x.defaultNote = makePartNote(64, 0, 0.25);
    // The optional members left empty here must come back empty and not as zero.
    x.timing = {{62, QuarterNotes(2.5), QuarterNotes(0.125), std::nullopt, 4, std::nullopt}};
    x.quantize = QuantizeSettings{};
    x.gate = GateTime::percent(80);
    x.expression = PartExpression{};
    // Unknown keys are carried through a save, so fields this code does not know are not lost.
    x.unknownFields.emplace("future", JSONValue("kept"));
    EXPECT_FALSE(x.isEmpty());
    auto json = x.encoded();
    EXPECT_NE(json.find("\"gate\": \"percent:80\""), std::string::npos) << json;
    EXPECT_EQ(decoded(json), x);

    PartExtras onlyUnknown;
    // Unknown fields alone make the extras non-empty; otherwise a caller that skips empty extras
    // would lose them.
    onlyUnknown.unknownFields.emplace("x", JSONValue(1));
    EXPECT_FALSE(onlyUnknown.isEmpty());
}

TEST(PartExtras, LenientDecoding) {
    // One bad element empties its whole list; bad optionals become none.
    auto x = decoded(R"({
        "mutedNotes": [{"pitch": 60, "start": 0, "length": 1}, {"start": 0, "length": 1}],
        "timing": [{"pitch": 60, "start": 0, "velocityOffset": 2},
                   {"pitch": 61, "start": 1, "velocityOffset": 1.5}],
        "defaultNote": "nope", "gate": "fixed", "quantize": 3, "expression": [],
        "other": {"a": 1}})");
    EXPECT_TRUE(x.mutedNotes.empty());
    EXPECT_TRUE(x.timing.empty());
    EXPECT_FALSE(x.defaultNote);
    EXPECT_FALSE(x.gate);
    EXPECT_FALSE(x.quantize);
    EXPECT_FALSE(x.expression);
    EXPECT_EQ(x.unknownFields.size(), 1u);

    // A null offset counts as absent and an extra key is ignored, so this element stays valid and
    // the list survives, unlike the 1.5 above.
    auto good = decoded(R"({"timing": [{"pitch": 60, "start": 0, "gateOffset": null, "extra": 1}],
                            "gate": "legato:x", "mutedNotes": 5})");
    ASSERT_EQ(good.timing.size(), 1u);
    EXPECT_FALSE(good.timing[0].gateOffset);
    EXPECT_EQ(good.gate, GateTime::legato());
    EXPECT_TRUE(good.mutedNotes.empty());

    // Not JSON, or not an object: does not decode.
    for (const char* bad : {"", "{", "[]", "null", "\"text\""})
        EXPECT_FALSE(PartExtras::decode(bad)) << bad;
}

TEST(PartExtras, SplitAndMergeKeepOffsetsAndMutedNotes) {
    // The first two notes share pitch and start on purpose, so only their order can tell which
    // offset belongs to which.
    auto a = makePartNote(60, 0, 1);
    a.quantizeOffset = QuarterNotes(0.25);
    auto b = makePartNote(60, 0, 0.5);
    b.velocityOffset = 7;
    auto plain = makePartNote(62, 1.0001, 1);
    auto muted = makePartNote(65, 2, 1);
    muted.muted = true;
    auto split = PartExtras::split({a, b, plain, muted});
    ASSERT_EQ(split.sounding.size(), 3u);
    // 1.0001 quarters are 960.096 ticks, which round to 960, exactly 1 quarter. The timing records
    // need this rounded start to find their notes after a reload.
    EXPECT_EQ(split.sounding[2].start, QuarterNotes(960.0 / 960));  // rounded to ticks
    ASSERT_EQ(split.muted.size(), 1u);
    // Only the two notes with offsets get a record; the plain one needs none.
    ASSERT_EQ(split.timing.size(), 2u);

    PartExtras x;
    x.setNotes(split.muted, split.timing);
    // As read back from the MIDI file: no offsets, the same order.
    std::vector<PartNote> read = {makePartNote(60, 0, 1), makePartNote(60, 0, 0.5),
                                  makePartNote(62, 1, 1)};
    auto notes = x.merged(read);
    ASSERT_EQ(notes.size(), 4u);
    // Each record is used once, in order: the first note at this pitch and start takes the
    // quantize offset, the second the velocity offset, and neither gets both.
    EXPECT_EQ(notes[0].quantizeOffset, QuarterNotes(0.25));
    EXPECT_FALSE(notes[0].velocityOffset);
    EXPECT_EQ(notes[1].velocityOffset, 7);
    EXPECT_FALSE(notes[1].quantizeOffset);
    EXPECT_FALSE(notes[2].quantizeOffset);
    EXPECT_TRUE(notes[3].muted);

    // A muted exact copy of a sounding note is a note of its own.
    PartExtras same;
    same.mutedNotes = {makePartNote(62, 1, 1)};
    const auto both = same.merged(read);
    // Three notes were read and one is muted, so four must remain. Merging them as duplicates
    // would lose the muted copy.
    ASSERT_EQ(both.size(), 4u);
    EXPECT_FALSE(both[2].muted);
    EXPECT_TRUE(both[3].muted);
}
