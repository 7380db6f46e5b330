#pragma once

// A song with a drum part in a real library folder, the parts model over it and the drum
// parts model the application makes, with seeds the test chooses.

#include <QCoreApplication>

#include "app/drums/DrumsModel.h"
#include "app/testing/LoadLibraryNow.h"
#include "app/testing/PartsFixture.h"
#include "core/drums/DrumFile.h"
#include "core/drums/DrumParts.h"

namespace cadrillo::testsupport {

class DrumsTest : public PartsTest {
  protected:
    void SetUp() override {
        PartsTest::SetUp();
        Library library = *model->library();
        beatID = DrumParts(library).createDrumPart(songFolder, false, 7).id;
        loadLibraryNow(*model);
        makeDrums();
    }
    void TearDown() override {
        drums.reset();
        PartsTest::TearDown();
    }

    void makeDrums() {
        drums = std::make_unique<DrumsModel>(*model, *parts);
        drums->seeds = [this] { return ++lastSeed; };
    }

    InstrumentPart beat() const { return part(beatID); }
    fs::path drumFile() const {
        return songFolder / "parts" / (fs::path(beat().file).stem().string() + ".drums");
    }
    std::string drumText() const { return readFile(drumFile()); }
    // The drum file as a reader outside the model sees it.
    DrumMachine stored() const { return DrumFile::parse(drumText()).machine; }
    DrumMachine cached() {
        const auto grid = drums->machine(beat(), song());
        EXPECT_TRUE(grid.has_value());
        return grid ? grid->machine : DrumMachine{};
    }
    void change(const std::string& name, const DrumsModel::Edit& edit) {
        drums->change(beat(), song(), name, edit);
    }
    std::size_t steps() const {
        const auto* history = drums->history(beatID);
        return history ? history->entries().size() : 0;
    }
    // Runs the work queued on the main thread, as the event loop would.
    static void settle() { QCoreApplication::sendPostedEvents(); }

    UUID beatID;
    std::uint32_t lastSeed = 1000;
    std::unique_ptr<DrumsModel> drums;
};

}  // namespace cadrillo::testsupport
