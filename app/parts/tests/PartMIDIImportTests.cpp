// MIDI files made by python3-mido brought into a song's parts: the tempo and meter the
// song is offered (the file's quarters taken as beats of the meter the song will have),
// what taking or keeping them writes, the parts section shown, and the private copy's
// folder removed, and nothing else.

#include "app/testing/LoadLibraryNow.h"
#include "app/testing/PartsFixture.h"
#include "core/testing/OtherUser.h"

namespace cadrillo {
namespace {

using namespace testsupport;

// The tests share one round: mido makes a file, the song is put in a known state, the import runs,
// and the result is read from the waiting question and from the record on disk.
class MIDIImports : public PartsTest {
  protected:
    // A one-track file with a few notes; a tempo (quarters a minute) and a meter such as
    // "6/8" when given, and a later second tempo when `laterBPM` is given.
    fs::path makeFile(const std::string& name, std::optional<double> bpm,
                      std::optional<std::string> meter, std::optional<double> laterBPM = {}) {
        // With -c, Python's argv[0] is "-c" itself, so the four values start at argv[1]. A value
        // of "none" leaves its message out. The three notes last 480 ticks each, one quarter, so a
        // later tempo, added last with no delay, stands at tick 1440, while the first tempo is at
        // 0.
        const std::string script =
            "import mido, sys\n"
            "path, bpm, meter, later = sys.argv[1:5]\n"
            "f = mido.MidiFile(ticks_per_beat=480)\n"
            "t = mido.MidiTrack(); f.tracks.append(t)\n"
            "if bpm != 'none': t.append(mido.MetaMessage('set_tempo', "
            "tempo=mido.bpm2tempo(float(bpm))))\n"
            "if meter != 'none':\n"
            "    n, d = meter.split('/')\n"
            "    t.append(mido.MetaMessage('time_signature', numerator=int(n), "
            "denominator=int(d)))\n"
            "t.append(mido.MetaMessage('track_name', name='Lead'))\n"
            "for n in (60, 64, 67):\n"
            "    t.append(mido.Message('note_on', note=n, velocity=90, time=0))\n"
            "    t.append(mido.Message('note_off', note=n, velocity=0, time=480))\n"
            "if later != 'none': t.append(mido.MetaMessage('set_tempo', "
            "tempo=mido.bpm2tempo(float(later))))\n"
            "f.save(path)\n";
        // Gives a number as the script's float() can read it, such as "119.5" or "96", and "none"
        // for an absent one.
        const auto text = [](const auto& value) {
            if (!value) return std::string("none");
            std::ostringstream out;
            out << *value;
            return out.str();
        };
        fs::create_directories(dir / "drop");
        const fs::path file = dir / "drop" / name;
        const ToolOutput out = runTool({"/usr/bin/python3", "-c", script, file.string(), text(bpm),
                                        meter.value_or("none"), text(laterBPM)});
        // An ASSERT can't be used here: it returns without a value, and this function has to
        // return a path.
        EXPECT_EQ(out.status, 0) << out.out;
        return file;
    }
    // The library is loaded at once, so the next import compares the file with the song as just
    // changed. A failed ASSERT leaves only this helper; the test itself goes on.
    void setSong(const std::function<void(SongMeta&)>& change) {
        ASSERT_TRUE(models->records.changeSong(songID, change));
        loadLibraryNow(*model);
    }
    // Read from the song's folder each time, so the tests see what was written and not what the
    // model holds.
    SongMeta stored() {
        Library library = *model->library();
        return library.readSongMeta(songFolder).meta;
    }
    // Empty when no question is waiting, which is how the tests check that nothing was offered.
    std::optional<QString> title() {
        const auto& question = parts->midiImports().midiImportQuestion();
        return question ? std::optional(question->title) : std::nullopt;
    }
};

TEST_F(MIDIImports, TheOfferedTempoIsRoundedIntoTheSongRange) {
    struct Case {
        double bpm;
        const char* offer;
    };
    // In 4/4 a beat is a quarter, so the file's tempo needs no conversion: 119.5 is rounded to
    // 120, while 12 is raised to 20 and 600 lowered to 400.
    for (const Case c : {Case{119.5, "Use 120 BPM from \u201Ct.mid\u201D?"},
                         Case{12, "Use 20 BPM from \u201Ct.mid\u201D?"},
                         Case{600, "Use 400 BPM from \u201Ct.mid\u201D?"}}) {
        SCOPED_TRACE(c.bpm);
        // 100 differs from all three offers. With an equal tempo and the same meter no question
        // would come, as the last import of this test shows.
        setSong([](SongMeta& meta) { meta.bpm = MeterBPM(100); });
        parts->midiImports().importMIDI(makeFile("t.mid", c.bpm, "4/4"), song().id());
        EXPECT_EQ(title(), QString::fromUtf8(c.offer));
        // Closed without an answer, so the next pass can't find this question's title.
        parts->midiImports().setMidiImportQuestion(std::nullopt);
    }
    setSong([](SongMeta& meta) { meta.bpm = MeterBPM(400); });
    parts->midiImports().importMIDI(makeFile("fast.mid", 600, "4/4"), song().id());
    EXPECT_FALSE(title()) << "600 is the song's 400";
    // The first part and the one from fast.mid, which came in without a question. The three
    // imports whose question was closed unanswered added none.
    EXPECT_EQ(stored().parts.size(), 2u);
}

TEST_F(MIDIImports, TheQuestionSaysWhatTheSongHasNow) {
    setSong([](SongMeta& meta) { meta.bpm.reset(); });
    parts->midiImports().importMIDI(makeFile("t.mid", 96, "4/4"), song().id());
    ASSERT_TRUE(title());
    EXPECT_EQ(*title(), QStringLiteral("Use 96 BPM from \u201Ct.mid\u201D?"));
    EXPECT_EQ(parts->midiImports().midiImportQuestion()->message,
              QStringLiteral("The song is at no set tempo in 4/4."));
    parts->midiImports().setMidiImportQuestion(std::nullopt);

    setSong([](SongMeta& meta) { meta.bpm = MeterBPM(120); });
    // The file starts at 90 and goes to 140 after its notes, so the message needs its second
    // sentence.
    parts->midiImports().importMIDI(makeFile("changes.mid", 90, "4/4", 140), song().id());
    ASSERT_TRUE(title());
    EXPECT_EQ(parts->midiImports().midiImportQuestion()->message,
              QStringLiteral("The song is at 120 BPM in 4/4. The file's tempo changes later on; "
                             "its first tempo is offered."));
}

TEST_F(MIDIImports, ASixEightFileCountsItsQuartersAsEighths) {
    setSong([](SongMeta& meta) { meta.bpm = MeterBPM(100); });
    // 60 quarters a minute are 120 eighths, and 6/8 counts eighths, so 120 is offered. The song is
    // still in 4/4 here: the beat is that of the meter it would take over, not the one it has.
    parts->midiImports().importMIDI(makeFile("jig.mid", 60, "6/8"), song().id());
    EXPECT_EQ(title(), QStringLiteral("Use 120 BPM and 6/8 from \u201Cjig.mid\u201D?"));
    // true takes the offer, tempo and meter together. Answering is what writes them to the song.
    parts->midiImports().answerMIDIImport(*parts->midiImports().midiImportQuestion(), true);
    EXPECT_EQ(stored().bpm, MeterBPM(120));
    EXPECT_EQ(stored().timeSignature, (TimeSignature{6, 8}));
}

TEST_F(MIDIImports, TakingTheTempoWritesItRoundedAndClamped) {
    struct Case {
        double bpm;
        std::int64_t written;
    };
    // In 3/4 the beat is a quarter as well, so only the limits act: 12.4 becomes 20 and 512.7
    // becomes 400.
    for (const Case c : {Case{12.4, 20}, Case{512.7, 400}}) {
        SCOPED_TRACE(c.bpm);
        parts->midiImports().importMIDI(makeFile("t.mid", c.bpm, "3/4"), song().id());
        ASSERT_TRUE(title());
        parts->midiImports().answerMIDIImport(*parts->midiImports().midiImportQuestion(), true);
        EXPECT_EQ(stored().bpm, MeterBPM(c.written));
        EXPECT_EQ(stored().timeSignature, (TimeSignature{3, 4}));
        // Without this the song would still be in 3/4 in the second pass, and the check of the
        // meter would pass even if nothing was written.
        setSong([](SongMeta& meta) { meta.timeSignature = {4, 4}; });
    }
}

TEST_F(MIDIImports, KeepingTheSongsTempoChangesNeitherTempoNorMeter) {
    parts->midiImports().importMIDI(makeFile("t.mid", 90, "3/4"), song().id());
    ASSERT_TRUE(title());
    parts->midiImports().answerMIDIImport(*parts->midiImports().midiImportQuestion(), false);
    EXPECT_EQ(stored().bpm, MeterBPM(120));
    EXPECT_EQ(stored().timeSignature, (TimeSignature{4, 4}));
    // Saying no refuses only the tempo and the meter. The file's part is added all the same, next
    // to the one the song had.
    EXPECT_EQ(stored().parts.size(), 2u);
}

TEST_F(MIDIImports, AHiddenPartsSectionComesBack) {
    setSong([](SongMeta& meta) { meta.removeSection("parts"); });
    // Makes sure that the section is really hidden first, or finding it later would prove nothing.
    ASSERT_EQ(std::ranges::count(stored().sectionOrder, "parts"), 0);
    // A file with neither tempo nor meter has nothing to offer, so the import ends at once with no
    // question to answer.
    parts->midiImports().importMIDI(makeFile("t.mid", std::nullopt, std::nullopt), song().id());
    EXPECT_FALSE(title());
    // Exactly one, so a section added twice would fail as well.
    EXPECT_EQ(std::ranges::count(stored().sectionOrder, "parts"), 1);
}

TEST_F(MIDIImports, OnlyTheCopysOwnFolderIsRemoved) {
    parts->midiImports().importMIDI(makeFile("t.mid", 90, "4/4"), song().id());
    ASSERT_TRUE(title());
    const fs::path copyFolder = parts->midiImports().midiImportQuestion()->url.parent_path();
    // The copy lies in a folder of its own directly under the work folder, so removing that folder
    // touches no other import.
    EXPECT_EQ(copyFolder.parent_path(), dir / "work");
    // The copy is needed only while the question waits, so a "no" removes its folder too.
    parts->midiImports().answerMIDIImport(*parts->midiImports().midiImportQuestion(), false);
    EXPECT_FALSE(fs::exists(copyFolder));

    // A question naming any other folder leaves that folder alone.
    const MIDIFile file = MIDIFile::parse(std::string_view(readFile(dir / "drop" / "t.mid")));
    struct Case {
        fs::path folder;
    };
    // Each folder misses something the copy's own folder has: the first is the user's drop folder,
    // the second is in the work folder but has no UUID in its name, and the third has a fitting
    // name in the wrong place.
    for (const Case& c : {Case{dir / "drop"}, Case{dir / "work" / "midi-import-not-a-uuid"},
                          Case{dir / "elsewhere" / ("midi-import-" + UUID::random().text())}}) {
        SCOPED_TRACE(c.folder.string());
        fs::create_directories(c.folder);
        fs::copy_file(dir / "drop" / "t.mid", c.folder / "x.mid",
                      fs::copy_options::overwrite_existing);
        parts->midiImports().finishMIDIImport(c.folder / "x.mid", file, songID, false);
        // The file placed inside is checked, which shows both that the folder is still there and
        // that it wasn't emptied.
        EXPECT_TRUE(fs::exists(c.folder / "x.mid"));
    }
}

// While the tempo question waits, the file's copy is the user's alone: a file of 0600 in a
// folder of its own (0700) in the user's work folder (0700), which no other local user can
// read. A work folder another user planted is refused, and nothing is written there.
TEST_F(MIDIImports, TheCopyWaitsWhereOnlyTheUserCanReadIt) {
    ::chmod(dir.path().c_str(), 0755);
    const fs::path file = makeFile("t.mid", 90, "4/4");
    parts->midiImports().importMIDI(file, song().id());
    ASSERT_TRUE(title());
    const fs::path copy = parts->midiImports().midiImportQuestion()->url;
    EXPECT_EQ(readFile(copy), readFile(file));
    EXPECT_EQ(modeOf(dir / "work"), 0700u);
    EXPECT_EQ(modeOf(copy.parent_path()), 0700u);
    EXPECT_EQ(modeOf(copy), 0600u);
    for (const fs::path& private_ : {dir / "work", copy.parent_path(), copy})
        EXPECT_FALSE(nobodyCanOpen(private_)) << private_;
    // Ends the first import, so no question is left over when the checks below expect none.
    parts->midiImports().answerMIDIImport(*parts->midiImports().midiImportQuestion(), false);

    // The callback runs once for each planted work folder and gets the reason for refusing it,
    // which has to appear word for word after the file's name.
    afterEachPlanting(dir / "work", dir / "elsewhere", [&](const std::string& refusal) {
        // Cleared first, so the message can't be left from the planting before.
        parts->setErrorMessage(std::nullopt);
        parts->midiImports().importMIDI(file, song().id());
        EXPECT_EQ(parts->errorMessage(),
                  QStringLiteral("\u201Ct.mid\u201D couldn't be imported: ") +
                      QString::fromStdString(refusal));
        // A tempo of 90 was offered above for the same file, so having no question here means that
        // the import stopped before it.
        EXPECT_FALSE(parts->midiImports().midiImportQuestion());
    });
}

}  // namespace
}  // namespace cadrillo
