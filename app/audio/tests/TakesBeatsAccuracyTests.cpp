// The beat search of the takes model on the rendered benchmark songs, each filed as a take
// of a library: the map it stores in "song.json" scored by mir_eval against the beats the
// song was written on, alone and with the song's drums as the take's Drums stem, beside
// the beat chain of the core and aubio on the same files.

#include <gtest/gtest.h>

#include <cstdio>
#include <future>

#include <fmt/format.h>

#include "app/audio/MetronomeModel.h"
#include "app/audio/TakesModel.h"
#include "app/library/tests/AppModelFixture.h"
#include "app/library/tests/LoadLibraryNow.h"
#include "app/player/NowPlayingModel.h"
#include "core/library/PackageFolders.h"
#include "core/model/LibraryLayout.h"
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

// Songs held to the higher floor of 0.9 in the F check; a song whose name isn't here needs only
// 0.8. The match is on the exact name, so a renamed recipe drops to the lower floor without any
// test failing.
const std::vector<std::string> steadyRecipes{"steady-120", "waltz-3-4", "six-eight", "doubled",
                                             "half-time-feel"};

// The song with only its drum parts.
BenchmarkSong drumsAlone(BenchmarkSong song) {
    // Works on its own copy and takes away only events: the beats, downbeats, tempo and meter stay
    // those of the full song. The new name keeps the two renderings of one song apart.
    std::erase_if(song.events, [](const auto& e) { return !BenchmarkSong::isDrum(e.part); });
    song.name += "-drums";
    return song;
}

// The song here is the full one, not the drums-only copy, so its name and its beats serve both
// files.
struct Rendered {
    BenchmarkSong song;
    fs::path mix, drums;
};

// Enough to find the stored map again. Only the mix's id is kept, since the beats are read from
// the mix even when a stem lies beside it.
struct Filed {
    fs::path folder;
    UUID take;
};

class BeatsOfBenchmarkTakes : public AppModelTest {
  protected:
    // The library and its project are on disk before the model opens it. The takes model comes
    // last because it is built from the other two models.
    void SetUp() override {
        Library library = makeLibrary(dir / "Lib");
        project = PackageFolders(library).createProject("Benchmarks");
        makeModel();
        await(models->opening.open(dir / "Lib", false));
        metronome = std::make_unique<MetronomeModel>(*defaults);
        nowPlaying = std::make_unique<NowPlayingModel>(*models);
        takes = std::make_unique<TakesModel>(*models, *metronome, *nowPlaying);
    }
    // Runs while the models below still exist, as members are destroyed only after TearDown.
    void TearDown() override { settle(); }

    // A song of the recipe's tempo and meter whose take is the mix, with the drums as its
    // Drums stem when asked.
    Filed file(const Rendered& r, bool withDrums) {
        Library library = *model->library();
        // A song is filed twice, so the suffix gives the second filing its own name.
        const fs::path folder = PackageFolders(library).createSong(
            r.song.name + (withDrums ? " with drums" : ""), project, std::nullopt);
        const fs::path takesFolder = LibraryLayout::takesFolder(folder);
        fs::create_directories(takesFolder);
        Take mix(UUID::random(), "mix.wav", "Mix", Date());
        // A link shares the rendered audio with both filings instead of copying it. It needs the
        // rendering and the library on one file system, and throws otherwise.
        fs::create_hard_link(r.mix, takesFolder / mix.file);
        std::vector<Take> records{mix};
        if (withDrums) {
            Take drums(UUID::random(), "drums.wav", "Mix – Drums", Date());
            // The stem points at the mix by id, and the mix stays first in the records.
            drums.stemOf = mix.id;
            drums.stemPart = StemPart::drums;
            fs::create_hard_link(r.drums, takesFolder / drums.file);
            records.push_back(drums);
        }
        // These are the tempo and meter the song was written in, the same two that the test hands
        // to the core's chain.
        library.updateMeta<SongMeta>(folder, [&](SongMeta& meta) {
            meta.takes = records;
            meta.bpm = r.song.songBPM;
            meta.timeSignature = r.song.timeSignature;
        });
        return {folder, mix.id};
    }

    // Reads the song's file rather than the search's result, so what is scored has been through
    // storing and loading. A take without beats throws, which fails the test.
    BeatMap storedBeats(const Filed& filed) const {
        const auto meta = model->library()->readMeta<SongMeta>(filed.folder).meta;
        for (const auto& take : meta.takes)
            if (take.id == filed.take && take.beats) return *take.beats;
        throw std::runtime_error("no beats stored");
    }

    fs::path project;
    // Members go in reverse order, so the takes model is destroyed before the two models it was
    // built from.
    std::unique_ptr<MetronomeModel> metronome;
    std::unique_ptr<NowPlayingModel> nowPlaying;
    std::unique_ptr<TakesModel> takes;
};

