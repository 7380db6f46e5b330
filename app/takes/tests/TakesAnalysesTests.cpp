// The takes' analyses: made once in the background, held, cached on disk beside the
// application's other caches, and not made again for a file that failed until it changes.

#include <gtest/gtest.h>

#include <QSignalSpy>

#include "app/testing/TakesFixture.h"
#include "core/analysis/TakeAnalysisCache.h"
#include "core/testing/RecordFiles.h"
#include "platform/audio/RecordingNote.h"

namespace cadrillo {
namespace {

using namespace testsupport;

// Gives the tests a song with one take at 120 and counts the analyses a watched model starts. A
// model's answers can come from its memory, from the cache on disk or from a new analysis; the
// count tells the last from the other two, and a second model on the same cache shows the middle
// one, as its memory is empty.
class TakeAnalyses : public TakesTest {
  protected:
    void SetUp() override {
        TakesTest::SetUp();
        songFolder = addSong("Song", {});
        // The length is checked as 0.5 s below, which makes these 8000 samples a second. The
        // constant level gives a peak that can be compared exactly.
        writeAudio(file("tone.wav"), std::vector<float>(4000, 0.25f));
        take = addTake(songFolder, "tone.wav", 120);
        watch(*takes);
    }
    const SongNode& song() const { return songNode(songFolder); }
    fs::path file(const std::string& name) const { return songFolder / "takes" / name; }
    // Spelled out instead of asked from the model, so a change of the cache's place is noticed.
    fs::path cacheFile(const UUID& id) const {
        return dir / "cache" / "Cadrillwork" / "Takes" / (id.text() + ".json");
    }
    // Counts the analyses the model starts.
    void watch(TakesModel& model) {
        starts = 0;
        // The signal comes when an analysis begins and when it ends, so only a growing set counts:
        // sizes 0, 1, 0 make one start. Watching another model sets the count back to zero; a test
        // that still needs the old number has to read it first.
        QObject::connect(&model, &TakesModel::analyzingChanged, [this, &model] {
            if (model.analyzing().size() > running) ++starts;
            running = model.analyzing().size();
        });
    }
    // Analyses the take on the model and gives what it then holds.
    TakeAnalysis analysed(TakesModel& model, const Take& analysedTake) {
        // For a take the model doesn't hold yet, since the first answer has to be empty. It throws
        // when nothing arrives, as a function that returns a value can't use the fatal assertions.
        EXPECT_FALSE(model.ensureAnalysis(analysedTake, song()));
        settle();
        const auto held = model.analyses().find(analysedTake.id);
        if (held == model.analyses().end()) throw std::runtime_error("nothing was analysed");
        return held->second;
    }

