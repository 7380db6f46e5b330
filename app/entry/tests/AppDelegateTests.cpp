// The delegate over a real library folder on fake time: which models the two windows
// make and in what order, the weak links between them, and quitting.

#include <QPointer>
#include <QTest>

#include <chrono>
#include <fstream>

#include "app/analysis/StemSplitModel.h"
#include "app/drums/DrumsModel.h"
#include "app/entry/AppDelegate.h"
#include "app/entry/CadrillworkApp.h"
#include "app/metronome/MetronomeModel.h"
#include "app/parts/PartsModel.h"
#include "app/player/NowPlayingModel.h"
#include "app/shell/MainWindow.h"
#include "app/shell/SettingsView.h"
#include "app/tabs/TabsModel.h"
#include "app/takes/TakesModel.h"
#include "app/testing/ShellFixture.h"
#include "app/tuner/TunerModel.h"
#include "core/library/SongNode.h"
#include "core/model/UUID.h"

using namespace cadrillo;

namespace {

// Builds the application without a main window, so each test decides what is read first and
// thereby which models get made. The tests then look at the delegate's children, the links between
// the models and the effects on disk.
class Delegate : public testsupport::ShellTest {
  protected:
    CadrillworkApp& app() {
        if (!app_) app_ = std::make_unique<CadrillworkApp>(*defaults, services());
        return *app_;
    }
    // The delegate's models in the order they were made.
    std::vector<std::string> madeModels() {
        // The models are QObject children of the delegate, and Qt keeps children in the order they
        // were added. The names include the namespace, and another kind of child object would show
        // up in the list as well.
        std::vector<std::string> names;
        for (QObject* child : app().delegate().children())
            names.emplace_back(child->metaObject()->className());
        return names;
    }
    // The application refers to the settings in the base class, so it goes first.
    ~Delegate() override { app_.reset(); }

