// The Drummer host of a session's Drummer clip, over a model on a real temporary library:
// a style change and the lane's kit in one undo step, what starts a write, and the clip's
// length in bars.

#include <gtest/gtest.h>

#include "app/multitrack/DAWClipOperations.h"
#include "app/multitrack/DAWDrummerHost.h"
#include "app/multitrack/tests/DAWModelRig.h"

using namespace cadrillo;
using namespace cadrillo::testsupport;

namespace {

// A session with a Drummer lane on the kit and one region on it, its host loaded.
struct HostRig : ModelRig {
    // This is the lane as it was first made, and later kit changes don't reach it. Use its id to
    // find the lane in the session, as kit() does.
    DAWLane drums;
    std::unique_ptr<DAWDrummerHost> host;

    // The order matters: the lane is stored before open() so that the model reads it, and the
    // region is added before the host is made, because clips.at(0) throws on a session without
    // clips. The region goes through the model, so a test begins with one undo step, "Add Region".
    explicit HostRig(InstrumentPreset kit = InstrumentPreset::standardKit)
        : drums(laneOf(DAWLaneKind::drummer, kit)) {
        addOutside({DAWEdit::addLane(drums, 0, {})});
        open();
        DAWClipOperations ops(*model);
        run(ops.addRegion(drums, QuarterNotes(0)));
        host = std::make_unique<DAWDrummerHost>(*model, model->session()->clips.at(0).id);
        run(host->load());
    }
    // Lets every write and the read after it end.
    void settle() {
        // Waiting on the pool comes before processEvents(), since work that ends on a pool thread
        // may have posted calls that run only when this thread handles its events.
        run(host->last());
        runUntil([&] { return host->saving() == 0; }, std::chrono::seconds(5));
        pool.waitForDone();
        QCoreApplication::processEvents();
    }
    // Reads the session the model now shows. The fallback is a sound that no test here expects, so
    // a lost lane fails the comparison.
    InstrumentPreset kit() const {
        for (const DAWLane& lane : model->session()->lanes)
            if (lane.id == drums.id) return lane.sound;
        return InstrumentPreset::grandPiano;
    }
    // The settings as the clip's drum file now holds them.
    DrummerSettings stored() {
        // A second host on the same clip reads the file again, so the answer doesn't come from
        // what the first host holds in memory.
        DAWDrummerHost fresh(*model, model->session()->clips.at(0).id);
        run(fresh.load());
        return *fresh.settings();
    }
    // Goes through edit() and not the host's own setStyle(), so the step is called "Setup" and
    // can't be mistaken for the "Drummer Style" step under test.
    void setStyle(DrummerStyle style) {
        host->edit("Setup", [style](DrummerSettings& s) { s.setStyle(style); });
        settle();
    }
};

TEST(DAWDrummerHost, RockToBrushesSwitchesTheKitWithinOneDrummerStyleStep) {
    HostRig rig;
    ASSERT_TRUE(rig.host->settings());
    EXPECT_EQ(rig.host->settings()->style, DrummerStyle::rock);
    rig.host->setStyle(DrummerStyle::brushes, DrummerStyle::rock);
    EXPECT_EQ(rig.host->settings()->style, DrummerStyle::brushes) << "shown before it is written";
    rig.settle();
    // Two names in all: had the style and the kit been written apart, there would be a third.
    EXPECT_EQ(stepNames(rig.model->editQueue().undoStack()),
              (std::vector<std::string>{"Add Region", "Drummer Style"}));
    EXPECT_EQ(rig.kit(), InstrumentPreset::brushKit);
    EXPECT_EQ(rig.stored().style, DrummerStyle::brushes);

    rig.run(rig.model->editQueue().undo());
    EXPECT_EQ(rig.kit(), InstrumentPreset::standardKit);
    EXPECT_EQ(rig.stored().style, DrummerStyle::rock) << "style and kit went back together";
}

TEST(DAWDrummerHost, TheKitFollowsOnlyChangesToAndFromBrushes) {
    struct Case {
        InstrumentPreset kit;
        DrummerStyle from;
        DrummerStyle to;
        InstrumentPreset after;
    };
    // Leaving brushes turns the brush kit into the standard kit. The room kit stays when brushes
    // are left, as it isn't the brush kit, and rock to jazz touches brushes on neither side, so
    // even a brush kit stays.
    for (const Case c : {Case{InstrumentPreset::brushKit, DrummerStyle::brushes, DrummerStyle::rock,
                              InstrumentPreset::standardKit},
                         Case{InstrumentPreset::roomKit, DrummerStyle::brushes, DrummerStyle::jazz,
                              InstrumentPreset::roomKit},
                         Case{InstrumentPreset::brushKit, DrummerStyle::rock, DrummerStyle::jazz,
                              InstrumentPreset::brushKit}}) {
        HostRig rig(c.kit);
        rig.setStyle(c.from);
        rig.host->setStyle(c.to, c.from);
        rig.settle();
        EXPECT_EQ(rig.kit(), c.after) << enumName(c.to);
        EXPECT_EQ(rig.model->editQueue().undoStack().back().name, "Drummer Style");
        EXPECT_EQ(rig.stored().style, c.to);
    }
}

TEST(DAWDrummerHost, AnUnchangedResultStartsNoWriteAndRemovingTheManualPatternSticks) {
    HostRig rig;
    const auto before = rig.model->editQueue().undoStack().size();
    // The function runs but leaves equal settings. The checks follow without settle(), so a write
    // that had started would still be counted.
    rig.host->edit("Ghost Notes", [](DrummerSettings& s) { s.ghostNotes = s.ghostNotes; });
    EXPECT_EQ(rig.host->saving(), 0);
    EXPECT_EQ(rig.model->editQueue().undoStack().size(), before);

    rig.host->edit("Manual Kick & Snare",
                   [](DrummerSettings& s) { s.manual = ManualPattern::fromDrummer(s, 4, 4); });
    rig.settle();
    EXPECT_TRUE(rig.stored().manual);
    rig.host->edit("Use Pattern", [](DrummerSettings& s) { s.manual.reset(); });
    rig.settle();
    EXPECT_FALSE(rig.stored().manual);
    EXPECT_EQ(rig.model->editQueue().undoStack().back().name, "Use Pattern");

    // A fixed seed source makes the regenerated seed predictable.
    rig.host->seeds = [] { return 77u; };
    rig.host->regenerate();
    rig.settle();
    EXPECT_EQ(rig.stored().seed, 77u);
    EXPECT_EQ(rig.model->editQueue().undoStack().back().name, "Regenerate");
}

TEST(DAWDrummerHost, AReadOvertakenByAChangeIsDropped) {
    HostRig rig;
    // The read begins while swing is still 0 and is waited for only after the edit, so its result
    // is out of date when it arrives.
    const QFuture<void> read = rig.host->load();
    rig.host->edit("Swing", [](DrummerSettings& s) { s.swing = 20; });
    rig.run(read);
    EXPECT_EQ(rig.host->settings()->swing, 20) << "the older read does not bring back 0";
    rig.settle();
    EXPECT_EQ(rig.host->settings()->swing, 20);
    EXPECT_EQ(rig.stored().swing, 20);
}

TEST(DAWDrummerHost, AClipCountsWholeBarsOfTheSessionsMeter) {
    struct Case {
        double quarters;
        TimeSignature meter;
        std::int64_t bars;
    };
    // A 4/4 bar is 4 quarters: 8 give 2 bars, 8.5 round up to 3, and an empty clip still counts 1.
    // A 6/8 bar is 3 quarters, so 9 give 3.
    for (const Case c :
         {Case{8, {4, 4}, 2}, Case{8.5, {4, 4}, 3}, Case{0, {4, 4}, 1}, Case{9, {6, 8}, 3}}) {
        const DAWClip clip(UUID::random(), UUID::random(), QuarterNotes(0),
                           QuarterNotes(c.quarters), QuarterNotes(0), 1, 0, "c.drums",
                           std::nullopt);
        EXPECT_EQ(DAWDrummerHost::bars(clip, c.meter), c.bars) << c.quarters;
    }
}

TEST(DAWDrummerHost, WithoutSettingsNothingChanges) {
    HostRig rig;
    // No clip has this random id. That leaves the settings empty without counting as unreadable,
    // and the one undo step at the end is the rig's own region.
    DAWDrummerHost missing(*rig.model, UUID::random());
    rig.run(missing.load());
    EXPECT_FALSE(missing.settings());
    EXPECT_FALSE(missing.unreadable());
    missing.edit("Swing", [](DrummerSettings& s) { s.swing = 20; });
    missing.setStyle(DrummerStyle::brushes, DrummerStyle::rock);
    EXPECT_EQ(missing.saving(), 0);
    EXPECT_EQ(missing.bars(), 1);
    EXPECT_EQ(rig.model->editQueue().undoStack().size(), 1u);
}

}  // namespace
