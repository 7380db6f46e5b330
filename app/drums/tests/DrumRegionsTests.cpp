// The operations on a Drummer part's regions: which regions the selection names, and the
// steps each operation makes, on a real library.

#include "app/drums/tests/DrumsFixture.h"
#include "app/library/LibrarySelection.h"
#include "app/testing/LoadLibraryNow.h"

namespace cadrillo::testsupport {
namespace {

// These tests drive the region operations of a Drummer part through the drums model and check each
// result twice over: in the grid the model holds and in the drum file on disk. The fixture adds
// the Drummer part beside the beat of the base fixture. Each operation acts on the part's current
// selection or on a region index, and what it leaves selected decides what the next one touches,
// so the order of calls within a test matters. Undo names and a null history show whether a step
// was recorded.
class DrumRegions : public DrumsTest {
  protected:
    // The part is created through a copy of the library, behind the model's back, so the library
    // must be loaded again before drummer() can find it. The sidebar is connected to the selection
    // so that the conversion test can see which part is shown.
    void SetUp() override {
        DrumsTest::SetUp();
        Library library = *model->library();
        drummerID = DrumParts(library).createDrumPart(songFolder, true, 7).id;
        loadLibraryNow(*model);
        parts->sidebar = &models->selection;
    }
    InstrumentPart drummer() const { return part(drummerID); }
    // A grid that can't be read becomes an empty machine, so a check of the region count fails
    // instead of the access throwing.
    DrumMachine drummerMachine() {
        return drums->machine(drummer(), song()).value_or(DrumFile::Parsed{}).machine;
    }
    // Parses the file itself rather than asking the model, so a change that stayed in memory would
    // be noticed.
    std::vector<DrumRegion> storedRegions() const {
        const fs::path file =
            songFolder / "parts" / (fs::path(drummer().file).stem().string() + ".drums");
        return DrumFile::parse(readFile(file)).machine.regions;
    }
    std::set<std::int64_t> selected() { return drums->selectedRegionIndices(drummer(), song()); }
    // The region must exist and play a Drummer pattern: neither the index nor the pointers are
    // checked.
    std::uint32_t seedOf(const DrumMachine& m, std::size_t region) const {
        return m.pattern(m.regions[region].pattern)->drummer->seed;
    }

