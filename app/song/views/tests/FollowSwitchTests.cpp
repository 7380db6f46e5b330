// The song header's Follow switch: what it shows for the song's stored and effective
// setting, and what a click stores and starts, with the record read back.

#include <QTest>

#include "app/follow/TakeFollowing.h"
#include "app/follow/views/FollowSwitch.h"
#include "app/song/views/SongHeader.h"
#include "app/song/views/tests/SongPageFixture.h"
#include "core/library/SongTakes.h"

using namespace cadrillo;
using testsupport::SongPageTest;

namespace {

// The tooltips tell what a click would do, not the present state, so the off text is the one that
// says "Follow".
const QString offHelp = QStringLiteral(
    "Follow the current take: splits it into parts and finds where its chords and lyrics fall");
const QString onHelp =
    QStringLiteral("Stop following: hides the synced lyrics and chords (they stay saved)");

class Follow : public SongPageTest {
  protected:
    // A click may have started a job that is still running. It is cancelled and given time to end
    // before the base class takes down what it works on.
    void TearDown() override {
        TakeFollowing::of(*takes).cancelFollow();
        settle();
        SongPageTest::TearDown();
    }
    // A current take whose file is no audio, with or without a chord timeline.
    void addCurrentTake(std::optional<std::vector<ChordSpan>> timeline) {
        Library handle = library();
        Take take(UUID::random(), "take.wav", "Take", Date());
        // No timeline means the take was never followed. An empty one still counts as followed,
        // because only its presence is looked at.
        take.chordTimeline = std::move(timeline);
        writeFile(SongTakes(handle).makeTakesFolder(songFolder) / "take.wav", "audio");
        // The take is replaced by the one recordTake returns, so the current take's ID is that of
        // the recorded entry.
        take = SongTakes(handle).recordTake(take, songFolder);
        changeStored([&](SongMeta& meta) { meta.currentTakeID = take.id; });
    }
    FollowSwitch& followSwitch() {
        FollowSwitch* found = page().header()->followSwitch();
        // gtest's fatal assertions work only in functions that return void. An exception stops the
        // test as well and is reported as a failure.
        if (!found) throw std::runtime_error("no follow switch");
        return *found;
    }
    void click() {
        QTest::mouseClick(&followSwitch(), Qt::LeftButton);
        settleWidgets();
    }
};

TEST_F(Follow, AnUnfollowedTakeShowsOffAndAClickStoresOnAndFollowsIt) {
    addCurrentTake(std::nullopt);
    openPage();
    EXPECT_FALSE(followSwitch().isOn());
    EXPECT_EQ(followSwitch().toolTip(), offHelp);
    EXPECT_EQ(followSwitch().accessibleName(), QStringLiteral("Follow lyrics and chords, off"));
    savePicture(page().header(), "header-follow-off.png");
    // The job is noted as it is announced. The file is no audio, so the job may be over again by
    // the time the click has settled.
    bool followed = false;
    QObject::connect(&TakeFollowing::of(*takes), &TakeFollowing::followJobChanged, [&] {
        const auto& job = TakeFollowing::of(*takes).followJob();
        if (job && job->songID == songID) followed = true;
    });
    click();
    EXPECT_EQ(stored().follow, true);
    EXPECT_TRUE(followed);
    EXPECT_TRUE(followSwitch().isOn());
    EXPECT_EQ(followSwitch().toolTip(), onHelp);
}

TEST_F(Follow, AFollowedTakeShowsOnAndAClickStoresOffKeepingTheTimeline) {
    // Apart from the timeline this is the setup of the test above, so the timeline alone turns the
    // switch on, with no click.
    addCurrentTake(std::vector<ChordSpan>{});
    openPage();
    EXPECT_TRUE(followSwitch().isOn());
    EXPECT_EQ(followSwitch().accessibleName(), QStringLiteral("Follow lyrics and chords, on"));
    click();
    // A stored off outweighs the timeline, which stays in the record so that it need not be worked
    // out again.
    EXPECT_EQ(stored().follow, false);
    EXPECT_FALSE(followSwitch().isOn());
    ASSERT_EQ(stored().takes.size(), 1u);
    EXPECT_TRUE(stored().takes[0].chordTimeline.has_value());
}

TEST_F(Follow, WithoutACurrentTakeOnIsStoredAndTheUserAskedToPickOne) {
    openPage();
    EXPECT_FALSE(followSwitch().isOn());
    click();
    // The wish is stored even with no take to follow. The switch shows on, but a message takes the
    // place of a job.
    EXPECT_EQ(stored().follow, true);
    EXPECT_TRUE(followSwitch().isOn());
    const auto& message = TakeFollowing::of(*takes).followMessage();
    ASSERT_TRUE(message.has_value());
    EXPECT_EQ(message->songID, songID);
    EXPECT_EQ(message->text, QStringLiteral("Pick a current take to follow."));
    EXPECT_FALSE(TakeFollowing::of(*takes).followJob().has_value());
}

}  // namespace