    fs::path songFolder;
    Take take;
    int starts = 0;
    std::size_t running = 0;
};

TEST_F(TakeAnalyses, AnalysesATakeOnceInTheBackgroundThenGivesWhatItHolds) {
    EXPECT_FALSE(takes->ensureAnalysis(take, song()));
    EXPECT_FALSE(takes->ensureAnalysis(take, song()));
    // Both calls are made before events run, so the second must be matched to the first while the
    // set of running analyses is still empty.
    EXPECT_TRUE(takes->analyzing().empty()) << "nothing changes before the caller is done";
    settle();
    EXPECT_EQ(starts, 1) << "the second call finds the first one running";
    ASSERT_TRUE(takes->analyses().contains(take.id));
    const TakeAnalysis held = takes->analyses().at(take.id);
    EXPECT_NEAR(held.waveform.duration.value(), 0.5, 1e-9);
    EXPECT_EQ(held.waveform.peaks.front(), 0.25f);
    EXPECT_TRUE(takes->analyzing().empty());

    // Answered at once from memory, with no new start.
    EXPECT_EQ(takes->ensureAnalysis(take, song()), held);
    settle();
    EXPECT_EQ(starts, 1);
    EXPECT_TRUE(fs::is_regular_file(cacheFile(take.id)));
    EXPECT_EQ(takes->cache().folder(), dir / "cache" / "Cadrillwork" / "Takes");
}

TEST_F(TakeAnalyses, ALaterRunReadsTheCacheUntilTheFileChanges) {
    const TakeAnalysis first = analysed(*takes, take);

    // Shares the cache on disk but holds nothing in memory, like the application started again.
    auto later = makeTakes();
    watch(*later);
    QSignalSpy changed(later.get(), &TakesModel::analysesChanged);
    EXPECT_FALSE(later->ensureAnalysis(take, song())) << "the cache is read on the pool";
    EXPECT_FALSE(later->ensureAnalysis(take, song()));
    EXPECT_TRUE(later->analyses().empty());
    settle();
    EXPECT_EQ(later->analyses().at(take.id), first);
    // One change for two requests: they share a single read of the cache. The zero starts that
    // follow show that reading it doesn't count as an analysis.
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(starts, 0);
    EXPECT_EQ(later->ensureAnalysis(take, song()), first);

    // A model gone before the cache's answer came back is never called.
    auto gone = makeTakes();
    EXPECT_FALSE(gone->ensureAnalysis(take, song()));
    // Destroyed with its request still open; settling afterwards gives a late answer the chance to
    // reach the dead model.
    gone.reset();
    settle();

    // Half as many samples, so 0.25 s instead of 0.5 s: an answer taken from the old entry would
    // show in the duration.
    writeAudio(file("tone.wav"), std::vector<float>(2000, 0.5f));
    auto afterChange = makeTakes();
    watch(*afterChange);
    const TakeAnalysis again = analysed(*afterChange, take);
    EXPECT_EQ(starts, 1);
    EXPECT_NEAR(again.waveform.duration.value(), 0.25, 1e-9);
    EXPECT_EQ(afterChange->cache().load(take.id, file("tone.wav")), again);
}

TEST_F(TakeAnalyses, ADamagedCacheEntryIsNeverTakenAndIsMadeAgain) {
    const TakeAnalysis first = analysed(*takes, take);
    const std::string written = readFile(cacheFile(take.id));
    std::string oldFormat = written;
    const std::string version =
        "\"formatVersion\":" + std::to_string(TakeAnalysis::currentFormatVersion);
    // Replacing at a position that wasn't found would throw, so the text is looked for first.
    ASSERT_NE(oldFormat.find(version), std::string::npos);
    oldFormat.replace(
        oldFormat.find(version), version.size(),
        "\"formatVersion\":" + std::to_string(TakeAnalysis::currentFormatVersion - 1));

    // Three kinds of damage: no valid text at all, an entry cut off halfway, and a complete entry
    // that differs just in carrying the previous format's number.
    for (const std::string& damaged :
         {std::string("not an analysis"), written.substr(0, written.size() / 2), oldFormat}) {
        SCOPED_TRACE(damaged);
        writeFile(cacheFile(take.id), damaged);
        // A new model for each damage, because the first one would answer from memory and never
        // look at the file.
        auto later = makeTakes();
        watch(*later);
        EXPECT_EQ(analysed(*later, take), first);
        EXPECT_EQ(starts, 1);
        EXPECT_EQ(later->cache().load(take.id, file("tone.wav")), first) << "the entry is whole";
    }
}

TEST_F(TakeAnalyses, AFileThatFailedIsNotReadAgainUntilItChanges) {
    writeFile(file("broken.wav"), "no audio here");
    const Take broken = addTake(songFolder, "broken.wav", 120);
    EXPECT_FALSE(takes->ensureAnalysis(broken, song()));
    settle();
    EXPECT_EQ(starts, 1);
    EXPECT_FALSE(takes->analyses().contains(broken.id));
    EXPECT_FALSE(takes->errorMessage()) << "a failed analysis says nothing";
    ASSERT_TRUE(takes->failedAnalyses().contains(broken.id));
    // The failure is kept with the file's stamp. A later request compares it with the file as it
    // is then, which is how the unchanged file is passed over and the rewritten one is read.
    EXPECT_EQ(takes->failedAnalyses().at(broken.id), TakeAnalysisCache::stamp(file("broken.wav")));

    EXPECT_FALSE(takes->ensureAnalysis(broken, song()));
    settle();
    EXPECT_EQ(starts, 1) << "the unchanged file is not read again";

    writeAudio(file("broken.wav"), std::vector<float>(800, 0.5f));
    EXPECT_FALSE(takes->ensureAnalysis(broken, song()));
    settle();
    // Counted over the whole test: the failed first attempt and the one after the rewrite. The
    // request in between added none.
    EXPECT_EQ(starts, 2);
    EXPECT_TRUE(takes->analyses().contains(broken.id));
    EXPECT_FALSE(takes->failedAnalyses().contains(broken.id)) << "success clears the failure";
}

TEST_F(TakeAnalyses, ATakeWhoseStoredNameIsNoPlainFileNameIsNotRead) {
    // The first name leads back to the real tone.wav, so it is refused for its form and not
    // because the file is missing.
    for (const std::string& name : {std::string("../takes/tone.wav"), std::string("..")}) {
        SCOPED_TRACE(name);
        Take outside = take;
        // A new id, so nothing held or cached for the ordinary take can answer for this one.
        outside.id = UUID::random();
        outside.file = name;
        EXPECT_FALSE(takes->ensureAnalysis(outside, song()));
        // Asked for directly as well, so the check can't sit in ensureAnalysis alone.
        takes->startAnalysis(outside, song(), true);
        settle();
        EXPECT_EQ(starts, 0);
        EXPECT_FALSE(takes->analyses().contains(outside.id));
    }
}

TEST_F(TakeAnalyses, ATempoIsEstimatedForImportedTakesAndTakesWithoutATempo) {
    struct Case {
        std::optional<std::int64_t> bpm;
        bool imported;
        bool tempo;
    };
    for (const Case& c :
         std::vector<Case>{{std::nullopt, false, true}, {120, true, true}, {120, false, false}}) {
        SCOPED_TRACE(::testing::Message() << c.bpm.value_or(0) << " " << c.imported);
        const Take planned = addTake(songFolder, "tone.wav", c.bpm, c.imported);
        // Tells whether an estimate was made, not whether it found a beat: the estimate's own bpm
        // can be empty, and this tone is a constant level.
        EXPECT_EQ(analysed(*takes, planned).tempo.has_value(), c.tempo);
    }

    // A take held without a tempo is analysed again when one is asked for, only then.
    takes->startAnalysis(take, song(), false);
    settle();
    ASSERT_TRUE(takes->analyses().contains(take.id));
    const int before = starts;
    // What is held already suffices when no tempo is asked for, so nothing starts.
    takes->startAnalysis(take, song(), false);
    settle();
    EXPECT_EQ(starts, before);
    // Now the held analysis lacks something, so one more start is due, and its result replaces the
    // entry in memory and on disk.
    takes->startAnalysis(take, song(), true);
    settle();
    EXPECT_EQ(starts, before + 1);
    EXPECT_TRUE(takes->analyses().at(take.id).tempo);
    EXPECT_TRUE(takes->cache().load(take.id, file("tone.wav"))->tempo);
}

// Files two recordings, one without a tempo and one at 120, and expects an analysis just for the
// first, without ensureAnalysis being called.
TEST_F(TakeAnalyses, FilingARecordingWithoutATempoAnalysesItsTempo) {
    struct Case {
        std::optional<std::int64_t> bpm;
        bool analysed;
    };
    const fs::path folder = takes->recorder().folder();
    fs::create_directories(folder);
    for (const Case& c : std::vector<Case>{{std::nullopt, true}, {120, false}}) {
        SCOPED_TRACE(c.bpm.value_or(0));
        Take recorded(UUID::random(), "", "Take", Date());
        if (c.bpm) recorded.bpm = MeterBPM(*c.bpm);
        const fs::path audio = folder / (recorded.id.text() + ".wav");
        // The same 22050 goes into making the clicks and writing the file; if the two differed,
        // the tempo read back would be off by their ratio.
        writeAudio(audio, clickTrack(120, 12, 22050), 22050);
        takes->fileRecording(RecordingNote{song().id(), recorded}, audio);
        settle();
        ASSERT_FALSE(fs::exists(audio)) << "filed into the song";
        EXPECT_EQ(takes->analyses().contains(recorded.id), c.analysed);
        if (!c.analysed) continue;
        const TakeAnalysis& analysis = takes->analyses().at(recorded.id);
        ASSERT_TRUE(analysis.tempo && analysis.tempo->bpm);
        // An estimate from audio, so it may be off by up to one beat a minute.
        EXPECT_NEAR(analysis.tempo->bpm->value(), 120, 1);
        EXPECT_TRUE(fs::is_regular_file(cacheFile(recorded.id)));
    }
    // Counted over both cases, so the recording that has its tempo started nothing, not even an
    // analysis that failed.
    EXPECT_EQ(starts, 1);
}

}  // namespace
}  // namespace cadrillo
