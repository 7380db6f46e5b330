// The beat search of the takes model on the rendered benchmark songs, each filed as a take
// of a library: the map it stores in "song.json" scored by mir_eval against the beats the
// song was written on, alone and with the song's drums as the take's Drums stem, beside
// the beat chain of the core and aubio on the same files; and the tempo the take row shows
// beside the map, for songs with and without their tempo.

#include <gtest/gtest.h>

#include <cstdio>
#include <future>
#include <map>

#include <fmt/format.h>

#include "app/follow/TakeFollowing.h"
#include "app/metronome/MetronomeModel.h"
#include "app/player/NowPlayingModel.h"
#include "app/takes/TakesModel.h"
#include "app/testing/AppModelFixture.h"
#include "app/testing/LoadLibraryNow.h"
#include "core/analysis/TakeAnalysis.h"
#include "core/library/PackageFolders.h"
#include "core/model/LibraryLayout.h"
#include "core/testing/BeatTimes.h"
#include "platform/audio/SystemAudioFileOpener.h"
#include "platform/audio/tests/KnownTruthScoring.h"

namespace cadrillo {
namespace {

namespace fs = std::filesystem;
using testsupport::AppModelTest;
using testsupport::aubioBeats;
using testsupport::fedChain;
using testsupport::mirEvalScores;
using testsupport::renderBenchmark;
using testsupport::TempDir;
using testsupport::timesJSON;
using testsupport::window;

// Songs matched by exact name that must reach a beat F of 0.9 in the first test. A benchmark song
// not listed here is held to 0.8.
const std::vector<std::string> steadyRecipes{"steady-120", "waltz-3-4", "six-eight", "doubled",
                                             "half-time-feel"};

// The song with only its drum parts.
BenchmarkSong drumsAlone(BenchmarkSong song) {
    // Only the events go; the written beats, downbeats, tempo and meter stay, so the drums line up
    // with the mix in time.
    std::erase_if(song.events, [](const auto& e) { return !BenchmarkSong::isDrum(e.part); });
    // Renders of one name write the same file, so without the suffix the drums would land on the
    // mix they belong to.
    song.name += "-drums";
    return song;
}

// `drums` may stay empty when the song is filed without its stem, as the take row test does;
// `file` reads it only when asked for the drums.
struct Rendered {
    BenchmarkSong song;
    fs::path mix, drums;
};

// What finds a filed take again on disk: the song's folder and the id of its mix, never that of
// the Drums stem.
struct Filed {
    fs::path folder;
    UUID take;
};

// Files rendered songs straight into a library on disk, has the takes model search them, and reads
// the maps back from the song's record. The order is `file` for all songs, then `searchAll`, then
// `storedBeats`.
class BeatsOfBenchmarkTakes : public AppModelTest {
  protected:
    void SetUp() override {
        Library library = makeLibrary(dir / "Lib");
        project = PackageFolders(library).createProject("Benchmarks");
        makeModel();
        await(models->opening.open(dir / "Lib", false));
        metronome = std::make_unique<MetronomeModel>(*defaults);
        nowPlaying = std::make_unique<NowPlayingModel>(*models);
        takes = std::make_unique<TakesModel>(*models, *metronome, *nowPlaying);
        new TakeFollowing(*models, *takes);
    }
    // Pending work is settled here because the models are still alive in TearDown; they go only
    // when the fixture is destroyed.
    void TearDown() override { settle(); }

