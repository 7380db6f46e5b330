// Bouncing a part to a take and playing a part over the take it was made from, through the
// real offline renderer on the pool; the files checked with ffprobe.

#include "app/parts/PartBounce.h"
#include "app/parts/PartsWithTake.h"
#include "app/player/NowPlayingModel.h"
#include "app/takes/TakesModel.h"
#include "app/testing/PartsTakesFixture.h"
#include "core/library/SongTakes.h"
#include "core/testing/OtherUser.h"
#include "platform/audio/tests/WavWriting.h"

namespace cadrillo {
namespace {

using namespace testsupport;

// ffprobe prints plain key=value lines without section marks, so the tests can search the output
// for text such as "channels=2".
std::string probe(const fs::path& file) {
    return runTool({"ffprobe", "-v", "error", "-show_entries",
                    "stream=codec_name,sample_rate,channels:format=duration", "-of",
                    "default=noprint_wrappers=1", file.string()})
        .out;
}

double durationOf(const std::string& probed) {
    // The 9 skips "duration=", and std::stod stops at the end of the number. Without a duration
    // the result is -1, which no expected length comes near.
    const auto at = probed.find("duration=");
    return at == std::string::npos ? -1 : std::stod(probed.substr(at + 9));
}

// Fixture that gives the song a take with known beats and links the part to it. Changes are made
// to the song's record with changeSong(), so a test has to read part() and song() again afterwards
// instead of keeping an older copy.
class TakeParts : public PartsTakesTest {
  protected:
    std::vector<std::string> bounceFiles() const {
        std::vector<std::string> names;
        // symlink_status() doesn't follow links, so a link in the place of the work folder isn't
        // searched. A folder that doesn't exist gives an empty list too, where the iterator would
        // throw.
        if (!fs::is_directory(fs::symlink_status(dir / "work"))) return names;
        for (const auto& entry : fs::directory_iterator(dir / "work"))
            if (entry.path().filename().string().starts_with("bounce-"))
                names.push_back(entry.path().filename().string());
        return names;
    }
    // A take of four seconds of silence with a beat every half second, bar one at `barOne`.
    Take addTake(std::int64_t barOne) {
        // 4 x 8000 samples at 8000 a second make four seconds on one channel. The eight beats fall
        // from 0 to 3.5 s, and `barOne` is an index into them: 2 means the beat at 1 s.
        writeFloatWAV(songFolder / "takes" / "take.wav", {std::vector<float>(4 * 8000)}, 8000);
        Take take(UUID::random(), "take.wav", "Take 1", Date());
        BeatMap beats;
        for (int i = 0; i < 8; ++i)
            beats.times.push_back(Seconds(0.5 * i));
        beats.barOne = barOne;
        take.beats = beats;
        changeSong([&](SongMeta& meta) { meta.takes.push_back(take); });
        return take;
    }
    // A take with bar one on its first beat, and the part, holding one note at its start,
    // made from it from the song's second bar.
    Take linkedFromBarTwo() {
        const Take take = addTake(0);
        Library library = *model->library();
        SongParts(library).savePartNotes({PartNote(60, QuarterNotes(0), QuarterNotes(1), 90)},
                                         std::nullopt, keys, songFolder);
        linkTo(take, 2);
        return take;
    }
    // The part, now made from the take with its bar 1 at the song's first bar.
    InstrumentPart linkTo(const Take& take, std::int64_t firstBar = 1) {
        changeSong([&](SongMeta& meta) {
            for (InstrumentPart& p : meta.parts)
                if (p.id == keys.id) p.setMadeFrom(PartSource{take.id, "whole", firstBar});
        });
        // Read again after the change: `keys` dates from before it and doesn't carry the link.
        return part();
    }
};

TEST_F(TakeParts, ABounceOfFourBarsAtTheDefaultTempoIsANineSecondImportedTake) {
    // Without a tempo of its own the song plays at 120. Four bars are 16 quarters, which last 8 s,
    // and the bounce runs on for one second after the end of the part: 9 s.
    changeSong([](SongMeta& meta) { meta.bpm.reset(); });
    parts->bounces().bounce(part(), song());
    EXPECT_EQ(parts->bounces().bouncing(), keys.id);
    parts->bounces().bounce(part(), song());  // ignored while one runs
    settle();
    EXPECT_EQ(parts->bounces().bouncing(), std::nullopt);
    EXPECT_EQ(parts->errorMessage(), std::nullopt);
    const std::vector<Take> made = song().takes();
    ASSERT_EQ(made.size(), 1u);
    const Take& take = made.front();
    EXPECT_EQ(take.title, "Bounce of Keys");
    EXPECT_TRUE(take.imported);
    EXPECT_EQ(take.bpm, MeterBPM(120));
    EXPECT_EQ(take.timeSignature, TimeSignature::fourFour);
    const std::string probed = probe(songFolder / "takes" / take.file);
    EXPECT_NE(probed.find("codec_name=aac"), std::string::npos) << probed;
    EXPECT_NE(probed.find("sample_rate=44100"), std::string::npos) << probed;
    EXPECT_NE(probed.find("channels=2"), std::string::npos) << probed;
    EXPECT_NEAR(durationOf(probed), 9, 0.05) << probed;
    // The file rendered in the work folder must be gone once the take is filed.
    EXPECT_TRUE(bounceFiles().empty());
}

TEST_F(TakeParts, ABounceIn68LastsAsLongAsThePartPlays) {
    changeSong([](SongMeta& meta) {
        meta.timeSignature = TimeSignature{6, 8};
        for (InstrumentPart& p : meta.parts)
            p.bars = 1;
    });
    parts->bounces().bounce(part(), song());
    settle();
    ASSERT_EQ(song().takes().size(), 1u);
    // Playing it: the click takes the song's 120 eighths a minute.
    parts->player().playPart(song(), keys.id);
    // Beats a second times quarters a beat: 120 / 60 x 0.5 = 1 quarter a second. One bar of 6/8
    // holds three quarters and so plays for 3 s. Reading 120 as quarters would halve that.
    const double quartersPerSecond = static_cast<double>(metronome->settings().bpm.value()) / 60 *
                                     quartersPerBeat(metronome->settings().timeSignature);
    const double playback = PartsPlayer::partLength(part(), song()).value() / quartersPerSecond;
    EXPECT_EQ(playback, 3);
    // The bounce has the same extra second after the end of the part as one in 4/4.
    EXPECT_NEAR(durationOf(probe(songFolder / "takes" / song().takes().front().file)), playback + 1,
                0.05);
}

TEST_F(TakeParts, ACancelledBounceLeavesNoFileAndNoTake) {
    parts->bounces().bounce(part(), song());
    // Called straight after the start, so the render may be anywhere between not yet begun and
    // done. The outcome has to be the same in each case.
    parts->bounces().cancel();
    settle();
    EXPECT_TRUE(bounceFiles().empty());
    EXPECT_TRUE(song().takes().empty());
    EXPECT_EQ(parts->errorMessage(), std::nullopt) << "a cancel shows nothing";
    EXPECT_EQ(parts->bounces().bouncing(), std::nullopt);
}

// The user's mix is theirs alone until it is filed: while it renders it is a file of 0600 in
// the user's own work folder (0700) that no other local user can read; filed, it has the
// mode of the user's other files. A folder another user planted there is refused.
TEST_F(TakeParts, ABounceIsTheUsersAloneUntilItIsFiled) {
    ::chmod(dir.path().c_str(), 0755);
    // 200 bars keep the renderer busy long enough for its file to be seen while it is still being
    // written.
    changeSong([](SongMeta& meta) {
        for (InstrumentPart& p : meta.parts)
            p.bars = 200;
    });
    parts->bounces().bounce(part(), song());
    std::vector<std::string> rendering;
    // Looks for the file until it appears or a minute has passed. The loop handles no events, so
    // the bounce can't be filed and its file moved away in the meantime.
    for (const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
         rendering.empty() && std::chrono::steady_clock::now() < deadline;)
        rendering = bounceFiles();
    ASSERT_EQ(rendering.size(), 1u);
    EXPECT_EQ(modeOf(dir / "work"), 0700u);
    EXPECT_EQ(modeOf(dir / "work" / rendering.front()), 0600u);
    // The folder around it was opened to 0755 at the start, so it is the work folder itself that
    // keeps the other user out.
    EXPECT_FALSE(nobodyCanOpen(dir / "work"));
    ::chmod((dir / "work").c_str(), 0755);
    // The work folder is opened for this one check, so that only the file's own 0600 can still
    // refuse. It gets its 0700 back before the next bounce uses it.
    EXPECT_FALSE(nobodyCanOpen(dir / "work" / rendering.front())) << "the file keeps them out too";
    ::chmod((dir / "work").c_str(), 0700);
    parts->bounces().cancel();
    settle();
    EXPECT_TRUE(bounceFiles().empty());

    // One bar is enough from here on, as this bounce is meant to finish.
    changeSong([](SongMeta& meta) {
        for (InstrumentPart& p : meta.parts)
            p.bars = 1;
    });
    parts->bounces().bounce(part(), song());
    // Waits for the render without handling events on this thread. That holds the bounce between
    // rendered and filed, where its file still has to be 0600; settle() then lets the filing go
    // ahead.
    pool.waitForDone();
    const auto rendered = bounceFiles();
    ASSERT_EQ(rendered.size(), 1u);
    EXPECT_EQ(modeOf(dir / "work" / rendered.front()), 0600u) << "rendered, not yet filed";
    settle();
    ASSERT_EQ(song().takes().size(), 1u);
    // The umask can be read only by setting it, so it is set to 0 for a moment and put back at
    // once. With a umask of 022 the filed take must have 0666 & ~022 = 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    EXPECT_EQ(modeOf(songFolder / "takes" / song().takes().front().file), 0666u & ~mask);

    afterEachPlanting(dir / "work", dir / "elsewhere", [&](const std::string& refusal) {
        // The message is cleared each time, so the one checked belongs to this planting and not to
        // the one before. The single take is the one filed above; no refused bounce adds another.
        parts->setErrorMessage(std::nullopt);
        parts->bounces().bounce(part(), song());
        settle();
        EXPECT_EQ(parts->errorMessage(), QStringLiteral("The bounce couldn't be made: ") +
                                             QString::fromStdString(refusal));
        EXPECT_EQ(song().takes().size(), 1u);
    });
}

// Another user plants "Cadrillwork" in a cache folder everyone shares, as a link to a
// folder of theirs: no bounce is written through it.
TEST_F(TakeParts, ABounceNeverGoesThroughACadrillworkAnotherUserPlanted) {
    ::chmod(dir.path().c_str(), 0755);
    const fs::path shared = dir / "shared";
    // Mode 01777 lets every user create entries here, as in /tmp, which is what allows the other
    // user to plant the link.
    fs::create_directories(shared);
    ::chmod(shared.c_str(), 01777);
    const fs::path theirs = shared / "theirs";
    const fs::path planted = shared / "Cadrillwork";
    ASSERT_TRUE(testsupport::plantCadrillworkAsNobody(shared, true));
    // The work folder lies one level below the planted link. The refusal names the link, so the
    // check must reach the folders above the work folder as well.
    parts->workFolder = planted / "Work";
    parts->bounces().bounce(part(), song());
    settle();
    EXPECT_EQ(parts->errorMessage(),
              QStringLiteral("The bounce couldn't be made: The folder \u201C") +
                  QString::fromStdString(planted.string()) +
                  QStringLiteral("\u201D belongs to another user, so Cadrillo doesn't keep your "
                                 "work there."));
    // The refusal alone isn't enough: the folder behind the link must not have received even an
    // empty file.
    EXPECT_TRUE(testsupport::holdsNothing(theirs));
    EXPECT_TRUE(song().takes().empty());
}

TEST_F(TakeParts, BounceRefusals) {
    // Two different reasons for silence. In the first case every note is muted, so none is left to
    // bounce. In the second there is a note, but it starts at 16, exactly where the part's four
    // bars end, so it would never sound.
    const struct {
        const char* why;
        std::vector<PartNote> notes;
        const char* message;
    } cases[] = {
        {"all muted",
         {[] {
             PartNote n(60, QuarterNotes(0), QuarterNotes(1), 90);
             n.muted = true;
             return n;
         }()},
         "\u201CKeys\u201D has no notes to bounce."},
        {"past the end",
         {PartNote(60, QuarterNotes(16), QuarterNotes(1), 90)},
         "Nothing would sound in the bounce: the notes are past the end of their part."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        // The notes are saved through a copy of the library, past the model, which must reload
        // before the bounce looks at them.
        Library library = *model->library();
        SongParts(library).savePartNotes(c.notes, std::nullopt, keys, songFolder);
        reloadFromOutside();
        parts->setErrorMessage(std::nullopt);
        parts->bounces().bounce(part(), song());
        // Checked without settle(): the refusal comes straight from the call, before a bounce
        // counts as running.
        EXPECT_EQ(parts->errorMessage(), QString::fromUtf8(c.message));
        EXPECT_EQ(parts->bounces().bouncing(), std::nullopt);
    }
}

TEST_F(TakeParts, WithTheTakeThePartPlaysHalfASecondBeforeItsCursorsBeat) {
    const Take take = addTake(2);
    // The cursor is at the start of the part, which is bar 1 of the song and so the take's beat
    // index 2. Playing starts half a second ahead of that beat.
    parts->withTake().playWithTake(linkTo(take), song(), false);
    // The part counts as being prepared from the call until its overlay is ready. Only after
    // settle() are the overlay and the take's position there to check.
    EXPECT_EQ(parts->withTake().preparingWithTake(), keys.id);
    settle();
    EXPECT_EQ(parts->errorMessage(), std::nullopt);
    EXPECT_EQ(parts->withTake().preparingWithTake(), std::nullopt);
    ASSERT_TRUE(player->mixer().overlay());
    EXPECT_EQ(player->mixer().overlay()->title, "Keys");
    EXPECT_TRUE(fs::exists(player->mixer().overlay()->url));
    EXPECT_NEAR(player->details().currentTime(take.id)->value(), 1.0 - 0.5, 1e-6)
        << "beat index 2 at 1 s";
}

TEST_F(TakeParts, APartOfAStemPlaysOverTheStemOrTheWholeTake) {
    const Take whole = addTake(0);
    writeFloatWAV(songFolder / "takes" / "bass.wav", {std::vector<float>(4 * 8000)}, 8000);
    Take stem(UUID::random(), "bass.wav", "Take 1 Bass", Date());
    stem.stemOf = whole.id;
    // The stem shares the beats of its take, so the part, which is linked to the stem, lines up
    // with either of them.
    stem.beats = whole.beats;
    changeSong([&](SongMeta& meta) { meta.takes.push_back(stem); });
    linkTo(stem);
    for (const bool wholeTake : {false, true}) {
        parts->withTake().playWithTake(part(), song(), wholeTake);
        settle();
        ASSERT_TRUE(player->details().currentTake()) << wholeTake;
        EXPECT_EQ(player->details().currentTake()->id, wholeTake ? whole.id : stem.id);
    }
}

TEST_F(TakeParts, WithTheTakeRefusalsInTheirOrder) {
    const Take take = addTake(0);
    InstrumentPart unlinked = part();
    parts->withTake().playWithTake(unlinked, song(), false);
    EXPECT_EQ(parts->errorMessage(),
              "\u201CKeys\u201D doesn't know which beats of its take it's on yet. Use Redo from "
              "Take first.");

    InstrumentPart elsewhere = part();
    // Only this copy is changed, not the song's record, so the answer goes by the part that is
    // passed in. The random id belongs to no take of the song.
    elsewhere.setMadeFrom(PartSource{UUID::random(), "whole", 1});
    parts->withTake().playWithTake(elsewhere, song(), false);
    EXPECT_EQ(parts->errorMessage(),
              "The recording \u201CKeys\u201D was made from isn't in this song any more, so it "
              "can't be played along with it.");

    const InstrumentPart linked = linkTo(take);
    // The take stays in the song while its file is away. The file is put back afterwards, or the
    // last case would stop at this refusal and never get to the beats.
    fs::rename(songFolder / "takes" / "take.wav", dir / "away.wav");
    parts->withTake().playWithTake(linked, song(), false);
    EXPECT_EQ(parts->errorMessage(), "The recording \u201CTake 1\u201D isn't here any more.");
    fs::rename(dir / "away.wav", songFolder / "takes" / "take.wav");

    // A single beat gives no distance between beats to line the part up with. Unlike the refusals
    // above, this one is checked after settle(), and it must leave neither a part in preparation
    // nor an overlay.
    changeSong([&](SongMeta& meta) { meta.takes.front().beats->times.resize(1); });
    parts->withTake().playWithTake(part(), song(), false);
    settle();
    EXPECT_EQ(parts->errorMessage(),
              "No steady beat was found in \u201CTake 1\u201D, so the part can't be lined up "
              "with it.");
    EXPECT_EQ(parts->withTake().preparingWithTake(), std::nullopt);
    EXPECT_EQ(player->mixer().overlay(), std::nullopt);
}

TEST_F(TakeParts, BarOneMovedLaterMovesTheLinkedNotesEarlier) {
    // Bar one moves from beat 0 to beat 1, so the notes move one quarter earlier. A note at 1 goes
    // to 0 and the part keeps its first bar. A note at 0 would go to -1, so the part starts a bar
    // earlier, at bar 0, and the note lands on -1 + 4 = 3.
    const struct {
        double start, movedTo;
        std::int64_t firstBar;
    } cases[] = {{1, 0, 1}, {0, 3, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.start);
        Library library = *model->library();
        SongParts(library).savePartNotes({PartNote(60, QuarterNotes(c.start), QuarterNotes(1), 90)},
                                         std::nullopt, keys, songFolder);
        // The second round uses the take made in the first, and linkTo() sets the first bar back
        // to 1, from which both rows of the table count.
        const Take take = song().takes().empty() ? addTake(0) : song().takes().front();
        // An edit not made by the move: its velocity of 80 must survive, while its undo step must
        // go, because it holds the notes at their old places.
        parts->applyEdit({PartNote(60, QuarterNotes(c.start), QuarterNotes(1), 80)}, {}, "Velocity",
                         linkTo(take).id, song().id());
        parts->followBarOne(take, song(), 1);
        settle();
        EXPECT_EQ(notes(), std::vector{PartNote(60, QuarterNotes(c.movedTo), QuarterNotes(1), 80)});
        EXPECT_EQ(part().madeFrom()->firstBar, c.firstBar);
        EXPECT_FALSE(parts->undoHistory().canUndo(part(), song())) << "the old steps no longer fit";
    }
}

TEST_F(TakeParts, TwoQuickBarOneMovesBothMoveTheLinkedPart) {
    const Take take = linkedFromBarTwo();
    // Both moves from the song as shown before either: no load in between.
    const SongNode shown = song();
    // Each move shifts bar one by four beats, a whole bar, so the notes keep their places and only
    // the first bar changes: 2, 1, 0. Both calls get a song that still says 2; had the second
    // counted from that, the result would be 1.
    parts->followBarOne(take, shown, 4);
    parts->followBarOne(take, shown, 4);
    settle();
    EXPECT_EQ(part().madeFrom()->firstBar, 0) << "a bar earlier twice";
    EXPECT_EQ(notes(), std::vector{PartNote(60, QuarterNotes(0), QuarterNotes(1), 90)});
}

// The takes model hands over the song as the snapshot shows it; the move reads the song's
// record again, which replaces that snapshot, and still goes on from the song it was given.
TEST_F(TakeParts, ABarOneMoveGivenTheShownSongOutlivesTheSnapshotItReplaces) {
    const Take take = linkedFromBarTwo();
    // Another writer's change the snapshot does not show yet.
    Library library = *model->library();
    // Written through a copy of the library, so the file says E minor while the model's snapshot
    // still has the old key.
    library.updateMeta<SongMeta>(songFolder, [](SongMeta& meta) { meta.key = "E minor"; });
    std::vector<std::pair<UUID, UUID>> moved;
    QObject::connect(parts.get(), &PartsModel::partsOfTakeMoved,
                     [&](const UUID& takeID, const UUID& songID, std::int64_t) {
                         moved.emplace_back(takeID, songID);
                     });
    // The snapshot's own song is handed over here, not a copy kept by the test as `shown` is
    // above. That makes the call depend on the song outliving the snapshot.
    parts->followBarOne(take, *model->snapshot().song(songID), 4);
    settle();
    EXPECT_EQ(part().madeFrom()->firstBar, 1);
    // The move works on the record as it is on disk, so the other writer's key is still there next
    // to the new first bar.
    EXPECT_EQ(song().meta.key, "E minor");
    // One move gives exactly one signal, with the ids of the take and of the song it was given.
    EXPECT_EQ(moved, (std::vector<std::pair<UUID, UUID>>{{take.id, songID}}));
}

}  // namespace
}  // namespace cadrillo
