// Following a take in the application as main() builds it: the follow splits a whole
// take first through the application's split model.

#include <gtest/gtest.h>

#include "app/analysis/StemSplitModel.h"
#include "app/entry/AppDelegate.h"
#include "app/entry/CadrillworkApp.h"
#include "app/follow/TakeFollowing.h"
#include "app/takes/TakesModel.h"
#include "app/testing/LibraryWindowAppFixture.h"
#include "core/library/PackageFolders.h"
#include "core/library/SongTakes.h"

namespace cadrillo {
namespace {

// Runs the whole application on a temporary library holding one song with one unreadable take, and
// follows that take through the application's own models. The test replaces only the chord
// recogniser, so the attempted split, the fallback to the whole take and the stored chord timeline
// come from the application. Time moves only when the test advances the clock. The destructor
// deletes the root view and pumps before it frees the application, so whatever the view sends as
// it goes still finds a receiver.
class FollowInTheApp : public testsupport::LibraryWindowAppTest {
  protected:
    ~FollowInTheApp() override {
        if (app_) {
            delete app_->mainWindow().findChild<LibraryRootView*>();
            pump();
            app_.reset();
        }
    }

    std::unique_ptr<CadrillworkApp> app_;
};

TEST_F(FollowInTheApp, AWholeTakeThatCannotBeSplitIsFollowedWholeWithANotice) {
    Library library = makeLibrary(dir / "Lib");
    PackageFolders folders(library);
    const fs::path songFolder =
        folders.createSong("Song", folders.createProject("Band"), std::nullopt);
    // Zero bytes hold no audio header, so reading the file for the split fails while the file
    // itself exists.
    testsupport::writeFile(SongTakes(library).makeTakesFolder(songFolder) / "empty.wav", "");
    const Take take = SongTakes(library).recordTake(
        Take(UUID::random(), "empty.wav", "Take 1", Date()), songFolder);
    app_ = std::make_unique<CadrillworkApp>(*defaults, services());
    app_->mainWindow().show();
    pump();
    await(app_->delegate().models().opening.open(dir / "Lib", false));
    pump();

    TakeFollowing& following = TakeFollowing::of(app_->delegate().takes());
    std::vector<std::filesystem::path> heardChordsIn;
    // Notes which file the chords are sought in and answers one C chord from 0 to 1 s, so no real
    // recognition runs on the empty file.
    following.steps.recognise = [&](const std::filesystem::path& chords, auto&&...) {
        heardChordsIn.push_back(chords);
        return std::vector<ChordSpan>{{Seconds(0), Seconds(1), "C", {}, false}};
    };
    const AppModel& model = app_->delegate().model();
    following.follow(take, *model.snapshot().song(model.snapshot().allSongs().front()->id()), true);
    ASSERT_TRUE(following.followJob());
    EXPECT_EQ(following.followJob()->stage, "Splitting before following");
    // pump() runs posted work but moves no time, so each round also advances the clock to its next
    // waiter. The limit of 200 rounds turns a follow that never ends into a failed assertion.
    for (int step = 0; step < 200 && (following.isFollowBusy() || following.hasFollowTask());
         ++step) {
        pump();
        clock->advanceToNext();
    }
    ASSERT_FALSE(following.isFollowBusy());
    ASSERT_TRUE(following.followMessage());
    const std::string message = following.followMessage()->text.toStdString();
    EXPECT_TRUE(message.starts_with("“empty.wav” couldn't be read.")) << message;
    EXPECT_TRUE(message.ends_with(" Followed the whole take instead.")) << message;
    EXPECT_FALSE(app_->delegate().stems().errorMessage()) << "no second alert for the split";
    ASSERT_EQ(heardChordsIn.size(), 1u);
    EXPECT_EQ(heardChordsIn[0].filename(), "empty.wav");
    // Looked up afresh, because the song handed to follow() was read before the timeline was
    // stored.
    const SongNode& song = *model.snapshot().song(model.snapshot().allSongs().front()->id());
    EXPECT_TRUE(song.takes().front().chordTimeline);
}

}  // namespace
}  // namespace cadrillo