TEST_F(BeatsOfBenchmarkTakes, TheStoredBeatsAndBarOneMeetTheFloors) {
    std::vector<std::future<Rendered>> rendering;
    // Each song renders on its own thread. The task captures the song by value, so it doesn't
    // depend on the loop's reference.
    for (const auto& song : BenchmarkSong::all())
        rendering.push_back(std::async(std::launch::async, [song] {
            return Rendered{song, renderBenchmark(song, Seconds(3600)),
                            renderBenchmark(drumsAlone(song), Seconds(3600))};
        }));
    std::vector<Rendered> rendered;
    // Collected in the order started, so rendered[i] is the i-th benchmark song; the check on
    // recipes()[i] below relies on that. A rendering that threw throws again here.
    for (auto& r : rendering)
        rendered.push_back(r.get());

    // All songs are filed before the library is loaded, so the snapshot holds them. The order in
    // which the two calls run doesn't matter, as each makes its own folder.
    std::vector<std::pair<Filed, Filed>> filed;
    for (const auto& r : rendered)
        filed.emplace_back(file(r, false), file(r, true));
    loadLibraryNow(*model);
    // Two searches a song, the mix alone first: song i has searches 2i and 2i + 1, so song 3 has 6
    // and 7.
    std::vector<QFuture<std::optional<BeatMap>>> searches;
    for (const auto& [alone, withDrums] : filed)
        for (const Filed* f : {&alone, &withDrums}) {
            const SongNode* song =
                model->snapshot().song(model->library()->readMeta<SongMeta>(f->folder).meta.id);
            ASSERT_TRUE(song);
            // The front take is meant to be the mix. Were it the stem, storedBeats would find no
            // beats under the mix's id and throw.
            searches.push_back(takes->beats().findBeats(song->takes().front(), *song, false, true));
        }
    // Waited for only once every search has been started.
    for (auto& search : searches)
        awaitWithTime(search);

    // Four pairs a song, each the true beats and then the found ones, in the order alone, with
    // drums, chain, aubio. The scores come back flat, so song 2 has f[8] to f[11].
    JSONArray pairs;
    std::vector<BeatMap> alone, withDrums;
    std::vector<std::vector<Seconds>> chain, aubio;
    for (std::size_t i = 0; i < rendered.size(); ++i) {
        const auto& r = rendered[i];
        // A search can end without a map. Asserting here names the song before storedBeats would
        // throw without saying which.
        ASSERT_TRUE(searches[2 * i].result()) << r.song.name;
        ASSERT_TRUE(searches[2 * i + 1].result()) << r.song.name << " with drums";
        alone.push_back(storedBeats(filed[i].first));
        withDrums.push_back(storedBeats(filed[i].second));
        const auto found = fedChain(r.mix)->finish(r.song.songBPM, r.song.timeSignature);
        // A chain that finds nothing still gives an empty list, so the count of four a song holds.
        chain.push_back(found ? found->beats : std::vector<Seconds>{});
        aubio.push_back(aubioBeats(r.mix));
        // The pointers are taken after this round's four pushes and used before the next, which
        // could move the elements.
        for (const auto* beats :
             {&alone.back().times, &withDrums.back().times, &chain.back(), &aubio.back()})
            pairs.push_back(JSONValue(JSONArray{timesJSON(r.song.beats), timesJSON(*beats)}));
    }
    TempDir scratch;
    const auto f = mirEvalScores(pairs, scratch.path());
    // The loop below indexes up to f[4i + 3], so a short answer must stop the test here.
    ASSERT_EQ(f.size(), 4 * rendered.size());

    // barOne is an index into the map's times and must lie within them. With the first downbeat at
    // 0.50 s, a bar one at 0.45 s is 0.05 s off and passes; early and late count alike.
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
        // Only a song whose drums play from the first bar must get its map from the stem. For the
        // others the origin is just printed in the table.
        if (BenchmarkSong::recipes()[i].drumsFromBar == 0) {
            EXPECT_EQ(withDrums[i].origin, BeatMap::Origin::drums) << song.name;
        }
        const bool one = barOneRight(alone[i], song), drumsOne = barOneRight(withDrums[i], song);
        // A bool adds 0 or 1, so these count the songs with bar one right.
        barOnesAlone += one;
        barOnesWithDrums += drumsOne;
        table += fmt::format("{:<16} {:>6.3f} {:>6.3f} {:>7} {:>6.3f} {:>6.3f} | {:>8} {:>8}\n",
                             song.name, f[4 * i], f[4 * i + 1],
                             std::string(enumName(withDrums[i].origin)), f[4 * i + 2], f[4 * i + 3],
                             one ? "yes" : "NO", drumsOne ? "yes" : "NO");
    }
    // The EXPECT checks above don't stop the test, so the table is printed even when a song misses
    // its floor.
    std::printf("%s", table.c_str());
    // Bar one is judged over the whole set: single songs may miss, and the table marks them "NO".
    EXPECT_GE(barOnesAlone, 8);
    EXPECT_GE(barOnesWithDrums, 8);
}

}  // namespace
}  // namespace cadrillo