    std::unique_ptr<CadrillworkApp> app_;
};

// The two models present after the Settings window are the delegate's own; the main window has to
// add the other seven behind them, without making those two again.
TEST_F(Delegate, SettingsWindowMakesNoModelAndTheMainWindowMakesAllNineInOrder) {
    app().settingsWindow().show();
    EXPECT_EQ(madeModels(),
              (std::vector<std::string>{"cadrillo::AppModel", "cadrillo::MetronomeModel"}));

    MainWindow& window = app().mainWindow();
    const std::vector<std::string> all{
        "cadrillo::AppModel",   "cadrillo::MetronomeModel", "cadrillo::NowPlayingModel",
        "cadrillo::TakesModel", "cadrillo::StemSplitModel", "cadrillo::PartsModel",
        "cadrillo::TabsModel",  "cadrillo::DrumsModel",     "cadrillo::TunerModel"};
    EXPECT_EQ(madeModels(), all);

    // Every view gets the same nine.
    AppDelegate& delegate = app().delegate();
    // Addresses are compared, since an equal but separate model would leave a view following the
    // wrong state. The list is then read again to show that none of these accessors made a further
    // model.
    const ViewEnvironment& environment = window.environment();
    EXPECT_EQ(environment.model, &delegate.model());
    EXPECT_EQ(environment.takes, &delegate.takes());
    EXPECT_EQ(environment.tuner, &delegate.tuner());
    EXPECT_EQ(madeModels(), all);

    // The links as soon as both ends exist.
    EXPECT_EQ(delegate.takes().stems, &delegate.stems());
    EXPECT_EQ(delegate.stems().takes, &delegate.takes());
    EXPECT_EQ(delegate.takes().parts, &delegate.parts());
    EXPECT_EQ(delegate.parts().takes, &delegate.takes());
}

// Reading one model may pull in others, and the lists give the resulting order. Takes bring the
// player before themselves and the stems after; parts are made first and then bring in the same
// three; stems bring in nothing.
TEST_F(Delegate, EachModelIsMadeOnceWhateverIsReadFirst) {
    struct Case {
        const char* name;
        std::function<void(AppDelegate&)> firstRead;
        std::vector<std::string> made;
    };
    const std::vector<Case> cases{
        {"takes (the commands)",
         [](AppDelegate& d) { d.takes(); },
         {"NowPlayingModel", "TakesModel", "StemSplitModel"}},
        {"tuner",
         [](AppDelegate& d) { d.tuner(); },
         {"NowPlayingModel", "TakesModel", "StemSplitModel", "TunerModel"}},
        {"parts",
         [](AppDelegate& d) { d.parts(); },
         {"PartsModel", "NowPlayingModel", "TakesModel", "StemSplitModel"}},
        {"drums",
         [](AppDelegate& d) { d.drums(); },
         {"PartsModel", "NowPlayingModel", "TakesModel", "StemSplitModel", "DrumsModel"}},
        {"stems", [](AppDelegate& d) { d.stems(); }, {"StemSplitModel"}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // Each case needs a new application, because models once made stay with their delegate.
        app_.reset();
        test.firstRead(app().delegate());
        // The second read must find the model already there; a duplicate would lengthen the list
        // checked below.
        test.firstRead(app().delegate());
        std::vector<std::string> expected{"cadrillo::AppModel", "cadrillo::MetronomeModel"};
        for (const std::string& name : test.made)
            expected.push_back("cadrillo::" + name);
        EXPECT_EQ(madeModels(), expected);
        // The rest come once each, and the links hold whichever end came first.
        app().delegate().environment();
        EXPECT_EQ(madeModels().size(), 9u);
        AppDelegate& d = app().delegate();
        EXPECT_EQ(d.takes().stems, &d.stems());
        EXPECT_EQ(d.stems().takes, &d.takes());
        EXPECT_EQ(d.takes().parts, &d.parts());
        EXPECT_EQ(d.parts().takes, &d.takes());
    }
}

TEST_F(Delegate, TheSongPlayerIsTheLibrarysCompanionThatTheTakesAndTheViewsShare) {
    AppDelegate& delegate = app().delegate();
    NowPlayingModel& player = delegate.nowPlaying();
    EXPECT_EQ(&player.models(), &delegate.models());
    EXPECT_EQ(&delegate.takes().nowPlaying(), &player);
    EXPECT_EQ(delegate.environment().nowPlaying, &player);
    // Playing an empty list is refused with a message and must leave no queue behind.
    player.queueControls().playAll({}, 0, false);
    EXPECT_EQ(player.errorMessage(), NowPlayingModel::nothingToPlayMessage);
    EXPECT_FALSE(player.queue());
    EXPECT_FALSE(player.isPlaying());
}

TEST_F(Delegate, BarOneMovedReachesThePartsModelWithoutKeepingItAlive) {
    AppDelegate& delegate = app().delegate();
    PartsModel& parts = delegate.parts();
    std::vector<std::int64_t> shifts;
    QObject::connect(&parts, &PartsModel::partsOfTakeMoved,
                     [&](UUID, UUID, std::int64_t shift) { shifts.push_back(shift); });
    Take take;
    SongNode song;
    // Calling an empty callback would throw, so the test first makes sure that making the parts
    // model has set it.
    ASSERT_TRUE(delegate.takes().beats().onBarOneMoved);
    delegate.takes().beats().onBarOneMoved(take, song, 3);
    EXPECT_EQ(shifts, std::vector<std::int64_t>{3});

    // A parts model that went away is not called and not kept.
    auto* other = new PartsModel(delegate.model(), delegate.models().records, delegate.metronome());
    QPointer<PartsModel> watched(other);
    // Linking points the takes at this model in place of the delegate's own.
    AppDelegate::linkParts(delegate.takes(), *other);
    delete other;
    EXPECT_TRUE(watched.isNull());
    EXPECT_TRUE(delegate.takes().parts.isNull());
    // The call must be harmless now that its target is gone. The list still holds only the 3,
    // which also shows that the shift of 2 did not go to the parts model linked earlier.
    delegate.takes().beats().onBarOneMoved(take, song, 2);
    EXPECT_EQ(shifts, std::vector<std::int64_t>{3});
}

TEST_F(Delegate, QuittingWritesPendingSavesAtOnceAndRepliesAfterTheDelay) {
    Library library = makeLibrary(dir / "Lib");
    AppDelegate& delegate = app().delegate();
    const auto flushes = delegate.models().texts.flushRequest();
    // Stands for text typed but not yet written; the save runs only when something flushes it.
    delegate.models().texts.registerPendingSave(UUID::random(), [&library] {
        library.writeText("typed before quitting", "Draft.txt", library.root());
    });
    int replies = 0;
    // Set before quitting is asked for, so that a reply given too early would be counted.
    delegate.replyToApplicationShouldTerminate = [&] { ++replies; };

    EXPECT_EQ(delegate.applicationShouldTerminate(), AppDelegate::TerminateReply::later);
    // The fake clock has not moved yet, so the draft must have been written during the call itself
    // and not by a timer.
    EXPECT_EQ(readFile(dir / "Lib" / "Draft.txt"), "typed before quitting");
    EXPECT_EQ(delegate.models().texts.flushRequest(), flushes + 1);
    EXPECT_EQ(replies, 0);
    // The delay is 200 milliseconds: after 199 there is no reply, and one more brings exactly one.
    clock->advance(std::chrono::milliseconds(199));
    EXPECT_EQ(replies, 0);
    clock->advance(std::chrono::milliseconds(1));
    EXPECT_EQ(replies, 1);
}

TEST_F(Delegate, MainWindowIsTitledAndNoSmallerThanItsMinimum) {
    MainWindow& window = app().mainWindow();
    EXPECT_EQ(&app().mainWindow(), &window);
    EXPECT_EQ(window.windowTitle(), "Cadrillo");
    EXPECT_EQ(window.objectName(), "main");
    window.show();
    // Qt keeps a resize within the minimum size, so 400 by 300 ends as 900 by 560.
    window.resize(400, 300);
    EXPECT_EQ(window.width(), MainWindow::minimumWindowWidth);
    EXPECT_EQ(window.height(), MainWindow::minimumWindowHeight);
    EXPECT_EQ(window.minimumSize(), QSize(900, 560));
}

}  // namespace

// What killed runs left in the work folder (five part bounces, an import's copy, a picture
// of the player, a cropped cover and a lyrics model) goes at start, once no other Cadrillo runs; a
// start while another one runs, as a window on another library, leaves it all.
TEST_F(Delegate, AStartSweepsTheWorkFolderOfWhatKilledRunsLeftOnlyWhenItRunsAlone) {
    // Waits up to 20 seconds for the sweep to report its end, which it does even when it has left
    // everything in place. It has to be called right after the delegate is made, as a signal sent
    // before the connection would be missed.
    const auto started = [](AppDelegate& delegate) {
        int swept = 0;
        QObject::connect(&delegate, &AppDelegate::workFolderSwept, [&] { ++swept; });
        return QTest::qWaitFor([&] { return swept == 1; }, 20000);
    };
    // A second delegate in this process plays the other running Cadrillo. Its own sweep must be
    // over before the files below are written, or it could take them.
    auto running = std::make_unique<AppDelegate>(services());
    ASSERT_TRUE(started(*running));

    const fs::path work = services().workFolder;
    std::vector<fs::path> left;
    // The positions in this list are used below: 0 to 4 are the bounces, 5 the import's folder, 6
    // the player's picture, 7 the cover and 8 the lyrics model. An entry added in between shifts
    // them.
    for (int bounce = 0; bounce < 5; ++bounce)
        left.push_back(work / ("bounce-" + UUID::random().text() + ".m4a"));
    left.push_back(work / ("midi-import-" + UUID::random().text()));
    left.push_back(work / "Now Playing Art" / (std::string(40, 'b') + ".png"));
    // A square cut for cover art, and the language model of a song's lyrics.
    left.push_back(work / ("art-" + UUID::random().text() + ".jpg"));
    left.push_back(work / ("lyrics-" + UUID::random().text() + ".arpa"));
    const fs::path kept = work / "notes.txt";
    // Plain files in the work folder itself; entries 5 and 6 are left out because they first need
    // a folder.
    for (const fs::path& file :
         {left[0], left[1], left[2], left[3], left[4], left[7], left[8], kept})
        std::ofstream(file) << "render";
    fs::create_directories(left[5]);
    std::ofstream(left[5] / "Song.mid") << "MThd";
    fs::create_directories(left[6].parent_path());
    std::ofstream(left[6]) << "png";
    // Makes the leftovers an hour old, as from an earlier run. This comes after all the writing,
    // since writing a file, or adding one to a folder, renews its time.
    for (const fs::path& file : left)
        fs::last_write_time(file, fs::file_time_type::clock::now() - std::chrono::hours(1));

    // This start has the other delegate still alive, so its sweep must end without removing a
    // thing.
    ASSERT_TRUE(started(app().delegate()));
    for (const fs::path& file : left)
        EXPECT_TRUE(fs::exists(file)) << "another Cadrillo runs: " << file;

    // Both have to go, since either one left alive would count as another running Cadrillo for the
    // start that follows.
    app_.reset();
    running.reset();
    ASSERT_TRUE(started(app().delegate()));
    for (const fs::path& file : left)
        EXPECT_FALSE(fs::exists(file)) << file;
    EXPECT_TRUE(fs::exists(kept)) << "not Cadrillo's";
}
