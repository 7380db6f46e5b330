// Turning takes into parts with the real note finder: a piano take with a bass line and
// a lead line rendered by FluidSynth, filed with its bass and lead as Bass and Vocals
// stems, and a take whose Bass stem is silence.

#include <QObject>

#include <algorithm>
#include <memory>

#include "app/library/LibrarySelection.h"
#include "app/parts/PartNoteJobs.h"
#include "app/parts/PartRecords.h"
#include "app/testing/PartsTakesFixture.h"
#include "core/library/RecentlyDeleted.h"
#include "core/model/MIDIFile.h"
#include "core/model/PartExtras.h"
#include "core/testing/TempDir.h"
#include "platform/audio/tests/AudioTestSupport.h"
#include "platform/audio/tests/WavWriting.h"

namespace cadrillo {
namespace {

using namespace testsupport;

// The fixture renders two bars of known notes to WAV files once for the suite, then gives each
// test a song whose takes are copies of them. A test starts a job through parts->noteJobs(), pumps
// events until the job has gone, and compares the parts, the error message and the deleted items
// with what the written notes predict. The job states announced along the way collect in seen,
// which a test clears when it wants one job's history alone. The song's metadata has to hold the
// takes before a job starts, so SetUp files the copies first and writes the metadata after.
constexpr double leadIn = 2;  // quarters at 120 before bar one: one second

// The lead on the first channel, anything else on the second.
MIDIFile::Track track(std::uint8_t program, std::vector<PartNote> notes) {
    // A MIDI channel has one program at a time, so the piano and the bass need a channel each to
    // keep their own sounds in the mixed file.
    return {std::nullopt,
            static_cast<std::uint8_t>(program == 0 ? 0 : 1),
            program,
            std::move(notes),
            {}};
}

// Two bars from bar one: a lead line in quarters over a bass line in half notes.
std::vector<PartNote> leadLine() {
    std::vector<PartNote> notes;
    const int pitches[] = {72, 74, 76, 77, 79, 77, 76, 74};
    // Starts run from quarter 2 to quarter 9 and the last note ends at 9.9, just under five
    // seconds in. The 0.9 length leaves a gap of 50 ms at 120 before the next note.
    for (int i = 0; i < 8; ++i)
        notes.emplace_back(static_cast<std::uint8_t>(pitches[i]), QuarterNotes(leadIn + i),
                           QuarterNotes(0.9), 100);
    return notes;
}
std::vector<PartNote> bassLine() {
    std::vector<PartNote> notes;
    const int pitches[] = {36, 43, 41, 43};
    // Half notes start at quarters 2, 4, 6 and 8, so 36 sounds together with the lead's 72 on bar
    // one.
    for (int i = 0; i < 4; ++i)
        notes.emplace_back(static_cast<std::uint8_t>(pitches[i]), QuarterNotes(leadIn + 2 * i),
                           QuarterNotes(1.8), 110);
    return notes;
}

void render(const fs::path& wav, std::vector<MIDIFile::Track> tracks) {
    auto bytes =
        MIDIFile(960, QuarterTempo(120), TimeSignature::fourFour, std::move(tracks)).encoded();
    // The string is built from the byte range, not from a C string, because a MIDI file contains
    // zero bytes that would cut it short.
    renderWithFluidSynth(std::string(bytes.begin(), bytes.end()), wav);
}

// Fixture for the note jobs. The rendered audio is static and shared, since rendering is slow work
// that gives the same result for each test; the takes and the seen list are made anew per test,
// because jobs change the song.
class NoteJobs : public PartsTakesTest {
  protected:
    static void SetUpTestSuite() {
        audio = std::make_unique<TempDir>();
        render(*audio / "whole.wav", {track(0, leadLine()), track(33, bassLine())});
        render(*audio / "bass.wav", {track(33, bassLine())});
        render(*audio / "lead.wav", {track(0, leadLine())});
        // One channel of 48000 zero samples at 8000 a second: six seconds of silence.
        writeFloatWAV(*audio / "silence.wav", {std::vector<float>(6 * 8000)}, 8000);
    }
    // Ends the folder's life with the suite instead of leaving it to the destruction of statics at
    // exit.
    static void TearDownTestSuite() { audio.reset(); }