    // A song of the recipe's tempo and meter whose take is the mix, with the drums as its
    // Drums stem when asked; without a tempo when the song's is not given.
    Filed file(const Rendered& r, bool withDrums, bool songTempo = true) {
        Library library = *model->library();
        // The suffixes keep apart the filings of one song within the project: "steady-200" goes in
        // once under that name and once as "steady-200 without tempo".
        const fs::path folder = PackageFolders(library).createSong(
            r.song.name + (withDrums ? " with drums" : "") + (songTempo ? "" : " without tempo"),
            project, std::nullopt);
        const fs::path takesFolder = LibraryLayout::takesFolder(folder);
        fs::create_directories(takesFolder);
        Take mix(UUID::random(), "mix.wav", "Mix", Date());
        // A link rather than a copy, so several songs can share one render. The render and the
        // library must therefore be on the same file system, or this throws.
        fs::create_hard_link(r.mix, takesFolder / mix.file);
        // The mix has to stay first: `searchAll` searches the first take of the song, and the take
        // row test reads the first take of the record.
        std::vector<Take> records{mix};
        if (withDrums) {
            Take drums(UUID::random(), "drums.wav", "Mix – Drums", Date());
            // These two fields tie the drums to the mix; a search of the mix is then handed the
            // drums file as well.
            drums.stemOf = mix.id;
            drums.stemPart = StemPart::drums;
            fs::create_hard_link(r.drums, takesFolder / drums.file);
            records.push_back(drums);
        }
        // Only the tempo can be left out. The meter is stored in both cases, so a search without a
        // tempo still knows the beats of a bar.
        library.updateMeta<SongMeta>(folder, [&](SongMeta& meta) {
            meta.takes = records;
            meta.bpm = songTempo ? std::optional(r.song.songBPM) : std::nullopt;
            meta.timeSignature = r.song.timeSignature;
        });
        return {folder, mix.id};
    }

    // Reads the song's record anew instead of using the search's result, so the scores cover what
    // was really stored. It throws when the take is gone or has no map, which fails the test.
    BeatMap storedBeats(const Filed& filed) const {
        const auto meta = model->library()->readMeta<SongMeta>(filed.folder).meta;
        for (const auto& take : meta.takes)
            if (take.id == filed.take && take.beats) return *take.beats;
        throw std::runtime_error("no beats stored");
    }

    // The beat search of each filed take, side by side; false when one found no beats.
    bool searchAll(const std::vector<Filed>& filed) {
        // The songs were written to disk behind the model's back. Until the library is read again
        // the snapshot lacks them, and the lookup below would find no song.
        loadLibraryNow(*model);
        std::vector<QFuture<std::optional<BeatMap>>> searches;
        for (const Filed& f : filed) {
            const SongNode* song =
                model->snapshot().song(model->library()->readMeta<SongMeta>(f.folder).meta.id);
            if (!song) return false;
            // The arguments are `again` false and `keepBarOne` true. A freshly filed take has no
            // map yet, so it is searched even without `again`. All searches are started before the
            // first is awaited.
            searches.push_back(takes->beats().findBeats(song->takes().front(), *song, false, true));
        }
        bool all = true;
        for (auto& search : searches) {
            awaitWithTime(search);
            // The wait stands before this line, so the remaining searches are still awaited after
            // one has failed and none is left running.
            all = all && search.result();
        }
        return all;
    }

