#pragma once

// The parts fixture with a second, empty part "Lead" of four bars on a treble staff in a
// song in C, whose score the tests write on.

#include "app/parts/PartRecords.h"
#include "app/parts/PartScoreEditing.h"
#include "app/testing/PartsFixture.h"

namespace cadrillo::testsupport {

class ScoreTest : public PartsTest {
  protected:
    void SetUp() override {
        PartsTest::SetUp();
        ASSERT_TRUE(models->records.changeSong(songID, [](SongMeta& meta) { meta.key = "C"; }));
        // An organ holds its note until released, so the release shows in the sound.
        lead = addPart("Lead", InstrumentPreset::organ, {});
        ScoreSettings settings = parts->scores().scoreSettings(lead, song());
        settings.clef = ScoreClef::treble;
        parts->scores().updateScoreSettings(settings, lead.id, song().id());
        parts->records().setBars(lead.id, song().id(), 4);
        lead = part("Lead");
    }
    PartScoreEditing& editing() { return parts->scoreEditing(); }
    void run(const ScoreCommand& command) {
        editing().runScoreCommand(command, part("Lead"), song());
    }
    void clickStaff(ScoreTicks tick, std::int64_t position = 0) {
        run(ScoreCommand::click(ScoreTarget{ScoreTarget::Staff{0, tick, position}}));
    }
    void select(std::set<std::int64_t> indices) {
        parts->settings().setSelection(indices, part("Lead"));
    }
    std::optional<std::string> undoName() {
        const auto* history = parts->undoHistory().history(lead.id);
        return history ? history->undoName() : std::nullopt;
    }
    std::vector<PartNote> leadNotes() { return notes("Lead"); }
    void writeLead(const std::vector<PartNote>& written) {
        parts->applyEdit(written, {}, "Set Up", part("Lead").id, song().id());
    }

    InstrumentPart lead;
};

}  // namespace cadrillo::testsupport
