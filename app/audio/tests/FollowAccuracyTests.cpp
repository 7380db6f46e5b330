// The follow job on real audio: lyric lines sung (espeak-ng words on a melody) over a
// band and placed by the word listener, chords heard by the note model, and a chords take
// recorded later lined up by its offset.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "app/audio/tests/FollowFixture.h"
#include "app/audio/tests/FollowSongs.h"
#include "core/follow/LyricAligner.h"
#include "core/testing/SampleLyrics.h"
#include "platform/audio/SystemAudioFileOpener.h"
#include "platform/audio/tests/WavWriting.h"
#include "platform/speech/WordListener.h"

namespace cadrillo {
namespace {

using testsupport::mustRun;
using testsupport::quoted;

// Sample rate of the written takes and of the sung vocals, so a time in seconds times this is an
// index into their samples.
constexpr double rate = 44100;

// Puts synthesised samples into the fixture's song as takes, so the follow reads them from disk
// like recorded ones.
class FollowOnAudio : public testsupport::FollowTest {
  protected:
    // A take of the song made of these samples at 44.1 kHz.
    Take addAudio(const std::string& file, const std::vector<float>& samples) {
        // The WAV must bear the same file name as the take, since the name is what ties the record
        // to its audio in the takes folder.
        const Take take = add(file);
        testsupport::writeFloatWAV(song().takesFolder() / file, {samples},
                                   static_cast<std::uint32_t>(rate));
        return take;
    }
    static void mixInto(std::vector<float>& mix, const std::vector<float>& part, double gain,
                        std::size_t at = 0) {
        // The mix grows with silence to hold the part and is never cut. With `at` beyond its end
        // the gap stays zero, which is how a part can be given a late start.
        if (mix.size() < at + part.size()) mix.resize(at + part.size(), 0.0f);
        for (std::size_t i = 0; i < part.size(); ++i)
            mix[at + i] += static_cast<float>(gain) * part[i];
    }
    static void scaleToPeak(std::vector<float>& samples, float peak) {
        float largest = 0;
        for (float x : samples)
            largest = std::max(largest, std::abs(x));
        // Silent or empty samples are left as they are, since scaling them would divide by zero.
        if (largest > 0)
            for (auto& x : samples)
                x *= peak / largest;
    }
};

// The sample lyrics sung: each word by espeak-ng at the next pitch of a fixed melody, its
// silences trimmed, slowed by sox to 0.72 of its speed, on the next eighth at 90 BPM, each
// line from a bar line. Gives the vocals at 44.1 kHz and the time each line starts.
std::pair<std::vector<float>, std::vector<double>> sungLyrics(const fs::path& folder) {
    // At 90 BPM an eighth lasts 0.333 s and a bar of eight of them 2.667 s.
    const double eighth = 60.0 / 90 / 2, bar = 8 * eighth;
    // Pitch settings for espeak-ng's -p option. The count runs on across lines, so the ninth word
    // sung takes the first pitch again, wherever it stands.
    const int melody[] = {40, 55, 48, 62, 52, 45, 58, 50};
    std::vector<float> vocals;
    std::vector<double> starts;
    // Singing begins at the second bar, which leaves the band one bar alone.
    double t = bar;
    std::size_t note = 0;
    const auto lines = LyricAligner::lyricLines(testsupport::sampleLyrics);
    for (std::size_t l = 0; l < lines.size(); ++l) {
        // Rounds up to a bar line. The 1e-9 keeps a time already on one from being pushed a whole
        // bar on by rounding error, as when t / bar comes out a hair above 2.
        t = std::ceil(t / bar - 1e-9) * bar;
        starts.push_back(t);
        const auto words = LyricAligner::words(lines[l]);
        for (std::size_t w = 0; w < words.size(); ++w) {
            const auto raw = folder / "raw.wav";
            const auto sung =
                folder / ("word" + std::to_string(l) + "-" + std::to_string(w) + ".wav");
            mustRun("espeak-ng -v en-us -s 150 -p " + std::to_string(melody[note++ % 8]) + " -w " +
                    quoted(raw) + " " + quoted(fs::path(words[w])));
            // The silence effect trims just the front, so the sound is reversed, trimmed again and
            // turned back. The tempo effect then makes the word about 1.39 times as long without
            // changing its pitch.
            mustRun("sox -q " + quoted(raw) + " -b 16 " + quoted(sung) +
                    " silence 1 0.01 0.5% reverse silence 1 0.01 0.5% reverse tempo -s 0.72 "
                    "rate 44100");
            const auto samples = testsupport::decodeWithOurReader(sung).mono();
            const auto at = static_cast<std::size_t>(std::lround(t * rate));
            if (vocals.size() < at + samples.size()) vocals.resize(at + samples.size(), 0.0f);
            for (std::size_t i = 0; i < samples.size(); ++i)
                vocals[at + i] += samples[i];
            // The next word starts on the first eighth at or after this one's end, so words don't
            // overlap. A word of 0.5 s sung at 2.667 s ends at 3.167 s, 9.5 eighths, and the next
            // starts at the tenth, 3.333 s.
            t = std::ceil((t + static_cast<double>(samples.size()) / rate) / eighth - 1e-9) *
                eighth;
        }
        // Leaves at least an eighth of rest between lines. A line whose last word ends right at a
        // bar line therefore sends the next line one bar further.
        t += eighth;
    }
    return {vocals, starts};
}

// The band's chords with each note twelve semitones higher, made on a copy so that the shared
// table stays as it is.
std::vector<testsupport::BandChord> octaveUp() {
    auto chords = testsupport::bandChords;
    for (auto& chord : chords)
        for (auto& note : chord.voicing)
            note += 12;
    return chords;
}

// Compares by position, so timing k must belong to line k. Lines without a timing count as not
// placed.
std::size_t placedWithin(const std::vector<LyricLineTiming>& timings,
                         const std::vector<double>& truth, double tolerance) {
    std::size_t placed = 0;
    for (std::size_t k = 0; k < truth.size() && k < timings.size(); ++k)
        if (std::abs(timings[k].start.value() - truth[k]) <= tolerance) ++placed;
    return placed;
}

TEST_F(FollowOnAudio, SungLinesOverABandArePlacedByTheFollow) {
    writeSongText(LibraryLayout::lyricsFileName, testsupport::sampleLyrics);
    // Chords are not what is measured here: none are heard.
    following->steps.recognise = [](auto&&...) { return std::vector<ChordSpan>{}; };
    auto [vocals, truth] = sungLyrics(dir.path());
    ASSERT_EQ(truth.size(), 12u);
    // The vocals' length in bars, rounded up, and one more, so the band plays past the last word.
    // Vocals of 30 s fill 11.25 bars and get 13.
    const int bars = static_cast<int>(std::ceil(static_cast<double>(vocals.size()) / rate /
                                                (8 * 60.0 / 90 / 2))) +
                     1;
    const auto backing =
        testsupport::normalisedMono(testsupport::renderBand(dir / "backing.wav", 90, bars));
    // Vocals are brought to a known peak first, so that vocalsGain alone sets their level in the
    // mixes below.
    scaleToPeak(vocals, 1);

    struct Level {
        const char* name;
        double vocalsGain;
        std::size_t target;
    };
    // A gain of +6 dB is 10^(6/20), about 2 in amplitude. The target is lower at equal level,
    // where the band covers more of the words.
    for (const Level level :
         {Level{"+6 dB", std::pow(10.0, 6.0 / 20), 9}, Level{"equal", 1.0, 6}}) {
        SCOPED_TRACE(level.name);
        std::vector<float> mix;
        mixInto(mix, backing, 1);
        mixInto(mix, vocals, level.vocalsGain);
        // Scaling the finished mix keeps the balance of vocals and band while bringing the sum
        // below full scale.
        scaleToPeak(mix, 0.9f);
        const Take take = addAudio(std::string("sung ") + level.name + ".wav", mix);
        following->follow(take, song(), false);
        runFollow();
        const auto timings = stored(take.id).lyricTimeline.value_or(std::vector<LyricLineTiming>{});
        const std::size_t placed = placedWithin(timings, truth, 0.3);

        // The recogniser's general model on the same take, for comparison.
        const auto heard = WordListener::listen(song().takesFolder() / take.file, {}, {}, {},
                                                SystemAudioFileOpener());
        // Printed and recorded beside the follow's own count, but no expectation rests on it.
        const std::size_t general =
            placedWithin(LyricAligner::align(testsupport::sampleLyrics, heard), truth, 0.3);
        std::printf("Vocals %s: lines within 0.3 s %zu of 12 (general model %zu of 12)\n",
                    level.name, placed, general);
        RecordProperty(std::string("placed ") + level.name, static_cast<int>(placed));
        RecordProperty(std::string("general ") + level.name, static_cast<int>(general));
        EXPECT_GE(placed, level.target);
        EXPECT_EQ(following->followMessage(), std::nullopt);
    }
}

TEST_F(FollowOnAudio, ChordsOfTheWholeTakeAreHeardWithTheSongsShapes) {
    const double bpm = 120;
    const auto band = testsupport::renderBand(dir / "band.wav", bpm, 8);
    writeSongText(LibraryLayout::chordShapesFileName, "- C\n- Am\n- F\n- G\n- Em\n- Dm\n");
    const Take take = addAudio("band.wav", testsupport::decodeWithOurReader(band).mono());
    following->follow(take, song(), false);
    runFollow();
    EXPECT_EQ(following->followMessage(), std::nullopt);
    const auto spans = stored(take.id).chordTimeline.value_or(std::vector<ChordSpan>{});
    // Eight bars of 2 s make 16 s, so a share of 0.85 allows about 2.4 s of wrong or missing
    // chords.
    const double share = testsupport::rightShare(spans, bpm, 0, 8 * 2.0);
    std::printf("Chords right %.1f %% of the time\n", 100 * share);
    EXPECT_GE(share, 0.85) << testsupport::spansText(spans);
}

TEST_F(FollowOnAudio, AChordsTakeRecordedLaterLinesUpByItsOffset) {
    const double bpm = 120, late = 2.5;
    const auto band = testsupport::normalisedMono(
        testsupport::renderBand(dir / "band.wav", bpm, 8, {.varied = true}));
    // The chords take: the band again with its piano an octave apart, starting 2.5 s later
    // in its file.
    const auto chordsOnly = testsupport::normalisedMono(
        testsupport::renderBand(dir / "chords.wav", bpm, 8, {.varied = true}, octaveUp()));
    std::vector<float> delayed;
    // Puts 110250 zero samples, 2.5 s, before the band.
    mixInto(delayed, chordsOnly, 0.8, static_cast<std::size_t>(late * rate));
    const Take take = addAudio("take.wav", band);
    const Take chords = addAudio("chords take.wav", delayed);
    // Names the second take as the song's chords take. The follow is still asked for the first
    // one.
    changeSong([&](SongMeta& meta) { meta.chordsTakeID = chords.id; });
    // Heard on the chords take: a chord a bar from its 2.5 s.
    following->steps.recognise = [&](auto&&...) {
        std::vector<ChordSpan> found;
        for (int bar = 0; bar < 8; ++bar)
            found.push_back({Seconds(late + 2 * bar),
                             Seconds(late + 2 * bar + 2),
                             testsupport::bandChords[static_cast<std::size_t>(bar)].name,
                             {},
                             false});
        return found;
    };
    following->follow(take, song(), false);
    runFollow();
    const auto spans = stored(take.id).chordTimeline.value_or(std::vector<ChordSpan>{});
    ASSERT_EQ(spans.size(), 8u) << testsupport::spansText(spans);
    // The spans must come back in the followed take's time: bar 3 is heard at 8.5 s in the chords
    // take and belongs at 6 s. Without the offset each start would be 2.5 s late.
    for (std::size_t bar = 0; bar < spans.size(); ++bar)
        EXPECT_NEAR(spans[bar].start.value(), 2.0 * static_cast<double>(bar), 0.05);
}

}  // namespace
}  // namespace cadrillo
