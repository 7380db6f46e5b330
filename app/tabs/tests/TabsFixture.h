#pragma once

// A song with a guitar tab in a real library folder, the parts model over it and the tabs
// model the application makes; the tab file and "song.json" are read back as another
// reader would.

#include <QCoreApplication>

#include <chrono>

#include "app/tabs/TabPlayback.h"
#include "app/tabs/TabsModel.h"
#include "app/testing/LoadLibraryNow.h"
#include "app/testing/PartsFixture.h"
#include "core/library/RecentlyDeleted.h"
#include "core/tabs/TabFile.h"
#include "core/tabs/TabParts.h"

namespace cadrillo::testsupport {

class TabsTest : public PartsTest {
  protected:
    void SetUp() override {
        PartsTest::SetUp();
        Library library = *model->library();
        tabID = TabParts(library).createTabPart(false, songFolder).id;
        loadLibraryNow(*model);
        tabs = std::make_unique<TabsModel>(*model, *parts);
        soundsIn({TabPart().sound()});
    }
    void TearDown() override {
        tabs.reset();
        PartsTest::TearDown();
    }

    TabPartRef ref() const {
        for (const TabPartRef& r : song().meta.tabs)
            if (r.id == tabID) return r;
        ADD_FAILURE() << "no tab record";
        return {};
    }
    fs::path tabFile() const { return songFolder / "tabs" / ref().file; }
    // The tab as a reader outside the model finds it.
    TabPart stored() const { return TabFile::read(readFile(tabFile())); }
    SongMeta storedMeta() const { return model->library()->readSongMeta(songFolder).meta; }
    TabState state() {
        const auto s = tabs->state(ref(), song());
        EXPECT_TRUE(s.has_value());
        return s.value_or(TabState{});
    }
    // Runs the command at the clock's time, then lets the background reload land.
    void run(const TabCommand& command) {
        tabs->run(command, ref(), song(), tabs->now());
        settle();
    }
    void run(TabCommand::Kind kind) { run(TabCommand::of(kind)); }
    void wait(double seconds) {
        clock->advance(
            std::chrono::duration_cast<AppClock::Duration>(std::chrono::duration<double>(seconds)));
    }
    std::optional<int> storedFret(int measure, int beat, int string) const {
        const TabPart part = stored();
        const TabNote* note = part.measures.at(static_cast<std::size_t>(measure))
                                  .beats.at(static_cast<std::size_t>(beat))
                                  .note(string);
        return note ? std::optional(note->fret) : std::nullopt;
    }
    // Another program writes the tab file.
    void writeOutside(const TabPart& part) { writeFile(tabFile(), TabFile::write(part)); }
    // A Refresh: the library read again and the loaded tabs forgotten.
    void refresh() {
        loadLibraryNow(*model);
        tabs->forgetStates();
        settle();
    }

    UUID tabID;
    std::unique_ptr<TabsModel> tabs;
};

}  // namespace cadrillo::testsupport