    void SetUp() override {
        PartsTakesTest::SetUp();
        // A beat every half second, bar one where the music starts.
        std::vector<Seconds> times;
        // Fourteen beats reach from 0 to 6.5 s, past the end of the music at about 5 s. Beat index
        // 2 falls at 1.0 s, where the lead-in ends, so a note found there belongs at quarter 0 of
        // its part.
        for (int i = 0; i < 14; ++i)
            times.emplace_back(0.5 * i);
        const auto beats = BeatMap::make(times, 2);
        whole = fileTake("whole.wav", "Morning Take");
        whole.beats = beats;
        // The stems get no beats of their own here, just the id of the take they were split from.
        // Beats are set on the split takes alone.
        bass = fileTake("bass.wav", "Morning Take (Bass)", whole.id);
        vocals = fileTake("lead.wav", "Morning Take (Vocals)", whole.id);
        quiet = fileTake("silence.wav", "Quiet Take");
        quiet.beats = beats;
        quietBass = fileTake("silence.wav", "Quiet Take (Bass)", quiet.id, "quiet-bass.wav");
        changeSong([&](SongMeta& meta) {
            meta.takes = {whole, bass, vocals, quiet, quietBass};
            // Takes the parts section out of the order so that a test can see a new part put it
            // back.
            std::erase(meta.sectionOrder, "parts");
        });
        // Keeps the states a job passes through. A signal with no job is skipped and a state equal
        // to the last one is dropped, so seen.back() is still the job's final state after it has
        // ended.
        QObject::connect(parts.get(), &PartsModel::noteJobChanged, [this] {
            if (const auto& job = parts->noteJobs().noteJob();
                job && (seen.empty() || seen.back() != *job))
                seen.push_back(*job);
        });
    }

    // Copies a rendered file into the song's takes folder and describes it as a take. The take
    // isn't in the song until the caller adds it to meta.takes. copy_file throws when the target
    // exists, so two takes of a song need different file names.
    Take fileTake(const std::string& source, const std::string& title,
                  std::optional<UUID> stemOf = std::nullopt, std::string file = {}) {
        if (file.empty()) file = title + ".wav";
        fs::create_directories(songFolder / "takes");
        fs::copy_file(*audio / source, songFolder / "takes" / file);
        Take take(UUID::random(), file, title, Date());
        take.stemOf = stemOf;
        return take;
    }

    // Starts a job and lets it run to its end.
    void findNotes(const Take& take, NoteSource source,
                   const std::optional<InstrumentPart>& redone = std::nullopt) {
        parts->noteJobs().findNotes(take, source, song(), std::nullopt, redone);
        finish();
    }
    void finish() {
        // The job's results arrive through the event loop, so it is pumped in rounds. The limit of
        // 100 makes a job that hangs fail the test instead of blocking it. With no job running the
        // loop is skipped, which lets a test call this after a refused start too.
        for (int round = 0; round < 100 && parts->noteJobs().hasNoteJob(); ++round)
            settle();
        ASSERT_FALSE(parts->noteJobs().hasNoteJob());
        EXPECT_EQ(parts->noteJobs().noteTask(), std::nullopt);
    }
    std::vector<std::string> titles() const {
        std::vector<std::string> out;
        for (const InstrumentPart& p : song().parts())
            out.push_back(p.title);
        return out;
    }
    std::vector<DeletedItem> deleted() const {
        Library library = *model->library();
        return RecentlyDeleted(library).recentlyDeleted();
    }