    UUID drummerID;
};

TEST_F(DrumRegions, AddingAndDuplicatingSelectTheNewRegion) {
    ASSERT_EQ(drummerMachine().regions.size(), 1u);
    EXPECT_EQ(selected(), std::set<std::int64_t>{0});
    drums->regions().addRegion(drummer(), song(), std::nullopt);
    ASSERT_EQ(storedRegions().size(), 2u);
    // The starter's one region fills bars 0 to 7, so a region added after it starts at bar 8.
    EXPECT_EQ(storedRegions()[1].start, 8);
    EXPECT_EQ(selected(), std::set<std::int64_t>{1});
    EXPECT_EQ(drums->undoName(drummerID), "Add Region");
    // The seed source returns ++lastSeed, so lastSeed is the seed handed out most recently.
    EXPECT_EQ(seedOf(drummerMachine(), 1), lastSeed);

    drums->regions().duplicateRegion(drummer(), song(), 0);
    ASSERT_EQ(storedRegions().size(), 3u);
    EXPECT_EQ(drums->undoName(drummerID), "Duplicate Region");
    EXPECT_EQ(drums->currentPattern(drummer(), song()),
              drummerMachine().regions[*selected().begin()].pattern);
    EXPECT_NE(*selected().begin(), 0);

    const std::size_t before = steps();
    drums->regions().duplicateRegion(drummer(), song(), 7);
    EXPECT_EQ(steps(), before) << "no region 7";
}

TEST_F(DrumRegions, ExtendingTheSelectionNeverLeavesItEmpty) {
    drums->regions().addRegion(drummer(), song(), std::nullopt);
    drums->regions().addRegion(drummer(), song(), std::nullopt);
    drums->regions().selectRegion(0, drummer(), song(), false);
    struct Case {
        std::int64_t clicked;
        std::set<std::int64_t> after;
    };
    // From {0}, clicking 0 changes nothing as it is the only one selected; 2 joins it, 0 then
    // leaves, 2 stays as the last one, and 1 joins.
    for (const Case& c :
         {Case{0, {0}}, Case{2, {0, 2}}, Case{0, {2}}, Case{2, {2}}, Case{1, {1, 2}}}) {
        drums->regions().selectRegion(c.clicked, drummer(), song(), true);
        EXPECT_EQ(selected(), c.after) << "clicked " << c.clicked;
    }
    drums->regions().selectRegion(0, drummer(), song(), false);
    EXPECT_EQ(selected(), std::set<std::int64_t>{0});
    // With three regions, index 9 names none and the selection stays.
    drums->regions().selectRegion(9, drummer(), song(), false);
    EXPECT_EQ(selected(), std::set<std::int64_t>{0});
}

TEST_F(DrumRegions, DeletingRemovesTheSelectedRegionsButNeverTheLast) {
    // One region: nothing to delete.
    drums->regions().deleteSelectedRegions(drummer(), song());
    EXPECT_EQ(drums->history(drummerID), nullptr);

    drums->regions().addRegion(drummer(), song(), std::nullopt);
    drums->regions().addRegion(drummer(), song(), std::nullopt);
    const std::vector<DrumRegion> three = storedRegions();
    ASSERT_EQ(three.size(), 3u);
    drums->regions().selectRegion(0, drummer(), song(), false);
    drums->regions().selectRegion(1, drummer(), song(), true);
    drums->regions().selectRegion(2, drummer(), song(), true);
    drums->regions().deleteSelectedRegions(drummer(), song());
    // All three were selected, yet the first survives; two went, hence the plural step name.
    EXPECT_EQ(storedRegions(), std::vector<DrumRegion>{three[0]});
    EXPECT_EQ(drums->undoName(drummerID), "Delete Regions");

    drums->undo(drummer(), song());
    EXPECT_EQ(storedRegions(), three);
    // Nothing selected counts as the first region.
    EXPECT_EQ(selected(), std::set<std::int64_t>{0});
    drums->regions().deleteSelectedRegions(drummer(), song());
    EXPECT_EQ(storedRegions(), (std::vector<DrumRegion>{three[1], three[2]}));
    EXPECT_EQ(drums->undoName(drummerID), "Delete Region");
}

TEST_F(DrumRegions, SplittingOnlyInsideTheRegion) {
    // Bar 0 is the region's start, 8 its end and 12 lies beyond it, so none of them would leave
    // two parts.
    for (const std::int64_t bar : {0, 8, 12}) {
        drums->regions().splitRegion(drummer(), song(), 0, bar);
        EXPECT_EQ(storedRegions().size(), 1u) << bar;
    }
    EXPECT_EQ(drums->history(drummerID), nullptr);
    drums->regions().splitRegion(drummer(), song(), 0, 3);
    ASSERT_EQ(storedRegions().size(), 2u);
    EXPECT_EQ(storedRegions()[1].start, 3);
    EXPECT_EQ(drums->undoName(drummerID), "Split Region");
}

TEST_F(DrumRegions, RegenerateGivesNewSeedsToTheSelectedRegionsOnly) {
    drums->regions().addRegion(drummer(), song(), std::nullopt);
    drums->regions().addRegion(drummer(), song(), std::nullopt);
    // Adding leaves the newest region selected. Deleting it and undoing brings all three back with
    // no explicit selection, so the first region is the one regenerated.
    drums->regions().deleteSelectedRegions(drummer(), song());
    drums->undo(drummer(), song());
    const DrumMachine before = drummerMachine();
    ASSERT_EQ(selected(), std::set<std::int64_t>{0});
    // The pattern name plays no part when the machine has regions, since the selection decides.
    drums->regions().regenerate(drummer(), song(), "ignored");
    const DrumMachine after = drummerMachine();
    EXPECT_EQ(seedOf(after, 0), lastSeed);
    EXPECT_EQ(seedOf(after, 1), seedOf(before, 1));
    EXPECT_EQ(seedOf(after, 2), seedOf(before, 2));
    EXPECT_EQ(drums->undoName(drummerID), "Regenerate");
    EXPECT_EQ(after.pattern(after.regions[0].pattern)->drummer->tempo, song().meta.bpm);

    // A step pattern on a machine without regions has nothing to regenerate.
    drums->regions().regenerate(beat(), song(), "A");
    EXPECT_EQ(drums->history(beatID), nullptr);
}

TEST_F(DrumRegions, ConvertingMakesANotesPartAndShowsIt) {
    drums->regions().convertSelectedRegions(drummer(), song());
    const InstrumentPart made = part(drummer().title + " – notes");
    EXPECT_EQ(models->selection.selection(), SidebarItem::part(songID, made.id));
    EXPECT_FALSE(notes(made.title).empty());
    // The notes go into a new part, so the Drummer part gains no undo step.
    EXPECT_EQ(drums->history(drummerID), nullptr);
}

}  // namespace
}  // namespace cadrillo::testsupport
