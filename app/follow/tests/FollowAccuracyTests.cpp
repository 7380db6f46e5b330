// The follow job on real audio: lyric lines sung (espeak-ng words on a melody) over a
// band and placed by the word listener, chords heard by the note model, and a chords take
// recorded later lined up by its offset.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>

#include "app/testing/FollowFixture.h"
#include "app/testing/FollowSongs.h"
#include "core/follow/LyricAligner.h"
#include "core/library/PrivateFolder.h"
#include "core/testing/TempDir.h"
#include "platform/audio/SystemAudioFileOpener.h"
#include "platform/audio/tests/WavWriting.h"
#include "platform/speech/WordListener.h"

namespace cadrillo {
namespace {

using testsupport::mustRun;
using testsupport::quoted;

constexpr double rate = 44100;

class FollowOnAudio : public testsupport::FollowTest {
  protected:
    // A take of the song made of these samples at 44.1 kHz.
    Take addAudio(const std::string& file, const std::vector<float>& samples) {
        const Take take = add(file);
        testsupport::writeFloatWAV(song().takesFolder() / file, {samples},
                                   static_cast<std::uint32_t>(rate));
        return take;
    }
    static void mixInto(std::vector<float>& mix, const std::vector<float>& part, double gain,
                        std::size_t at = 0) {
        if (mix.size() < at + part.size()) mix.resize(at + part.size(), 0.0f);
        for (std::size_t i = 0; i < part.size(); ++i)
            mix[at + i] += static_cast<float>(gain) * part[i];
    }
    static void scaleToPeak(std::vector<float>& samples, float peak) {
        float largest = 0;
        for (float x : samples)
            largest = std::max(largest, std::abs(x));
        if (largest > 0)
            for (auto& x : samples)
                x *= peak / largest;
    }
};

// A song of 22 lines for the sung measurement: a verse, a chorus, an instrumental break,
// a verse, the chorus again and an outro, after an intro where only the band plays.
constexpr const char* sungSongLyrics =
    "[Verse 1]\n"
    "Morning rain upon the window\n"
    "Coffee cooling in my hand\n"
    "Every headline says tomorrow\n"
    "Nobody tells me when\n"
    "Pages turning in the hallway\n"
    "Footsteps fading down the stairs\n"
    "\n[Chorus]\n"
    "Sing me something slow and easy\n"
    "Carry me across the river\n"
    "Hold the lantern high above us\n"
    "Till the thunder rolls away\n"
    "\n[Verse 2]\n"
    "Letters waiting on the table\n"
    "Twelve of them are still unopened\n"
    "Someone whistles by the gate\n"
    "Shadows lean against the fences\n"
    "Swallows gather on the wire\n"
    "Summer slipping through the cracks\n"
    "\n[Chorus]\n"
    "Sing me something slow and easy\n"
    "Carry me across the river\n"
    "Hold the lantern high above us\n"
    "Till the thunder rolls away\n"
    "\n[Outro]\n"
    "Morning rain upon the window\n"
    "Coffee cooling in my hand\n";

// Bars the band plays alone before a line: the intro, the break after the first chorus,
// a turn before the outro.
int barsAloneBefore(std::size_t line) {
    return line == 0 ? 4 : line == 10 ? 4 : line == 20 ? 2 : 0;
}

struct SungSong {
    std::vector<float> vocals;                     // at 44.1 kHz
    std::vector<double> starts;                    // each line's first sound
    std::vector<std::pair<double, double>> alone;  // stretches where nobody sings
};

// The song sung: each word by espeak-ng at the next pitch of a fixed melody, its silences
// trimmed, slowed by sox to 0.72 of its speed (its dither repeatable, so that every run
// hears the same samples), on the next eighth at 90 BPM, each line from a bar line, the
// band's bars alone between.
SungSong sungSong(const fs::path& folder) {
    const double eighth = 60.0 / 90 / 2, bar = 8 * eighth;
    const int melody[] = {40, 55, 48, 62, 52, 45, 58, 50};
    SungSong song;
    std::map<std::pair<std::string, int>, std::vector<float>> sung;
    double t = 0, lastSound = 0;
    std::size_t note = 0;
    const auto lines = LyricAligner::lyricLines(sungSongLyrics);
    for (std::size_t l = 0; l < lines.size(); ++l) {
        t = std::ceil(t / bar - 1e-9) * bar + barsAloneBefore(l) * bar;
        if (barsAloneBefore(l) > 0) song.alone.emplace_back(lastSound, t);
        song.starts.push_back(t);
        for (const auto& word : LyricAligner::words(lines[l])) {
            const int pitch = melody[note++ % 8];
            auto& samples = sung[{word, pitch}];
            if (samples.empty()) {
                const auto file = folder / "word.wav";
                mustRun("espeak-ng -v en-us -s 150 -p " + std::to_string(pitch) + " --stdout " +
                        quoted(fs::path(word)) + " | sox -q -R -t wav - -b 16 " + quoted(file) +
                        " silence 1 0.01 0.5% reverse silence 1 0.01 0.5% reverse tempo -s "
                        "0.72 rate 44100");
                samples = testsupport::decodeWithOurReader(file).mono();
            }
            const auto at = static_cast<std::size_t>(std::lround(t * rate));
            if (song.vocals.size() < at + samples.size())
                song.vocals.resize(at + samples.size(), 0.0f);
            for (std::size_t i = 0; i < samples.size(); ++i)
                song.vocals[at + i] += samples[i];
            lastSound = t + static_cast<double>(samples.size()) / rate;
            t = std::ceil(lastSound / eighth - 1e-9) * eighth;
        }
        t += eighth;
    }
    return song;
}

std::vector<testsupport::BandChord> octaveUp() {
    auto chords = testsupport::bandChords;
    for (auto& chord : chords)
        for (auto& note : chord.voicing)
            note += 12;
    return chords;
}

std::size_t placedWithin(const std::vector<LyricLineTiming>& timings,
                         const std::vector<double>& truth, double tolerance) {
    std::size_t placed = 0;
    for (std::size_t k = 0; k < truth.size() && k < timings.size(); ++k)
        if (std::abs(timings[k].start.value() - truth[k]) <= tolerance) ++placed;
    return placed;
}

// The lines that start well inside a stretch where only the band plays.
std::size_t placedWhereNobodySings(const std::vector<LyricLineTiming>& timings,
                                   const std::vector<std::pair<double, double>>& alone) {
    std::size_t inside = 0;
    for (const auto& timing : timings)
        for (const auto& [from, to] : alone)
            if (timing.start.value() > from + 0.3 && timing.start.value() < to - 0.3) ++inside;
    return inside;
}

std::string offsetsText(const std::vector<LyricLineTiming>& timings,
                        const std::vector<double>& truth) {
    std::string out;
    char one[32];
    for (std::size_t k = 0; k < truth.size() && k < timings.size(); ++k) {
        std::snprintf(one, sizeof one, " %+.2f", timings[k].start.value() - truth[k]);
        out += one;
    }
    return out;
}

TEST_F(FollowOnAudio, SungLinesOverABandArePlacedByTheFollow) {
    writeSongText(LibraryLayout::lyricsFileName, sungSongLyrics);
    // Chords are not what is measured here: none are heard.
    following->steps.recognise = [](auto&&...) { return std::vector<ChordSpan>{}; };
    // The words the follow hears, kept.
    std::vector<HeardWord> heard;
    following->steps.listen = [&heard, listen = following->steps.listen](
                                  const fs::path& words, const std::vector<std::string>& lines,
                                  const std::function<void()>& notice, std::stop_token stop) {
        heard = listen(words, lines, notice, std::move(stop));
        return heard;
    };
    auto sung = sungSong(dir.path());
    const auto& truth = sung.starts;
    ASSERT_EQ(truth.size(), 22u);
    const int bars = static_cast<int>(std::ceil(static_cast<double>(sung.vocals.size()) / rate /
                                                (8 * 60.0 / 90 / 2))) +
                     1;
    const auto backing =
        testsupport::normalisedMono(testsupport::renderBand(dir / "backing.wav", 90, bars));
    scaleToPeak(sung.vocals, 1);

    struct Level {
        const char* name;
        double vocalsGain;
        double share;
    };
    for (const Level level :
         {Level{"+6 dB", std::pow(10.0, 6.0 / 20), 0.8}, Level{"equal", 1.0, 0.6}}) {
        SCOPED_TRACE(level.name);
        std::vector<float> mix;
        mixInto(mix, backing, 1);
        mixInto(mix, sung.vocals, level.vocalsGain);
        scaleToPeak(mix, 0.9f);
        const Take take = addAudio(std::string("sung ") + level.name + ".wav", mix);
        following->follow(take, song(), false);
        runFollow();
        const auto timings = stored(take.id).lyricTimeline.value_or(std::vector<LyricLineTiming>{});
        const std::size_t placed = placedWithin(timings, truth, 0.3);
        const std::size_t astray = placedWhereNobodySings(timings, sung.alone);
        std::size_t wordsAstray = 0;
        for (const auto& word : heard)
            for (const auto& [from, to] : sung.alone)
                if (word.start.value() > from + 0.3 && word.start.value() < to - 0.3) ++wordsAstray;

        std::printf(
            "Vocals %s: lines within 0.3 s %zu of %zu, %zu where nobody sings (words heard "
            "there %zu)\n  offsets%s\n",
            level.name, placed, truth.size(), astray, wordsAstray,
            offsetsText(timings, truth).c_str());
        RecordProperty(std::string("placed ") + level.name, static_cast<int>(placed));
        EXPECT_GE(static_cast<double>(placed), level.share * static_cast<double>(truth.size()));
        EXPECT_EQ(astray, 0u);
        EXPECT_EQ(wordsAstray, 0u);
        EXPECT_EQ(following->followMessage(), std::nullopt);
    }
}

// The word listener's language model of the lyrics lies in the user's work folder while
// the recogniser loads it, never in the shared temporary folder, and is gone afterwards; a
// work folder others may open gets none, and nothing is heard.
TEST_F(FollowOnAudio, TheLyricsModelIsWrittenToTheWorkFolderAlone) {
    const fs::path shared = dir / "shared-tmp";
    fs::create_directories(shared);
    const testsupport::TemporaryFolderOverride temporary(shared);
    const fs::path spoken = dir / "spoken.wav";
    mustRun("espeak-ng -v en-us -s 140 --stdout " + quoted(fs::path("hello world")) +
            " | sox -q -t wav - -c 2 " + quoted(spoken) + " rate 44100 pad 0.5 0.5");
    const fs::path work = model->services().workFolder;
    const std::vector<std::string> lines{"Hello world"};
    const auto heard = following->steps.listen(spoken, lines, {}, {});
    std::vector<std::string> words;
    for (const auto& word : heard)
        words.push_back(word.text);
    EXPECT_EQ(words, (std::vector<std::string>{"hello", "world"}));
    ASSERT_TRUE(fs::is_directory(work));
    for (const auto& entry : fs::directory_iterator(work))
        EXPECT_FALSE(entry.path().filename().string().starts_with("lyrics-")) << entry.path();

    fs::permissions(work, fs::perms::all);
    EXPECT_THROW(following->steps.listen(spoken, lines, {}, {}), PrivateFolder::Refused);
    EXPECT_TRUE(fs::is_empty(shared)) << "the shared temporary folder gets nothing";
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
    mixInto(delayed, chordsOnly, 0.8, static_cast<std::size_t>(late * rate));
    const Take take = addAudio("take.wav", band);
    const Take chords = addAudio("chords take.wav", delayed);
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
    for (std::size_t bar = 0; bar < spans.size(); ++bar)
        EXPECT_NEAR(spans[bar].start.value(), 2.0 * static_cast<double>(bar), 0.05);
}

}  // namespace
}  // namespace cadrillo