    static inline std::unique_ptr<TempDir> audio;
    Take whole, bass, vocals, quiet, quietBass;
    std::vector<NoteJob> seen;
};

TEST_F(NoteJobs, TheTakeAndItsStemsBecomePartsNamedAfterTheSplitTake) {
    struct Case {
        const Take* take;
        NoteSource source;
        std::string title;
        InstrumentPreset preset;
        std::string stored;
        std::uint8_t firstPitch;
        bool quantized;
    };
    // The whole take holds both lines, which begin together on bar one, so its first note is
    // expected to be the lower one, 36, not the lead's 72. The vocals are the one case left
    // unquantized.
    const Case cases[] = {
        {&whole, NoteSource::whole(), "Notes from Morning Take", InstrumentPreset::grandPiano,
         "whole", 36, true},
        {&bass, NoteSource::ofStem(StemPart::bass), "Bass from Morning Take",
         InstrumentPreset::bass, "bass", 36, true},
        {&vocals, NoteSource::ofStem(StemPart::vocals), "Vocals from Morning Take",
         InstrumentPreset::synthLead, "vocals", 72, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        // The three cases share one song and one list, so the states of the case before have to
        // go.
        seen.clear();
        const Take& take = *c.take;
        findNotes(take, c.source);
        EXPECT_EQ(parts->errorMessage(), std::nullopt);

        // The job as the takes section shows it: the stem take's id, the split take's
        // title, the beat first, then the notes with their share rising.
        ASSERT_GE(seen.size(), 3u);
        EXPECT_EQ(seen.front(), (NoteJob{songID, take.id, "Morning Take", 0, "Finding the beat"}));
        EXPECT_EQ(seen[1].stage, "Finding notes");
        EXPECT_EQ(seen[1].progress, 0);
        // Compares neighbours, so a share that falls back at any point fails, even if it recovers
        // by the end. The size check above makes the indexes used here valid.
        for (std::size_t i = 1; i < seen.size(); ++i)
            EXPECT_GE(seen[i].progress, seen[i - 1].progress);
        EXPECT_EQ(seen.back().progress, 1);

        const InstrumentPart made = part(c.title);
        EXPECT_EQ(made.preset(), c.preset);
        ASSERT_TRUE(made.madeFrom());
        EXPECT_EQ(made.madeFrom()->take, take.id);
        EXPECT_EQ(made.madeFrom()->source, c.stored);
        // Placed on the take's beats: the first note on bar one.
        const auto found = notes(c.title);
        ASSERT_FALSE(found.empty());
        // As long as the placed notes need.
        double end = 0;
        // The note that starts last needn't end last, so the furthest end is searched for. It
        // comes from the found notes because the finder's lengths can differ from the written
        // ones, where the lead ends at 7.9 and needs two bars.
        for (const PartNote& n : found)
            end = std::max(end, (n.start + n.length).value());
        EXPECT_EQ(made.bars, PartRecords::barsFor(end, TimeSignature::fourFour));
        EXPECT_EQ(found.front().pitch, c.firstPitch);
        // A tenth of a quarter is 50 ms at 120, which leaves room for the vocals, whose starts
        // stay as they were found.
        EXPECT_NEAR(found.front().start.value(), 0, 0.1);
        // Quantizing is the one undoable step a new part has.
        EXPECT_EQ(parts->undoHistory().canUndo(made, song()), c.quantized);
        // SetUp removed the entry: the first case has to bring it back, and the two after it must
        // not add it again.
        EXPECT_EQ(std::ranges::count(song().meta.sectionOrder, "parts"), 1);
    }
}

TEST_F(NoteJobs, ASecondJobOrTheDrumsStemDoesNothing) {
    parts->noteJobs().findNotes(whole, NoteSource::whole(), song(), std::nullopt);
    // A copy, so the comparison after the second call is against the state before it and not
    // against the live job.
    const auto running = parts->noteJobs().noteJob();
    ASSERT_TRUE(running);
    parts->noteJobs().findNotes(quiet, NoteSource::whole(), song(), std::nullopt);
    EXPECT_EQ(parts->noteJobs().noteJob(), running);
    finish();
    // "Keys" is the part the song starts with. One new part shows that the second request was
    // dropped and not queued to run after the first.
    ASSERT_EQ(titles(), (std::vector<std::string>{"Keys", "Notes from Morning Take"}));

    parts->noteJobs().findNotes(whole, NoteSource::ofStem(StemPart::drums), song(), std::nullopt);
    EXPECT_FALSE(parts->noteJobs().hasNoteJob());
    EXPECT_EQ(titles(), (std::vector<std::string>{"Keys", "Notes from Morning Take"}));
}

TEST_F(NoteJobs, AProgressValueAfterItsJobEndedChangesNothing) {
    // The first job's progress reporter, kept past its end.
    std::function<void(double)> late;
    // Copied before the member is replaced, so that the wrapper can call the real finder and not
    // itself.
    const auto finder = parts->noteJobs().transcribe;
    parts->noteJobs().transcribe = [&](const fs::path& file, NoteSource source,
                                       std::stop_token stop,
                                       const std::function<void(double)>& progress) {
        // Copies the reporter, as the reference is good for the call alone. The test for an empty
        // late keeps the first job's reporter when the second job comes through here.
        if (!late) late = progress;
        return finder(file, source, std::move(stop), progress);
    };
    findNotes(bass, NoteSource::ofStem(StemPart::bass));
    ASSERT_TRUE(late);
    constexpr double stray = 0.123456;
    // With no job left, the value must neither bring one back nor show up as a state.
    late(stray);
    settle();
    EXPECT_FALSE(parts->noteJobs().hasNoteJob());

    seen.clear();
    parts->noteJobs().findNotes(vocals, NoteSource::ofStem(StemPart::vocals), song(), std::nullopt);
    // Sent while the second job is running, when a reporter not tied to its own job would write
    // into the new one. The odd value makes it recognisable among the real progress values in
    // seen.
    late(stray);
    finish();
    ASSERT_FALSE(seen.empty());
    for (const NoteJob& job : seen)
        EXPECT_NE(job.progress, stray) << "the first job's value reached the second";
}

TEST_F(NoteJobs, ACancelledJobEndsSilentlyAndLeavesNothing) {
    for (const char* stage : {"Finding the beat", "Finding notes"}) {
        SCOPED_TRACE(stage);
        // Asks for the stop from inside the change signal, so the job is cancelled just as it
        // announces the stage under test.
        const auto cancel = QObject::connect(parts.get(), &PartsModel::noteJobChanged, [&] {
            const auto& job = parts->noteJobs().noteJob();
            if (job && job->stage == stage) parts->noteJobs().noteTask()->request_stop();
        });
        findNotes(whole, NoteSource::whole());
        // The slot holds a reference to this round's stage, so it must be gone before the loop
        // moves on.
        QObject::disconnect(cancel);
        EXPECT_EQ(parts->errorMessage(), std::nullopt);
        EXPECT_EQ(model->errorMessage(), std::nullopt);
        EXPECT_EQ(titles(), std::vector<std::string>{"Keys"});
        // Looks at the folder as well as the model: a part file left on disk would not show in the
        // titles.
        EXPECT_EQ(SongParts::partFileNames(songFolder), std::vector<std::string>{keys.file});
    }
}

TEST_F(NoteJobs, JobsThatFindNothingOrCannotReadTheTakeSaySo) {
    fs::create_directories(dir / "elsewhere");
    writeFile(songFolder / "takes" / "damaged.wav", "not a sound file");
    struct Case {
        Take take;
        NoteSource source;
        std::string message;
        bool starts;
    };
    Take outside(UUID::random(), "../elsewhere/take.wav", "Outside", Date());
    Take damaged(UUID::random(), "damaged.wav", "Damaged", Date());
    // The three fail at different points: the first is refused before a job starts, the second
    // when its file is read, the third after the search. The last message names the split take,
    // "Quiet Take", and not the stem's own title.
    const Case cases[] = {
        {outside, NoteSource::whole(),
         "“../elsewhere/take.wav” isn't a plain file name inside its folder, so it was left "
         "alone.",
         false},
        {damaged, NoteSource::whole(),
         "“damaged.wav” couldn't be read. If it's still downloading, wait for it and try again.",
         true},
        {quietBass, NoteSource::ofStem(StemPart::bass),
         "No notes were found in the Bass part of “Quiet Take”.", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        // Clears the message of the case before, so the one read below comes from this job.
        parts->setErrorMessage(std::nullopt);
        // Calls the jobs directly, since the fixture's helper would finish the job before its
        // start could be checked.
        parts->noteJobs().findNotes(c.take, c.source, song(), std::nullopt);
        EXPECT_EQ(parts->noteJobs().hasNoteJob(), c.starts);
        finish();
        EXPECT_EQ(parts->errorMessage(), QString::fromStdString(c.message));
        EXPECT_EQ(titles(), std::vector<std::string>{"Keys"});
    }
}

TEST_F(NoteJobs, APartThatCannotBeSavedIsRemovedAgainAndTheFailureShown) {
    // A folder stands where the new part's sidecar goes.
    fs::create_directories(songFolder / "parts" /
                           PartExtras::fileName("Notes from Morning Take.mid"));
    // The failure goes to the app model's message, not the parts model's. The part had already
    // been added when its save failed, so it is taken out by way of the recently deleted items.
    findNotes(whole, NoteSource::whole());
    EXPECT_NE(model->errorMessage(), std::nullopt);
    EXPECT_EQ(titles(), std::vector<std::string>{"Keys"});
    const auto gone = deleted();
    ASSERT_EQ(gone.size(), 1u);
    EXPECT_EQ(gone.front().title, "Notes from Morning Take");
}

TEST_F(NoteJobs, ATakeWithoutABeatIsPlacedAt120AndSaysSo) {
    // Together with the missing song tempo below, this leaves the job no beat to place the notes
    // on: the take has none and the search finds none.
    takes->beats().searchBeats = [](const TakesBeats::BeatSearch&) { return std::nullopt; };
    const Take free = fileTake("lead.wav", "Free Take");
    changeSong([&](SongMeta& meta) {
        meta.bpm.reset();
        meta.takes.push_back(free);
    });
    findNotes(free, NoteSource::whole());
    // The job succeeds here, so this message is a notice that comes along with a finished part.
    EXPECT_EQ(parts->errorMessage(),
              "No steady beat was found in “Free Take”, so the notes in “Notes from Free Take” "
              "aren't snapped to bars.");
    const InstrumentPart made = part("Notes from Free Take");
    EXPECT_EQ(made.madeFrom(), std::nullopt);
    EXPECT_FALSE(parts->undoHistory().canUndo(made, song())) << "not quantized without a beat";
    // The first note sounds a second in: two quarters at 120.
    const auto found = notes("Notes from Free Take");
    ASSERT_FALSE(found.empty());
    EXPECT_EQ(found.front().pitch, 72);
    EXPECT_NEAR(found.front().start.value(), 2, 0.1);
}

TEST_F(NoteJobs, ARedonePartTakesTheOldOnesPlaceAndSidebar) {
    parts->sidebar = &models->selection;
    // A new part is news for the window; a redone one only takes its old one's place.
    std::vector<std::pair<UUID, int>> made;
    QObject::connect(parts.get(), &PartsModel::partsMade,
                     [&made](UUID song, int count) { made.emplace_back(song, count); });
    addPart("Second", InstrumentPreset::strings, {});
    findNotes(whole, NoteSource::whole());
    EXPECT_EQ(made, (std::vector<std::pair<UUID, int>>{{songID, 1}}));
    // Puts a part after the one to be redone, so that a replacement added at the end of the list
    // would show as a wrong order.
    addPart("Fourth", InstrumentPreset::strings, {});
    InstrumentPart old = part("Notes from Morning Take");
    parts->records().setPreset(old.id, song().id(), InstrumentPreset::cleanGuitar);
    settle();
    // Read again because the copy from before still has the old preset, and the redo is handed
    // this part.
    old = part(old.id);
    models->selection.setSelection(SidebarItem::part(songID, old.id));

    const auto source = parts->noteJobs().redoSource(old, song());
    ASSERT_TRUE(source);
    EXPECT_EQ(source->take.id, whole.id);
    EXPECT_EQ(source->source, NoteSource::whole());
    parts->noteJobs().redoFromTake(old, song());
    finish();
    EXPECT_EQ(parts->errorMessage(), std::nullopt);
    EXPECT_EQ(titles(),
              (std::vector<std::string>{"Keys", "Second", "Notes from Morning Take", "Fourth"}));
    // Index 2 is the old part's place, after "Keys" and "Second". The new part has an id of its
    // own but keeps the guitar chosen for the old one.
    const InstrumentPart redone = song().parts()[2];
    EXPECT_NE(redone.id, old.id);
    EXPECT_EQ(redone.preset(), InstrumentPreset::cleanGuitar);
    const auto gone = deleted();
    ASSERT_EQ(gone.size(), 1u);
    EXPECT_EQ(gone.front().title, "Notes from Morning Take");
    // The selection pointed at the old id, which has left the song, so it has to move to the new
    // part.
    EXPECT_EQ(models->selection.selection(), SidebarItem::part(songID, redone.id));
    EXPECT_EQ(made.size(), 1u);
}

TEST_F(NoteJobs, APartIsRedoneFromItsRecordElseItsTitle) {
    struct Case {
        std::string title;
        std::optional<PartSource> madeFrom;
        std::optional<PartNoteJobs::Source> expected;
    };
    const UUID goneTake = UUID::random();
    // The record comes first: "Anything" finds the bass take by id. When the recorded take is
    // gone, the title is tried, and "Notes from Quiet Take" leads to the quiet take. An unknown
    // source such as "humming", or a title that fits no take, gives nothing.
    const Case cases[] = {
        {"Anything", PartSource{bass.id, "bass", 1},
         PartNoteJobs::Source{bass, NoteSource::ofStem(StemPart::bass)}},
        {"Notes from Quiet Take", PartSource{goneTake, "whole", 1},
         PartNoteJobs::Source{quiet, NoteSource::whole()}},
        {"Anything", PartSource{whole.id, "humming", 1}, std::nullopt},
        {"Keys", PartSource{goneTake, "whole", 1}, std::nullopt},
        {"Keys", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        InstrumentPart p(UUID::random(), c.title, "x.mid");
        p.setMadeFrom(c.madeFrom);
        const auto found = parts->noteJobs().redoSource(p, song());
        EXPECT_EQ(found.has_value(), c.expected.has_value());
        // A failed EXPECT doesn't end the test, so both are checked before they are read.
        if (found && c.expected) {
            EXPECT_EQ(found->take.id, c.expected->take.id);
            EXPECT_EQ(found->source, c.expected->source);
        }
    }
    parts->noteJobs().redoFromTake(part("Keys"), song());
    EXPECT_FALSE(parts->noteJobs().hasNoteJob());
    EXPECT_EQ(parts->errorMessage(),
              "“Keys” wasn't made from a take that's still here, so it can't be redone.");
}

}  // namespace
}  // namespace cadrillo
