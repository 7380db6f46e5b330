/*
 * Checks how a drums file becomes the one Drummer pattern that a session's clip holds, and how
 * that goes back to text. Files are built through DrumFile::write or DAWApplier::newClipFile and
 * then read with DAWDrumsContent; the new MIDI clip goes through mido instead, so a mistake shared
 * by the project's own writer and reader can't hide. The last test lays changed DAWDrummerJSON
 * values over existing settings, where a value that can't be used leaves the old one in place.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/drums/DrumFile.h"
#include "core/model/MIDIFile.h"
#include "core/multitrack/DAWApplier.h"
#include "core/multitrack/DAWDrumsContent.h"
#include "core/multitrack/tests/DAWTestSession.h"
#include "core/testing/Mido.h"

namespace cadrillo {
namespace {

using testsupport::clip;
using testsupport::lane;

constexpr const char* laneID = "AAAAAAAA-0000-0000-0000-000000000001";

// A step pattern "A", then a Drummer pattern "B" with a line this version keeps unread,
// and a region, in a file with a file-level line it does not know.
std::string mixedFile() {
    DrumPattern steps("A", 1, {{DrumVoice::kick, {DrumStep::on, DrumStep::off}}});
    DrumPattern drummer;
    drummer.name = "B";
    drummer.bars = 6;
    drummer.drummer = DrummerSettings(DrummerStyle::jazz, 5);
    // This line belongs to the pattern, while "Mood: bright" below belongs to the file, so the two
    // must survive by separate routes.
    drummer.keptLines = {"Sparkle: 3"};
    DrumMachine machine({steps, drummer}, {"A", "B"}, 0, 4, {});
    machine.addRegion(std::nullopt, 2, 9);
    return DrumFile::write(machine, {"Mood: bright"}, {3, 4});
}

TEST(DAWDrumsContent, TakesTheFirstDrummerPatternAndKeepsWhatItDoesNotKnow) {
    const auto content = DAWDrumsContent::read(mixedFile());
    ASSERT_TRUE(content);
    EXPECT_EQ(content->name, "B");
    EXPECT_EQ(content->bars, 6);
    EXPECT_EQ(content->settings.style, DrummerStyle::jazz);
    EXPECT_EQ(content->settings.seed, 5u);
    EXPECT_EQ(content->meter, (TimeSignature{3, 4}));

    // The step pattern "A" and the region are dropped on writing; the unread lines of the file and
    // of the kept pattern are not.
    const std::string text = content->fileData({3, 4});
    EXPECT_EQ(text.find("Regions:"), std::string::npos);
    const DrumFile::Parsed written = DrumFile::parse(text);
    ASSERT_EQ(written.machine.patterns.size(), 1u);
    EXPECT_EQ(written.machine.patterns[0].name, "B");
    EXPECT_TRUE(written.machine.patterns[0].rows.empty());
    EXPECT_EQ(written.machine.patterns[0].keptLines, (std::vector<std::string>{"Sparkle: 3"}));
    EXPECT_EQ(written.unknownLines, (std::vector<std::string>{"Mood: bright"}));
    // Reading its own output gives an equal value, so repeated loads and saves lose nothing
    // further.
    EXPECT_EQ(DAWDrumsContent::read(content->fileData({3, 4})), content);

    // With no Drummer pattern, or with bytes that aren't UTF-8, the answer is nullopt and not an
    // exception.
    DrumMachine stepsOnly({DrumPattern("A", 1, {})}, {"A"}, 0, 4, {});
    EXPECT_EQ(DAWDrumsContent::read(DrumFile::write(stepsOnly, {}, {4, 4})), std::nullopt);
    EXPECT_EQ(DAWDrumsContent::read("\xff\xfe"), std::nullopt);
}

TEST(DAWDrumsContent, NewClipFiles) {
    DAWSession session(UUID::random(), "S", QuarterBPM(97), {4, 4});
    // Read back by an independent reader: the meter track, then one empty track.
    testsupport::TempDir dir;
    writeFile(dir / "guitar.mid",
              DAWApplier::newClipFile(
                  clip("CCCCCCCC-0000-0000-0000-000000000001", laneID, 0, 4, "a.mid"),
                  lane(laneID, DAWLaneKind::instrument, InstrumentPreset::cleanGuitar), session));
    const JSONValue dump = testsupport::midoDump(dir / "guitar.mid");
    const JSONArray& tracks = *dump.find("tracks")->asArray();
    ASSERT_EQ(tracks.size(), 2u);
    EXPECT_EQ(*tracks[1].find("notes"), JSONArray{});
    // Counted from zero, 27 is General MIDI's clean electric guitar: the lane's sound is written
    // even though the clip has no notes yet.
    EXPECT_EQ(*tracks[1].find("programs"), (JSONArray{JSONArray{0, 27}}));

    const auto drums = DAWDrumsContent::read(DAWApplier::newClipFile(
        clip("CCCCCCCC-0000-0000-0000-000000000002", laneID, 0, 32, "a.drums"),
        lane(laneID, DAWLaneKind::drummer, InstrumentPreset::standardKit), session));
    ASSERT_TRUE(drums);
    EXPECT_EQ(drums->name, "A");
    // The clip is 32 quarter notes long and a 4/4 bar holds 4, which gives 8 bars.
    EXPECT_EQ(drums->bars, 8);
    EXPECT_EQ(drums->settings.style, DrummerStyle::rock);
    EXPECT_EQ(drums->settings.seed, 1u);
    EXPECT_EQ(drums->settings.tempo, MeterBPM(97));
    EXPECT_EQ(drums->meter, (TimeSignature{4, 4}));
}

TEST(DAWDrummerJSON, AppliesPiecesSeedsAndStylesTolerantly) {
    DrummerSettings rock(DrummerStyle::rock, 1);
    rock.styleName = "Stadium";
    const DAWDrummerJSON base(rock);
    EXPECT_EQ(base.manual, std::nullopt);
    EXPECT_EQ(base.clearManual, std::nullopt);
    EXPECT_EQ(base.pieces.size(), 5u);
    for (const auto& [piece, choice] : base.pieces)
        EXPECT_EQ(choice, "auto") << piece;

    // Each call starts from a fresh copy of the base with its pieces emptied, so a piece the
    // change doesn't name falls back to what rock already has.
    const auto applied = [&](auto&& change) {
        DAWDrummerJSON json = base;
        json.pieces.clear();
        change(json);
        return json.applied(rock);
    };
    const auto hiHat = *enumFromName<DrummerPiece>("hiHat");
    EXPECT_EQ(applied([&](auto& j) {
                  j.pieces = {{"hiHat", "2"}};
              }).choice(hiHat),
              *PieceChoice::fromText("2"));
    for (const char* text : {"0", "two"})
        EXPECT_EQ(applied([&](auto& j) {
                      j.pieces = {{"hiHat", text}};
                  }).choice(hiHat),
                  rock.choice(hiHat))
            << text;
    // A seed must fit 32 unsigned bits: 4294967295 is the largest taken, while -1 and 4294967296
    // leave the old seed 1.
    EXPECT_EQ(applied([](auto& j) { j.seed = -1; }).seed, 1u);
    EXPECT_EQ(applied([](auto& j) { j.seed = 4294967296; }).seed, 1u);
    EXPECT_EQ(applied([](auto& j) { j.seed = 4294967295; }).seed, 4294967295u);
    // "Rock" matches no style name, so the custom name stays. "rock" does match, and choosing a
    // style clears the custom name even when the style itself is the same.
    EXPECT_EQ(applied([](auto& j) { j.style = "Rock"; }).styleName, "Stadium");
    EXPECT_EQ(applied([](auto& j) { j.style = "rock"; }).styleName, std::nullopt);
    const auto jazz = applied([](auto& j) {
        j.style = "jazz";
        j.lead = "hiHat";
    });
    EXPECT_EQ(jazz.style, DrummerStyle::jazz);
    // The lead is settled against the new style, not copied: hiHat asked for together with jazz
    // comes out as cymbals.
    EXPECT_EQ(std::string(enumName(jazz.lead)), "cymbals");
    // The entries hold two, one and three numbers; a malformed one is dropped by itself and
    // doesn't fail the whole list.
    EXPECT_EQ(applied([](auto& j) {
                  j.placedFills = std::vector<std::vector<double>>{{1, 2}, {3}, {4, 5, 6}};
              }).placedFills.size(),
              1u);
}

}  // namespace
}  // namespace cadrillo
