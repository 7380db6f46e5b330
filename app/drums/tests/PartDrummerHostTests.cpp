// The Drummer host of a drum part over the real models and library: which patterns an edit
// reaches, what becomes one undo step, and the kit switch of a style change, read back
// from the drum file and "song.json".

#include <gtest/gtest.h>

#include "app/drums/PartDrummerHost.h"
#include "app/drums/tests/DrumsFixture.h"
#include "app/parts/PartRecords.h"
#include "app/testing/LoadLibraryNow.h"
#include "core/drums/DrummerPreset.h"

namespace cadrillo {
namespace {

using testsupport::DrumsTest;

// The fixture puts a known drum machine and kit in place, runs one host action, then reads the
// result back. useMachine() comes first in most tests and notes the undo step count, so that later
// checks count only what the host added. The host is normally built afresh for each action,
// because it takes song() and beat() when it is made and should see the setup before it.
class PartHostTest : public DrumsTest {
  protected:
    // The part played by the Drummer: one pattern "A", or three 4-bar regions.
    void useMachine(DrumMachine machine) {
        change("Setup", [&](DrumMachine& m) { m = machine; });
        // Taken after the setup change, which is itself a step named "Setup". A second call in the
        // same test moves the baseline.
        setupSteps = steps();
    }
    static DrumMachine threeRegions() {
        DrumMachine machine = DrumMachine::drummerStarter(5);
        machine.setRegion(0, 0, 4);
        machine.addRegion(std::nullopt, 4, 6);
        machine.addRegion(std::nullopt, 4, 7);
        return machine;
    }
    static DrumMachine onePattern(DrummerStyle style) {
        DrumMachine machine = DrumMachine::starter();
        machine.useDrummer("A", 9);
        machine.pattern("A")->drummer->setStyle(style);
        return machine;
    }
    PartDrummerHost host(const std::string& pattern = "A") {
        return PartDrummerHost(*drums, *parts, song(), beat(), pattern);
    }
    // Follows each region to its own pattern, so the list is in region order. Each region's
    // pattern must exist and have drummer settings, since both are dereferenced unchecked.
    std::vector<std::int64_t> regionComplexities() {
        const DrumMachine machine = stored();
        std::vector<std::int64_t> out;
        for (const DrumRegion& region : machine.regions)
            out.push_back(machine.pattern(region.pattern)->drummer->complexity);
        return out;
    }
    DrummerSettings storedSettings(const std::string& pattern = "A") {
        return *stored().pattern(pattern)->drummer;
    }
    void setKit(InstrumentPreset kit) {
        parts->records().setPreset(beat().id, song().id(), kit);
        written();
        // The reload lets the model see the new kit, so a host built afterwards starts from it.
        loadLibraryNow(*model);
    }
    // Reads the song's metadata through a new Library rather than from the model's loaded song. A
    // missing part gives grandPiano, which no test here expects, so it fails the comparison.
    InstrumentPreset storedKit() {
        for (const InstrumentPart& p :
             Library(*model->library()).readSongMeta(songFolder).meta.parts)
            if (p.id == beatID) return p.preset();
        return InstrumentPreset::grandPiano;
    }

