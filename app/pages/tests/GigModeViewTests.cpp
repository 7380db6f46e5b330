// Gig mode over a real library and metronome: where it opens, how it moves (keys,
// chevrons, swipes) and stops at the ends, the metronome it sets, and the lyrics it reads.

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "app/metronome/ClickEngine.h"
#include "app/metronome/MetronomeModel.h"
#include "app/pages/GigModeView.h"
#include "app/testing/ShellFixture.h"
#include "core/library/PackageFolders.h"
#include "core/model/JSONValue.h"
#include "core/render/MetronomeSettings.h"

using namespace cadrillo;
using namespace cadrillo::testsupport;
namespace fs = std::filesystem;

namespace {

// Runs the view with a saved-settings store and a metronome whose engine is offline. Tests drive
// the view by steps, keys and swipes, then compare its labels with the songs on disk and the
// metronome with what was saved.
class GigModeTest : public ShellTest {
  protected:
    // "Rain" (Em, 92 BPM in 3/4), "Fast" (400 BPM), "Wild" (500 BPM, which the record's
    // reader refuses), "Slow" without a tempo, each with lyrics.
    void SetUp() override {
        Library library = makeLibrary(dir / "Lib");
        PackageFolders folders(library);
        const fs::path band = folders.createProject("Band");
        const auto song = [&](const std::string& title, std::optional<int> bpm,
                              std::optional<std::string> key) {
            // Each song is unsorted, and its lyrics hold its own title, so a test can tell whose
            // text is shown.
            const fs::path folder = folders.createSong(title, band, std::nullopt);
            library.updateMeta<SongMeta>(folder, [&](SongMeta& meta) {
                if (bpm) meta.bpm = MeterBPM{*bpm};
                meta.key = key;
                if (title == "Rain") meta.timeSignature = TimeSignature{3, 4};
            });
            writeFile(folder / "lyrics.md", "[Verse]\n" + title + " words\n\nmore\n");
        };
        song("Rain", 92, "Em");
        song("Fast", 400, std::nullopt);
        song("Wild", 500, std::nullopt);
        song("Slow", std::nullopt, std::nullopt);
        makeModel();
        await(models->opening.open(dir / "Lib", false));
        // Built on the same defaults that saved() reads, so what the model stores can be checked
        // apart from its live settings.
        metronome = std::make_unique<MetronomeModel>(*defaults, ClickEngine::offline());
    }
    void TearDown() override { metronome.reset(); }

    // The view works on the fixture's models and metronome, so it must be gone before TearDown. It
    // is settled before it is returned, so that the lyrics of the first song have been read.
    std::unique_ptr<GigModeView> open(std::vector<SetListSong> songs, int start) {
        SetList list("Gig");
        for (auto& song : songs)
            list.entries.emplace_back(std::move(song));
        auto view = std::make_unique<GigModeView>(list, start, *models, *metronome);
        view->resize(900, 640);
        view->show();
        // Its arrow keys answer only in the active window.
        QApplication::setActiveWindow(view.get());
        settle();
        QCoreApplication::processEvents();
        return view;
    }
    // The first field stays empty, so the view can find the song by its title alone.
    static SetListSong titled(const std::string& title, std::string note = {}) {
        return SetListSong{std::nullopt, title, std::move(note)};
    }
    // The metronome settings as saved.
    MetronomeSettings saved() {
        // With nothing saved yet the text is "{}", which is read as settings without any stored
        // values.
        return MetronomeSettings::fromJSON(
            JSONValue::parse(defaults->data(MetronomeModel::settingsKey).value_or("{}")));
    }
    // Only a press and a release, with no move between: the distance between the two decides. A
    // negative dx is a swipe to the left, which goes forward.
    void swipe(GigModeView& view, int dx) {
        QWidget* on = view.lyricsLabel();
        const QPoint from(300, 100);
        QTest::mousePress(on, Qt::LeftButton, {}, from);
        QTest::mouseRelease(on, Qt::LeftButton, {}, from + QPoint(dx, 0));
        settle();
        QCoreApplication::processEvents();
    }

