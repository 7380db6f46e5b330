// A part's editing settings: selection and cursor in memory, the pencil's note, quantize,
// gate time and expression in its sidecar.

#include "app/testing/PartsFixture.h"

namespace cadrillo {
namespace {

using namespace testsupport;

using Settings = PartsTest;

// Everything but the grid keeps its default, so the result can be compared whole with what the
// sidecar gives back.
QuantizeSettings onQuarters() {
    QuantizeSettings settings;
    settings.grid = QuantizeGrid{QuantizeGrid::Kind::quarter};
    return settings;
}

// Reads the extras through a SongParts of its own instead of the model under test, so a check sees
// what was stored and not what the model remembers. The library is copied because SongParts is
// built here on one that isn't const.
PartExtras sidecar(const Library& given, const InstrumentPart& part, const fs::path& song) {
    Library library = given;
    return SongParts(library).readPartExtras(part, song);
}

TEST_F(Settings, ASelectionReadsOnlyTheIndicesOfNotes) {
    // Until the notes are read nothing shows which indices exist, so the selection reads as empty.
    // It isn't lost, though: after notes() index 1 is back, while 5 lies past the last note and is
    // left out.
    parts->settings().setSelection({1, 5}, keys);
    EXPECT_TRUE(parts->settings().selection(keys).empty()) << "notes never read";
    notes();
    EXPECT_EQ(parts->settings().selection(keys), (std::set<std::int64_t>{1}));
}

TEST_F(Settings, ACursorBelowZeroIsStoredAsZeroAndAnEqualOneNotifiesNothing) {
    int changes = 0;
    QObject::connect(parts.get(), &PartsModel::cursorChanged, [&](const UUID& partID) {
        EXPECT_EQ(partID, keys.id);
        ++changes;
    });
    // The -2 is stored as 0, which counts as a change although a part without a cursor reads as 0
    // too. Setting 0 again then finds an equal value and stays silent.
    parts->settings().setCursor(keys, -2);
    EXPECT_EQ(parts->settings().position(keys, song()), 0);
    EXPECT_EQ(changes, 1);
    parts->settings().setCursor(keys, 0);
    EXPECT_EQ(changes, 1);
}

TEST_F(Settings, TheDefaultNoteComesFromTheSidecarElseMiddleC) {
    const PartNote standard = parts->settings().defaultNote(keys, song());
    EXPECT_EQ(standard, PartNote(60, QuarterNotes(0), QuarterNotes(0.25), 80));

    // Pitch 62 in place of 60 is the only difference from the standard note, and that isn't enough
    // to store a default note.
    PartNote pitchOnly = standard;
    pitchOnly.pitch = 62;
    parts->settings().setDefaultNote(pitchOnly, keys.id, song().id());
    written();
    EXPECT_EQ(sidecar(*model->library(), keys, songFolder).defaultNote, std::nullopt)
        << "a change of pitch alone is none";

    // The default note is a pattern, not a place in the part: the start of 3 and the mute are
    // dropped, while pitch, length and velocity are kept.
    PartNote longer(62, QuarterNotes(3), QuarterNotes(0.5), 100);
    longer.muted = true;
    parts->settings().setDefaultNote(longer, keys.id, song().id());
    const PartNote kept(62, QuarterNotes(0), QuarterNotes(0.5), 100);
    written();
    EXPECT_EQ(sidecar(*model->library(), keys, songFolder).defaultNote, kept);
    // A new model remembers nothing, so the note it gives must come from the sidecar.
    makeParts();
    EXPECT_EQ(parts->settings().defaultNote(keys, song()), kept);
}

TEST_F(Settings, QuantizeWithoutAGridIsQuantizeOff) {
    // The starts of 0.1 and 1.2 lie off the grid, so that quantizing has something to move: 0.1
    // goes to 0. They are saved past the model, which has to reload before it quantizes them.
    Library library = *model->library();
    SongParts(library).savePartNotes({PartNote(60, QuarterNotes(0.1), QuarterNotes(1), 100),
                                      PartNote(64, QuarterNotes(1.2), QuarterNotes(1), 90)},
                                     std::nullopt, keys, songFolder);
    reloadFromOutside();
    parts->settings().quantize(onQuarters(), keys.id, song().id());
    EXPECT_EQ(notes().front().start, QuarterNotes(0));
    written();
    EXPECT_EQ(sidecar(*model->library(), keys, songFolder).quantize, onQuarters());
    EXPECT_EQ(parts->undoHistory().history(keys.id)->undoName(), "Quantize 1/4");

    // Settings without a grid bring back the exact 0.1, so the unquantized start was not
    // overwritten for good. Switching off is an undo step with its own name, and the sidecar then
    // holds no quantize at all.
    parts->settings().quantize(QuantizeSettings{}, keys.id, song().id());
    EXPECT_EQ(parts->undoHistory().history(keys.id)->undoName(), "Quantize Off");
    EXPECT_EQ(notes().front().start, QuarterNotes(0.1));
    written();
    EXPECT_EQ(sidecar(*model->library(), keys, songFolder).quantize, std::nullopt);
    EXPECT_EQ(parts->settings().timing(keys, song()).quantize, std::nullopt);
}

TEST_F(Settings, QuantizeOutlivesTheModelWhileSelectionAndCursorDoNot) {
    parts->settings().quantize(onQuarters(), keys.id, song().id());
    // A selection reads as empty while the notes are unread. The notes are therefore read again
    // after makeParts() too, or the check for an empty selection would prove nothing.
    notes();
    parts->settings().setSelection({0}, keys);
    parts->settings().setCursor(keys, 3);
    makeParts();
    EXPECT_EQ(parts->settings().timing(keys, song()).quantize, onQuarters());
    notes();
    EXPECT_TRUE(parts->settings().selection(keys).empty());
    EXPECT_EQ(parts->settings().position(keys, song()), 0);
}

TEST_F(Settings, ANeutralExpressionIsStoredAsNone) {
    PartExpression louder;
    // The first note has velocity 100, so the offset makes it 110. The neutral expression brings
    // the start notes back and leaves nothing in the sidecar.
    louder.velocityOffset = 10;
    parts->settings().applyExpression(louder, keys.id, song().id());
    EXPECT_EQ(notes().front().velocity, 110);
    EXPECT_EQ(parts->undoHistory().history(keys.id)->undoName(), "Part Velocity & Transpose");
    parts->settings().applyExpression(PartExpression::neutral(), keys.id, song().id());
    EXPECT_EQ(parts->settings().expression(keys, song()), std::nullopt);
    written();
    EXPECT_EQ(sidecar(*model->library(), keys, songFolder).expression, std::nullopt);
    EXPECT_EQ(notes(), startNotes());
}

TEST_F(Settings, GateTimeRewritesTheNotesUnderItsName) {
    GateTime gate;
    gate.kind = GateTime::Kind::fixed;
    // 240 comes out as a length of 0.25, so 960 make a quarter note. Passing std::nullopt takes
    // the gate away and restores the lengths.
    gate.amount = 240;
    parts->settings().applyGateTime(gate, keys.id, song().id());
    EXPECT_EQ(notes().front().length, QuarterNotes(0.25));
    EXPECT_EQ(parts->undoHistory().history(keys.id)->undoName(), "Gate Time");
    written();
    EXPECT_EQ(sidecar(*model->library(), keys, songFolder).gate, gate);
    parts->settings().applyGateTime(std::nullopt, keys.id, song().id());
    EXPECT_EQ(parts->undoHistory().history(keys.id)->undoName(), "Gate Time Off");
    EXPECT_EQ(notes(), startNotes());
}

}  // namespace
}  // namespace cadrillo