    fs::path project;
    // Members are destroyed in reverse order, so `takes` goes before the two models it was built
    // with.
    std::unique_ptr<MetronomeModel> metronome;
    std::unique_ptr<NowPlayingModel> nowPlaying;
    std::unique_ptr<TakesModel> takes;
};

TEST_F(BeatsOfBenchmarkTakes, TheStoredBeatsAndBarOneMeetTheFloors) {
    std::vector<std::future<Rendered>> rendering;
    for (const auto& song : BenchmarkSong::all())
        rendering.push_back(std::async(std::launch::async, [song] {
            return Rendered{song, renderBenchmark(song, Seconds(3600)),
                            renderBenchmark(drumsAlone(song), Seconds(3600))};
        }));
    std::vector<Rendered> rendered;
    // Collected in the order they were started, whichever finishes first, so that index i means
    // the same song in all the lists below. A render that threw throws again here.
    for (auto& r : rendering)
        rendered.push_back(r.get());

    std::vector<std::pair<Filed, Filed>> filed;
    std::vector<Filed> searched;
    for (const auto& r : rendered) {
        filed.emplace_back(file(r, false), file(r, true));
        searched.push_back(filed.back().first);
        searched.push_back(filed.back().second);
    }
    ASSERT_TRUE(searchAll(searched));

    JSONArray pairs;
    std::vector<BeatMap> alone, withDrums;
    std::vector<std::vector<Seconds>> chain, aubio;
    for (std::size_t i = 0; i < rendered.size(); ++i) {
        const auto& r = rendered[i];
        alone.push_back(storedBeats(filed[i].first));
        withDrums.push_back(storedBeats(filed[i].second));
        // The chain is given the song's true tempo and meter. When it finds nothing an empty list
        // stands in, which keeps four pairs for each song.
        const auto found = fedChain(r.mix)->finish(r.song.songBPM, r.song.timeSignature);
        chain.push_back(found ? found->beats : std::vector<Seconds>{});
        aubio.push_back(aubioBeats(r.mix));
        // The order fixes where the scores lie: alone, with drums, chain, aubio. Song i has them
        // at 4i to 4i + 3, so song 2 has 8, 9, 10 and 11. The pointers are used up before the next
        // round grows the lists.
        for (const auto* beats :
             {&alone.back().times, &withDrums.back().times, &chain.back(), &aubio.back()})
            pairs.push_back(JSONValue(JSONArray{timesJSON(r.song.beats), timesJSON(*beats)}));
    }
    TempDir scratch;
    const auto f = mirEvalScores(pairs, scratch.path());
    ASSERT_EQ(f.size(), 4 * rendered.size());

    // Compares the time of the beat that `barOne` indexes with the first written downbeat only. A
    // bar one on a later bar is wrong: at 120 BPM in 4/4 it lies 2 s off.
    auto barOneRight = [](const BeatMap& map, const BenchmarkSong& song) {
        return std::fabs((map.times[static_cast<std::size_t>(map.barOne)] - song.downbeats.front())
                             .value()) <= window;
    };
    std::string table = fmt::format(
        "Beat F at 70 ms (mir_eval) of the map the takes model stored, alone and with a Drums "
        "stem,\nbeside the core's beat chain and aubio beat on the same mix; bar one within "
        "70 ms.\n{:<16} {:>6} {:>6} {:>7} {:>6} {:>6} | {:>8} {:>8}\n",
        "song", "job", "drums", "origin", "chain", "aubio", "bar one", "drums");
    int barOnesAlone = 0, barOnesWithDrums = 0;
    for (std::size_t i = 0; i < rendered.size(); ++i) {
        const auto& song = rendered[i].song;
        const bool steady =
            std::find(steadyRecipes.begin(), steadyRecipes.end(), song.name) != steadyRecipes.end();
        const double floor = steady ? 0.9 : 0.8;
        EXPECT_GE(f[4 * i], floor) << song.name;
        EXPECT_GE(f[4 * i + 1], floor) << song.name << " with drums";
        EXPECT_EQ(alone[i].origin, BeatMap::Origin::take) << song.name;
        // Only a song whose drums play from the first bar must take its beats from the stem. For
        // the others the origin is shown in the table but not checked. This relies on `recipes()`
        // having the order of `all()`.
        if (BenchmarkSong::recipes()[i].drumsFromBar == 0) {
            EXPECT_EQ(withDrums[i].origin, BeatMap::Origin::drums) << song.name;
        }
        const bool one = barOneRight(alone[i], song), drumsOne = barOneRight(withDrums[i], song);
        barOnesAlone += one;
        barOnesWithDrums += drumsOne;
        table += fmt::format("{:<16} {:>6.3f} {:>6.3f} {:>7} {:>6.3f} {:>6.3f} | {:>8} {:>8}\n",
                             song.name, f[4 * i], f[4 * i + 1],
                             std::string(enumName(withDrums[i].origin)), f[4 * i + 2], f[4 * i + 3],
                             one ? "yes" : "NO", drumsOne ? "yes" : "NO");
    }
    std::printf("%s", table.c_str());
    // Bar one is held to a count over all songs, not song by song; the yes and NO columns of the
    // table tell which ones missed it.
    EXPECT_GE(barOnesAlone, 8);
    EXPECT_GE(barOnesWithDrums, 8);
}

// One filing of a song for the take row test. The recipe must be a name from `hard()` or
// `split()`, otherwise the lookup throws.
struct RowCase {
    std::string recipe;
    bool songTempo;
    bool barOne = false;  // bar one is checked
};

const std::vector<RowCase> rowCases{
    {"steady-60", false},
    {"steady-66", false},
    {"sparse-ballad-68", false},
    {"steady-75", false},
    {"solo-guitar-84", false},
    {"pickup-92", false},
    {"waltz-96", false},
    {"swing-112", false},
    {"no-drums-126", false},
    {"seven-eight-2-2-3", false},
    {"six-eight-66", false},
    {"steady-200", false},
    {"steady-200", true},
    {"rock-184", false, true},
    {"half-time-140", false},
    {"no-drums-piano-64", false},
    {"no-drums-guitar-86", false},
    {"solo-nylon-76", false},
    {"walking-swing-96", false, true},
    {"walking-swing-140", false, true},
    {"walking-swing-140", true, true},
    {"walking-swing-176", false, true},
    {"walking-swing-176", true, true},
    {"accelerando-100-130", false},
    {"accelerando-100-130", true},
    {"accelerando-90-140", false},
    {"accelerando-90-140", true},
    {"accelerando-120-176", false},
    {"accelerando-120-176", true},
    {"accelerando-80-140", false},
    {"accelerando-80-140", true},
    {"ritardando-120-90", false},
    {"ritardando-120-90", true},
    {"funk-78", false, true},
    {"funk-78", true, true},
    {"funk-84", false, true},
    {"funk-84", true, true},
    {"funk-88", false, true},
    {"funk-88", true, true},
    {"funk-100", false, true},
    {"funk-100", true, true},
    {"jazz-swing-108", false, true},
    {"jazz-swing-108", true, true},
    {"jazz-swing-124", false, true},
    {"jazz-swing-160", false, true},
    {"jazz-swing-160", true, true},
    {"strummed-band-112", false, true},
    {"strummed-band-112", true, true},
    {"piano-chords-118", false, true},
    {"piano-chords-118", true, true},
    {"rock-210", false, true},
    {"rock-210", true, true},
};

// Takes of songs whose tempo the record leaves out, from slow to fast, in simple and other
// meters, and tempos that run on with and without the tempo they start at: the take row's
// tempo counts the beats the stored map counts, before the map is found and after, the map
// counts the written beats (within 4 % of their tempo, beat F at the floor), a tempo that
// runs on has beats from its start to its end, and swing over a walking bass, slow funk in
// sixteenths, the fastest rock, a band without drums and a piano's chords have their bar one.
TEST_F(BeatsOfBenchmarkTakes, TheTakeRowCountsTheMapsBeatsAndRunningTemposKeepTheirBeats) {
    const auto& cases = rowCases;
    std::map<std::string, BenchmarkSong> songs;
    for (auto& song : BenchmarkSong::hard())
        songs.emplace(song.name, std::move(song));
    // A name already taken from `hard()` keeps that song, since `emplace` does not replace.
    for (auto& song : BenchmarkSong::split())
        songs.emplace(song.name, std::move(song));
    // Each song once: two renders of one song would write the same file.
    std::map<std::string, std::future<fs::path>> rendering;
    for (const auto& c : cases)
        if (!rendering.contains(c.recipe))
            rendering.emplace(c.recipe, std::async(std::launch::async, [song = songs.at(c.recipe)] {
                                  return renderBenchmark(song, Seconds(3600));
                              }));
    std::map<std::string, fs::path> rendered;
    for (auto& [name, wav] : rendering)
        rendered.emplace(name, wav.get());
    std::vector<Filed> filed;
    for (const auto& c : cases)
        filed.push_back(file({songs.at(c.recipe), rendered.at(c.recipe), {}}, false, c.songTempo));
    ASSERT_TRUE(searchAll(filed));

    JSONArray pairs;
    std::vector<BeatMap> maps;
    // One pair for each case here, so the score f[i] belongs to cases[i] directly.
    for (std::size_t i = 0; i < cases.size(); ++i) {
        maps.push_back(storedBeats(filed[i]));
        pairs.push_back(JSONValue(
            JSONArray{timesJSON(songs.at(cases[i].recipe).beats), timesJSON(maps.back().times)}));
    }
    TempDir scratch;
    const auto f = mirEvalScores(pairs, scratch.path());
    ASSERT_EQ(f.size(), cases.size());

    std::string table = fmt::format(
        "The stored map and the take row's tempo before and after it; beat F at 70 ms "
        "(mir_eval).\n{:<22} {:>5} {:>6} {:>7} {:>7} {:>7} {:>6} {:>13} {:>13}  {}\n",
        "song", "tempo", "true", "map", "before", "row", "F", "map from-to", "true from-to",
        "row text");
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const auto& c = cases[i];
        const auto& song = songs.at(c.recipe);
        const BeatMap& map = maps[i];
        const auto meta = model->library()->readMeta<SongMeta>(filed[i].folder).meta;
        const Take& take = meta.takes.front();
        const auto estimate =
            TakeAnalysis::analyze(LibraryLayout::takesFolder(filed[i].folder) / take.file, true,
                                  SystemAudioFileOpener())
                .tempo;
        ASSERT_TRUE(estimate && estimate->bpm) << c.recipe;
        // The same estimate is shown twice: with the stored beats, and on a copy of the take
        // without them, which stands for the row before the search.
        const TempoEstimate row = shownTempo(*estimate, take, meta);
        Take unsearched = take;
        unsearched.beats.reset();
        const TempoEstimate before = shownTempo(*estimate, unsearched, meta);
        // A tempo counts gaps, not beats: 9 beats over 4 s have 8 gaps, which makes 120. For a
        // tempo that runs on this is the average.
        const double truth = static_cast<double>(song.beats.size() - 1) * 60 /
                             (song.beats.back() - song.beats.front()).value();
        table += fmt::format(
            "{:<22} {:>5} {:>6.1f} {:>7.1f} {:>7.1f} {:>7.1f} {:>6.3f} {:>6.1f}-{:<6.1f} "
            "{:>6.1f}-{:<6.1f}  {}\n",
            c.recipe, c.songTempo ? "given" : "-", truth, map.averageBPM(), before.bpm->value(),
            row.bpm->value(), f[i], map.times.front().value(), map.times.back().value(),
            song.beats.front().value(), song.beats.back().value(), row.summary());

        const std::string what = c.recipe + (c.songTempo ? " with its tempo" : "");
        // The distance is in octaves, so double and half tempo come out as 1 and -1 and fail
        // alike. 0.085 is about 6 %: for a map at 120 the row may show roughly 113 to 127.
        EXPECT_NEAR(std::log2(row.bpm->value() / map.averageBPM()), 0, 0.085)
            << what << ": the row and the map count different beats";
        EXPECT_NEAR(std::log2(before.bpm->value() / map.averageBPM()), 0, 0.085)
            << what << ": the row before the beats were found counts others";
        if (c.barOne) {
            EXPECT_TRUE(testsupport::barOneOnTheBars(map, song.downbeats, song.timeSignature.beats))
                << what;
        }
        const bool steady =
            !c.recipe.starts_with("accelerando") && !c.recipe.starts_with("ritardando");
        EXPECT_NEAR(map.averageBPM() / truth, 1, 0.04) << what;
        EXPECT_GE(f[i], steady ? 0.9 : 0.8) << what;
        // From the first written beat to the last, no beat missing on the way.
        const double firstGap = (song.beats[1] - song.beats[0]).value();
        const double lastGap = (song.beats.back() - song.beats[song.beats.size() - 2]).value();
        // The map may start as late as the second written beat and, below, end as early as the
        // last but one. Beats outside the written ones are not refused here.
        EXPECT_LE(map.times.front().value(), song.beats.front().value() + firstGap) << c.recipe;
        EXPECT_GE(map.times.back().value(), song.beats.back().value() - lastGap) << c.recipe;
        double longest = 0;
        for (std::size_t b = 1; b < map.times.size(); ++b)
            longest = std::max(longest, (map.times[b] - map.times[b - 1]).value());
        // With gaps of 0.5 s at both ends the limit is 0.75 s, and one dropped beat leaves 1 s.
        // The longer of the end gaps counts, so that the slow end of a running tempo is not taken
        // for a hole.
        EXPECT_LE(longest, 1.5 * std::max(firstGap, lastGap)) << c.recipe;
    }
    std::printf("%s", table.c_str());
}

}  // namespace
}  // namespace cadrillo