    std::size_t setupSteps = 0;
};

TEST_F(PartHostTest, WithRegionsAnEditReachesTheSelectedRegionsOrTheFirst) {
    useMachine(threeRegions());
    const auto complexity = [](std::int64_t v) {
        return [v](DrummerSettings& s) { s.complexity = v; };
    };
    // None selected: region 0 alone, whatever pattern the host names.
    host("no such pattern").edit("Complexity", complexity(70));
    EXPECT_EQ(regionComplexities(), (std::vector<std::int64_t>{70, 40, 40}));

    drums->regions().selectRegion(1, beat(), song(), false);
    // The last argument true adds region 2 to the selection; with false on the line above, region
    // 1 replaced it.
    drums->regions().selectRegion(2, beat(), song(), true);
    host().edit("Complexity", complexity(90));
    EXPECT_EQ(regionComplexities(), (std::vector<std::int64_t>{70, 90, 90}));
    EXPECT_EQ(steps(), setupSteps + 2) << "two regions, one step";
    EXPECT_EQ(drums->undoName(beatID), "Complexity");

    // One undo takes both regions from 90 back to 40, while region 0 keeps the 70 of the earlier
    // step.
    drums->undo(beat(), song());
    EXPECT_EQ(regionComplexities(), (std::vector<std::int64_t>{70, 40, 40}));
}

TEST_F(PartHostTest, AnEditThatChangesNothingWritesNothingUnlessTheGeneratorWasOlder) {
    useMachine(onePattern(DrummerStyle::rock));
    const std::string before = drumText();
    // The settings already hold 30, so the edit runs but leaves them equal.
    host().edit("Ghost Notes", [](DrummerSettings& s) { s.ghostNotes = 30; });
    EXPECT_EQ(drumText(), before);
    EXPECT_EQ(steps(), setupSteps);
    EXPECT_EQ(drums->undoName(beatID), "Setup");

    // Settings of an older generator count as changed by their first edit.
    DrumMachine older = onePattern(DrummerStyle::rock);
    older.pattern("A")->drummer->generator = 2;
    useMachine(older);
    // The same edit to the same value as above; only the older generator number makes it a change,
    // and the write raises 2 to 3.
    host().edit("Ghost Notes", [](DrummerSettings& s) { s.ghostNotes = 30; });
    EXPECT_EQ(storedSettings().generator, 3);
    EXPECT_EQ(drums->undoName(beatID), "Ghost Notes");
}

TEST_F(PartHostTest, AFailedWriteLeavesTheUndoItemAndTheSettings) {
    useMachine(onePattern(DrummerStyle::rock));
    const DrummerSettings before = storedSettings();
    fs::remove(drumFile());
    // A directory at the drum file's path makes the write fail, as a file cannot be written over
    // it.
    fs::create_directory(drumFile());
    host().edit("Swing", [](DrummerSettings& s) { s.swing = 40; });
    EXPECT_TRUE(model->errorMessage().has_value());
    EXPECT_EQ(drums->undoName(beatID), "Setup");
    // Compared through cached(), as no file is left at that path to read.
    EXPECT_EQ(*cached().pattern("A")->drummer, before);
}

TEST_F(PartHostTest, APresetIsOneStepNamedAfterIt) {
    useMachine(onePattern(DrummerStyle::rock));
    const auto presets = DrummerPresets::presets(DrummerStyle::rock);
    const auto pocket = std::find_if(presets.begin(), presets.end(),
                                     [](const DrummerPreset& p) { return p.name == "Pocket"; });
    // Must be an ASSERT: going on without the preset would dereference the end iterator below.
    ASSERT_NE(pocket, presets.end());
    host().applyPreset(*pocket);
    EXPECT_EQ(drums->undoName(beatID), "Preset \u201cPocket\u201d");
    EXPECT_EQ(storedSettings().complexity, pocket->complexity);
}

// Style changes and the part's kit: the kit switch is no part of the style's step.
struct StyleCase {
    // Becomes the last part of the test's name, so it must be unique and hold only letters, digits
    // and underscores.
    const char* name;
    DrummerStyle stored;
    InstrumentPreset kit;
    DrummerStyle picked;
    // Whether the pick adds an undo step; picking the style already stored adds none, yet may
    // still switch the kit.
    bool recorded;
    InstrumentPreset kitAfter;
};

class StyleChange : public PartHostTest, public ::testing::WithParamInterface<StyleCase> {};

TEST_P(StyleChange, SwitchesTheKitOutsideTheStep) {
    const StyleCase c = GetParam();
    useMachine(onePattern(c.stored));
    setKit(c.kit);
    // The second argument is the style being left, which decides whether a brush kit has to go.
    host().setStyle(c.picked, c.stored);
    EXPECT_EQ(storedSettings().style, c.picked);
    EXPECT_EQ(steps(), setupSteps + (c.recorded ? 1 : 0));
    EXPECT_EQ(storedKit(), c.kitAfter);
    if (!c.recorded) return;
    EXPECT_EQ(drums->undoName(beatID), "Drummer Style");
    drums->undo(beat(), song());
    EXPECT_EQ(storedSettings().style, c.stored) << "undo brings the style back";
    EXPECT_EQ(storedKit(), c.kitAfter) << "but not the kit";
}

// The brushes bring the brush kit, even when picked again, and leaving them for rock brings back
// the standard kit. Going from rock to jazz leaves a brush kit alone, because the style being left
// was not brushes.
INSTANTIATE_TEST_SUITE_P(
    Kits, StyleChange,
    ::testing::Values(
        StyleCase{"SameBrushesOnStandardKit", DrummerStyle::brushes, InstrumentPreset::standardKit,
                  DrummerStyle::brushes, false, InstrumentPreset::brushKit},
        StyleCase{"BrushesToRockOnBrushKit", DrummerStyle::brushes, InstrumentPreset::brushKit,
                  DrummerStyle::rock, true, InstrumentPreset::standardKit},
        StyleCase{"RockToJazzOnBrushKit", DrummerStyle::rock, InstrumentPreset::brushKit,
                  DrummerStyle::jazz, true, InstrumentPreset::brushKit}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PartHostTest, TwoQuickStyleChangesBothSwitchTheKit) {
    useMachine(onePattern(DrummerStyle::rock));
    setKit(InstrumentPreset::standardKit);
    // The editor's host, made before either change and not yet drawn again.
    PartDrummerHost shown = host();
    shown.setStyle(DrummerStyle::brushes, DrummerStyle::rock);
    EXPECT_EQ(storedKit(), InstrumentPreset::brushKit);
    // The host was made while the kit was still standard. Were it to judge by that old kit, it
    // would see no brush kit to replace and the part would keep the brushes' kit.
    shown.setStyle(DrummerStyle::rock, DrummerStyle::brushes);
    EXPECT_EQ(storedKit(), InstrumentPreset::standardKit) << "the brush kit goes with the brushes";
}

TEST_F(PartHostTest, AnUnreadableFileStillSwitchesTheKit) {
    setKit(InstrumentPreset::standardKit);
    // Neither byte can occur in valid UTF-8, so the text cannot be read as a drum machine.
    testsupport::writeFile(drumFile(), "\xff\xfe\n");
    // Makes the model take up the file just overwritten behind its back.
    drums->reloadGrid(beatID);
    host().setStyle(DrummerStyle::brushes, DrummerStyle::rock);
    EXPECT_EQ(storedKit(), InstrumentPreset::brushKit);
    // Compared with zero rather than setupSteps + 0, as useMachine() was not called and no "Setup"
    // step exists.
    EXPECT_EQ(steps(), 0u);
}

TEST_F(PartHostTest, RegenerateGivesTheSelectedRegionsNewSeeds) {
    useMachine(threeRegions());
    const DrumMachine before = stored();
    drums->regions().selectRegion(2, beat(), song(), false);
    host().regenerate();
    const DrumMachine after = stored();
    // Finds the seed by way of the region's pattern in the machine it is given, so before and
    // after are each looked up in their own state.
    const auto seed = [](const DrumMachine& m, std::size_t i) {
        return m.pattern(m.regions[i].pattern)->drummer->seed;
    };
    // Region 0 is not selected, so its seed must stay; an edit falls back to it only when nothing
    // is selected.
    EXPECT_EQ(seed(after, 0), seed(before, 0));
    EXPECT_NE(seed(after, 2), seed(before, 2));
    EXPECT_NE(seed(after, 2), 0u);
    EXPECT_EQ(drums->undoName(beatID), "Regenerate");
}

TEST_F(PartHostTest, TheMeterIsTheSongs) {
    Library(*model->library()).updateMeta<SongMeta>(songFolder, [](SongMeta& m) {
        m.timeSignature = {6, 8};
    });
    // The meter was written straight to the song's metadata, so the model has to load it before
    // host() picks up song().
    loadLibraryNow(*model);
    EXPECT_EQ(host().timeSignature(), (TimeSignature{6, 8}));
}

}  // namespace
}  // namespace cadrillo
