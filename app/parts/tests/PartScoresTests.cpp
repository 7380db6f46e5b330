// Score settings of parts: read once through the library, saved only over the file as it
// was read, and what every score consumer derives from them.

#include "app/testing/LoadLibraryNow.h"
#include "app/testing/PartsFixture.h"
#include "core/library/LibraryError.h"
#include "core/library/ScoreFile.h"
#include "core/score/ScoreReader.h"
#include "core/score/ScoreSettingsFile.h"

namespace cadrillo {
namespace {

using namespace testsupport;

using ScoreSettingsOfParts = PartsTest;

// Only the detail is set, so two results with the same detail compare equal. The tests below rely
// on that when they save the same settings twice.
ScoreSettings withDetail(ScoreDetail detail) {
    ScoreSettings settings;
    settings.detail = detail;
    return settings;
}

TEST_F(ScoreSettingsOfParts, AnUnreadableFileIsReadOnceUntilTheCachesClear) {
    const fs::path file = *ScoreFile::url(keys, songFolder);
    // The bytes FF and FE never occur in UTF-8, so whatever follows them, the file can't be read
    // as text.
    writeFile(file, "detail: \xFF\xFE not text\n");
    EXPECT_EQ(parts->scores().scoreSettings(keys, song()), ScoreSettings{});
    // The file is good now, but it was written past the library, which still answers with the
    // defaults. The failed read is therefore remembered like a successful one, and it takes
    // clearCaches() to have the sixteenths read.
    writeFile(file, ScoreFile::text(withDetail(ScoreDetail::sixteenths)));
    EXPECT_EQ(parts->scores().scoreSettings(keys, song()), ScoreSettings{}) << "not read again";
    parts->clearCaches();
    EXPECT_EQ(parts->scores().scoreSettings(keys, song()).detail, ScoreDetail::sixteenths);
}

TEST_F(ScoreSettingsOfParts, EqualSettingsWriteNothingAndReloadNothing) {
    // The first save makes the file whose stamp is compared. The stamp is taken after written(),
    // so that it belongs to the file with the eighths in it.
    parts->scores().updateScoreSettings(withDetail(ScoreDetail::eighths), keys.id, song().id());
    written();
    const fs::path file = *ScoreFile::url(keys, songFolder);
    const auto before = stampOf(file);
    int loads = 0;
    // Connected only after the first save, so the count holds nothing but loads caused by the
    // second, equal one.
    QObject::connect(model, &AppModel::loaded, [&] { ++loads; });
    parts->scores().updateScoreSettings(withDetail(ScoreDetail::eighths), keys.id, song().id());
    written();
    EXPECT_EQ(stampOf(file), before);
    EXPECT_EQ(loads, 0);
}

TEST_F(ScoreSettingsOfParts, AFileChangedElsewhereSinceItWasReadIsKept) {
    // This read matters: it gives the library a state of the file to compare with. The file is
    // written after it, so the save below meets a file other than the one that was read.
    EXPECT_EQ(parts->scores().scoreSettings(keys, song()), ScoreSettings{});
    const fs::path file = *ScoreFile::url(keys, songFolder);
    const std::string theirs = ScoreFile::text(withDetail(ScoreDetail::triplets));
    writeFile(file, theirs);
    parts->scores().updateScoreSettings(withDetail(ScoreDetail::eighths), keys.id, song().id());
    written();
    // The eighths are dropped, not merged: the file keeps its triplets, the message names the file
    // without its folder, and the next read gives the triplets instead of what was asked for.
    EXPECT_EQ(readFile(file), theirs);
    ASSERT_TRUE(model->errorMessage());
    EXPECT_EQ(model->errorMessage()->toStdString(),
              LibraryError::outOfDate(file.filename().string()).what());
    EXPECT_EQ(parts->scores().scoreSettings(keys, song()).detail, ScoreDetail::triplets)
        << "the score shows the file's settings";
}

TEST_F(ScoreSettingsOfParts, TransposingInstrumentsWithAndWithoutConcertPitch) {
    Library library = *model->library();
    // In C the song adds no sharps or flats of its own, so the fifths in the table come from the
    // instrument alone. The change goes through a copy of the library, and the model sees it only
    // after the load.
    library.updateMeta<SongMeta>(songFolder, [](SongMeta& meta) { meta.key = "C"; });
    loadLibraryNow(*model);
    struct Case {
        const char* instrument;
        bool concert;
        int fifths, transposition;
        bool concertShown;
    };
    // A B flat trumpet is written 2 semitones above its sound, so C becomes D with 2 sharps. The
    // tenor saxophone adds an octave: 12 + 2 = 14. Concert pitch takes away the 2 and leaves the
    // octave, hence 12. The piccolo is off by an octave only, so there is nothing to take away and
    // concert pitch isn't shown, although the setting is on.
    const Case cases[] = {
        {"trumpetBb", false, 2, 2, false},   {"trumpetBb", true, 0, 0, true},
        {"tenorSaxBb", false, 2, 14, false}, {"tenorSaxBb", true, 0, 12, true},
        {"piccolo", true, 0, -12, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.instrument) + (c.concert ? " at concert pitch" : ""));
        // Concert pitch is a setting in the defaults, stored as text, and not one of the part's
        // score settings. It has to be set before the values below are asked for.
        defaults->setData(PartScores::concertPitchKey, c.concert ? "true" : "false");
        ScoreSettings settings;
        settings.instrument = c.instrument;
        // The two lists differ on purpose. The score carries just one list, under `spellings`, and
        // the last check tells from the pitch, 62 or 60, which of them was taken.
        settings.spellings = {ScoreSpelling{ScoreTicks(0), 62, 1, 0}};
        settings.concertSpellings = {ScoreSpelling{ScoreTicks(0), 60, 0, 0}};
        parts->scores().updateScoreSettings(settings, keys.id, song().id());
        EXPECT_EQ(parts->scores().scoreKey(keys, song()).fifths, c.fifths);
        EXPECT_EQ(parts->scores().scoreTransposition(keys, song()), c.transposition);
        EXPECT_EQ(parts->scores().isConcertPitchShown(keys, song()), c.concertShown);
        EXPECT_EQ(parts->scores().musicXMLScore(keys, song()).spellings,
                  c.concertShown ? settings.concertSpellings : settings.spellings);
    }
}

TEST_F(ScoreSettingsOfParts, AStringsPartTakesItsClefFromItsMedianPitch) {
    // The border lies between a median of 59 and one of 60. Both triples have a mean of about 57,
    // so a clef chosen by the mean would be the same for both. A part without notes has no median
    // and gets the treble clef.
    const struct {
        std::vector<std::uint8_t> pitches;
        ScoreClef clef;
    } cases[] = {{{40, 59, 72}, ScoreClef::bass},
                 {{40, 60, 72}, ScoreClef::treble},
                 {{}, ScoreClef::treble}};
    int made = 0;
    for (const auto& c : cases) {
        std::vector<PartNote> notes;
        for (const std::uint8_t pitch : c.pitches)
            notes.emplace_back(pitch, QuarterNotes(static_cast<double>(notes.size())),
                               QuarterNotes(1), 90);
        const std::string title = "Strings " + std::to_string(++made);
        const InstrumentPart strings = addPart(title, InstrumentPreset::strings, notes);
        EXPECT_EQ(parts->scores().scoreClef(ScoreSettings{}, strings, song()), c.clef) << title;
    }
}

TEST_F(ScoreSettingsOfParts, MarksKeepTheirNotesAcrossADetailChange) {
    // A note a sixteenth late: on an eighth when read in eighths.
    const std::vector<PartNote> notes = {PartNote(60, QuarterNotes(0.25), QuarterNotes(0.75), 90),
                                         PartNote(62, QuarterNotes(1), QuarterNotes(1), 90)};
    const InstrumentPart late = addPart("Late", InstrumentPreset::grandPiano, notes);
    // Gives the tick at which the first note is placed when the notes are read at a detail. All
    // other arguments stay the same, so a different tick can come only from the detail.
    const auto tickOf = [&](ScoreDetail detail) {
        return ScoreReader::read(notes, song().meta.timeSignature, late.bars, detail, 60, true)
            .placement(0)
            ->tick;
    };
    // If both details put the note on the same tick, the last check would pass even for a mark
    // that never moved.
    ASSERT_NE(tickOf(ScoreDetail::easy), tickOf(ScoreDetail::eighths));
    ScoreSettings settings;
    settings.marks.articulations = {
        ArticulationMark(tickOf(ScoreDetail::easy), 0, {Articulation::staccato})};
    parts->scores().updateScoreSettings(settings, late.id, song().id());

    // `settings` still holds the mark at its old tick. The update has to find the note that stood
    // there and carry the mark to that note's tick in eighths.
    settings.detail = ScoreDetail::eighths;
    parts->scores().updateScoreSettings(settings, late.id, song().id());
    const ScoreMarks moved = parts->scores().scoreSettings(late, song()).marks;
    ASSERT_EQ(moved.articulations.size(), 1u);
    EXPECT_EQ(moved.articulations.front().tick, tickOf(ScoreDetail::eighths));
}

TEST_F(ScoreSettingsOfParts, ADrumKitIsPercussionInCAndPlaysWithoutScoreDynamics) {
    const InstrumentPart kit = addPart("Kit", InstrumentPreset::standardKit,
                                       {PartNote(36, QuarterNotes(0), QuarterNotes(1), 100)});
    ScoreSettings settings;
    settings.marks.dynamics = {DynamicMark{ScoreTicks(0), 0, Dynamic::ppp}};
    parts->scores().updateScoreSettings(settings, kit.id, song().id());
    EXPECT_EQ(parts->scores().scoreClef(settings, kit, song()), ScoreClef::percussion);
    EXPECT_EQ(parts->scores().scoreKey(kit, song()), KeySignature(0, false));
    // The ppp at tick 0 covers this note, yet it keeps its velocity of 100. The same settings on
    // the keys below do make the first note softer.
    EXPECT_EQ(parts->scores().playbackNotes(kit, song()).front().velocity, 100);

    parts->scores().updateScoreSettings(settings, keys.id, song().id());
    // The notes are passed in and not saved: playbackNotes() plays the ones it is given. Of the
    // three start notes one is muted, which leaves two.
    std::vector<PartNote> muted = startNotes();
    muted[1].muted = true;
    const auto played = parts->scores().playbackNotes(keys, song(), muted);
    ASSERT_EQ(played.size(), 2u) << "a muted note never sounds";
    EXPECT_LT(played.front().velocity, startNotes().front().velocity) << "the score's ppp";
}

}  // namespace
}  // namespace cadrillo
