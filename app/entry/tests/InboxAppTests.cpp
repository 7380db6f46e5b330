// The Inbox page and the song header's lyric sheet button in the application as main()
// builds it, heard through a private sound server.

#include <gtest/gtest.h>

#include <QTest>
#include <QToolButton>

#include <cmath>
#include <numbers>

#include "app/entry/AppDelegate.h"
#include "app/entry/CadrillworkApp.h"
#include "app/pages/InboxPreview.h"
#include "app/pages/InboxView.h"
#include "app/song/views/SongHeader.h"
#include "app/testing/LibraryWindowAppFixture.h"
#include "app/testing/Parecord.h"
#include "app/window/PageMenu.h"
#include "core/library/PackageFolders.h"
#include "core/model/LibraryLayout.h"
#include "core/testing/PrivatePulseAudio.h"
#include "platform/audio/tests/WavWriting.h"

namespace cadrillo {
namespace {

using testsupport::PrivatePulseAudio;

// Plays an Inbox recording through the whole application and listens to what reaches a private
// sound server. A recorder on the sink's monitor hears the tone start after a click on play and
// fall silent once a song is selected. The same song page then serves to check the header's lyric
// sheet button. The destructor removes the root view and pumps while the application still exists,
// then frees it.
class InboxInTheApp : public testsupport::LibraryWindowAppTest {
  protected:
    ~InboxInTheApp() override {
        if (app_) {
            delete app_->mainWindow().findChild<LibraryRootView*>();
            pump();
            app_.reset();
        }
    }

    // Declared before the application, so it is destroyed after it and outlives the application's
    // audio streams.
    PrivatePulseAudio server;
    std::unique_ptr<CadrillworkApp> app_;
};

TEST_F(InboxInTheApp, AnIdeaInTheInboxIsHeardAndTheSongHeaderOffersALyricSheet) {
    testsupport::Parecord monitor(std::string(PrivatePulseAudio::firstSink) + ".monitor",
                                  dir / "heard.wav");
    ASSERT_TRUE(server.waitUntilSettled(PrivatePulseAudio::firstSink));
    Library library = makeLibrary(dir / "Lib");
    PackageFolders folders(library);
    folders.createSong("Song", folders.createProject("Band"), std::nullopt);
    // Six seconds of mono at 48 kHz, 288000 samples. At 440 Hz a cycle takes about 109 samples, so
    // sample 27 is near the first peak of 0.5.
    std::vector<float> tone(6 * 48000);
    for (std::size_t i = 0; i < tone.size(); ++i)
        tone[i] = static_cast<float>(
            0.5 * std::sin(2 * std::numbers::pi * 440 * static_cast<double>(i) / 48000));
    // The idea is written before the library is opened, so the first load already finds it.
    fs::create_directories(LibraryLayout::inboxFolder(dir / "Lib"));
    testsupport::writeFloatWAV(LibraryLayout::inboxFolder(dir / "Lib") / "Hum.wav", {tone}, 48000);
    app_ = std::make_unique<CadrillworkApp>(*defaults, services());
    app_->mainWindow().show();
    pump();
    LibraryModels& models = app_->delegate().models();
    await(models.opening.open(dir / "Lib", false));
    pump();

    models.selection.setSelection(SidebarItem::inbox());
    pump();
    auto* inbox = app_->mainWindow().findChild<InboxView*>();
    ASSERT_TRUE(inbox);
    ASSERT_EQ(inbox->items().size(), 1u);
    QTest::mouseClick(inbox->playButton(inbox->items().front()), Qt::LeftButton);
    // Sound arrives in real time, which pump() doesn't wait for; qWaitFor keeps the event loop
    // running for up to 5 s and returns as soon as the tone is heard.
    EXPECT_TRUE(QTest::qWaitFor([&] { return monitor.hearsTheTake(); }, 5000));
    EXPECT_FALSE(models.model.errorMessage());

    const UUID song = models.model.snapshot().projects.front().unsorted.front().id();
    models.selection.setSelection(SidebarItem::song(song));
    pump();
    EXPECT_TRUE(QTest::qWaitFor([&] { return monitor.silent(); }, 5000))
        << "leaving the Inbox stops the preview";
    auto* header = app_->mainWindow().findChild<SongHeader*>();
    ASSERT_TRUE(header);
    QWidget* sheet = header->lyricSheetButton();
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(sheet->isVisible());
    // Both left edges are mapped into the header's coordinates, since a widget's own x() counts
    // from its direct parent and the two may have different ones.
    EXPECT_LT(sheet->mapTo(header, QPoint()).x(), header->pageMenu()->mapTo(header, QPoint()).x());
}

}  // namespace
}  // namespace cadrillo