    std::unique_ptr<MetronomeModel> metronome;
};

TEST_F(GigModeTest, TheStartIsKeptInsideTheList) {
    struct Case {
        int start;
        int index;
    };
    // In a list of three, 9 is brought back to the last index 2, and -1 up to 0. The counter
    // counts from one, so index 2 reads "3 / 3".
    for (const Case c : {Case{9, 2}, Case{-1, 0}, Case{1, 1}}) {
        auto view = open({titled("Rain"), titled("Fast"), titled("Slow")}, c.start);
        EXPECT_EQ(view->index(), c.index) << c.start;
        EXPECT_EQ(view->counterLabel()->text(), QString("%1 / 3").arg(c.index + 1));
    }
    // With no songs the view still opens, with nothing to show or step to, and can be closed.
    auto empty = open({}, 0);
    EXPECT_FALSE(empty->songBlock()->isVisible());
    EXPECT_FALSE(empty->previousButton()->isEnabled());
    EXPECT_FALSE(empty->nextButton()->isEnabled());
    QTest::mouseClick(empty->doneButton(), Qt::LeftButton);
    EXPECT_FALSE(empty->isVisible());
}

TEST_F(GigModeTest, KeysChevronsAndSwipesStopAtTheEnds) {
    auto view = open({titled("Rain"), titled("Fast")}, 0);
    EXPECT_FALSE(view->previousButton()->isEnabled());
    // The chevron with no song behind it is drawn dimmed, plainly less bright than the other.
    const auto brightest = [](QWidget* button) {
        const QImage image = button->grab().toImage();
        int most = 0;
        // Grey is weighted by opacity, so a button dimmed by transparency counts as darker too.
        // The dimmed one must be less than half as bright as the other.
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                most = std::max(most, qGray(image.pixel(x, y)) * qAlpha(image.pixel(x, y)) / 255);
        return most;
    };
    EXPECT_LT(brightest(view->previousButton()) * 2, brightest(view->nextButton()));
    QTest::keyClick(view.get(), Qt::Key_Left);
    swipe(*view, 120);
    EXPECT_EQ(view->index(), 0) << "nothing before the first song";
    // The limit is tried in both directions; at 60 the index stays, and 61 is the first distance
    // that moves it.
    swipe(*view, -60);
    swipe(*view, 60);
    EXPECT_EQ(view->index(), 0) << "a drag of exactly 60 is no swipe";
    swipe(*view, -61);
    EXPECT_EQ(view->index(), 1) << "a swipe to the left goes forward";
    EXPECT_FALSE(view->nextButton()->isEnabled());
    QTest::keyClick(view.get(), Qt::Key_Right);
    swipe(*view, -120);
    EXPECT_EQ(view->index(), 1) << "nothing after the last song";
    QTest::keyClick(view.get(), Qt::Key_Left);
    EXPECT_EQ(view->index(), 0);
    QTest::mouseClick(view->nextButton(), Qt::LeftButton);
    EXPECT_EQ(view->index(), 1);
}

TEST_F(GigModeTest, TheSongsTempoGoesToTheMetronomeAndASongWithoutOneKeepsTheLast) {
    auto view = open({titled("Rain"), titled("Fast"), titled("Wild"), titled("Slow")}, 0);
    // Opening the view already sets the tempo of its first song; no step is needed.
    EXPECT_EQ(metronome->settings().bpm, MeterBPM{92});
    EXPECT_EQ(saved().timeSignature, (TimeSignature{3, 4}));
    EXPECT_EQ(view->detailLabel()->text(), "Em \u00B7 92 BPM");
    EXPECT_TRUE(view->detailLabel()->isVisible());
    view->step(+1);
    EXPECT_EQ(saved().bpm, MeterBPM{400});
    // "Fast" has no time signature of its own and goes back to 4/4, so the 3/4 of "Rain" does not
    // carry over as a tempo would.
    EXPECT_EQ(saved().timeSignature, TimeSignature::fourFour);
    // "Wild" comes first, then "Slow". The refused 500 counts as no tempo, so both leave 400 in
    // place, and with no key either there is no detail to show.
    for (int song = 2; song < 4; ++song) {
        view->step(+1);
        EXPECT_EQ(saved().bpm, MeterBPM{400}) << "the last tempo stays";
        EXPECT_FALSE(view->detailLabel()->isVisible());
    }
}

TEST_F(GigModeTest, EntriesFindTheirSongByTitleInAnyCaseOrSaySoAndEachPositionIsReadOnce) {
    auto view = open({titled("rAIN", "capo 2"), titled("Unknown"), titled("Rain")}, 0);
    // The title is shown as the library spells it, not as the set list does.
    EXPECT_EQ(view->titleLabel()->text(), "Rain");
    EXPECT_EQ(view->noteLabel()->text(), "capo 2");
    EXPECT_EQ(view->nextLabel()->text(), "Next: Unknown");
    EXPECT_EQ(view->lyricsLabel()->text(), "[Verse]\nRain words\n\nmore\n");
    // Layout work that is still waiting is done now, so that the picture shows the final
    // arrangement.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    const auto pictures = fs::path(CADRILLO_BINARY_DIR) / "pictures";
    fs::create_directories(pictures);
    grabbed(*view).save(QString::fromStdString((pictures / "gig-mode.png").string()));

    view->step(+1);
    settle();
    EXPECT_EQ(view->titleLabel()->text(), "Unknown");
    EXPECT_EQ(view->lyricsLabel()->text(), "This song isn't in your library.");
    EXPECT_FALSE(view->detailLabel()->isVisible());
    view->step(+1);
    settle();
    EXPECT_FALSE(view->nextLabel()->isVisible());
    EXPECT_EQ(view->lyricsLabel()->text(), "[Verse]\nRain words\n\nmore\n");
    // Positions 0 and 2 each started a read. "Unknown" started none, since it has no song to read
    // from.
    EXPECT_EQ(view->readsStarted(), 2) << "the song listed twice is read at each position";
    // Back to the defaults, so that the 92 below can only come from arriving at "Rain" again.
    metronome->setSettings(MetronomeSettings{});
    view->step(-1);
    // Two steps, past "Unknown" and back to position 0, whose lyrics are shown without another
    // read.
    view->step(-1);
    EXPECT_EQ(view->readsStarted(), 2) << "and only once there";
    EXPECT_EQ(metronome->settings().bpm, MeterBPM{92}) << "set again on every arrival";
}

}  // namespace
