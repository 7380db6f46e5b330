// The library search on a generated library of 5,000 songs (100 projects of 5 albums of
// 10 songs, each with a title, lyrics and chords, some with notes and a custom
// section), loaded from disk as the application loads it. Measures the index build and
// 1,000 queries against the index, and the same queries answered the way `grep -ril`
// would: walk the library, read every text file and search it ignoring ASCII case.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "core/library/Library.h"
#include "core/library/LibraryLoad.h"
#include "core/library/LibrarySnapshot.h"
#include "core/library/SearchIndex.h"
#include "core/model/AlbumMeta.h"
#include "core/model/LibraryLayout.h"
#include "core/model/ProjectMeta.h"
#include "core/model/SongMeta.h"
#include "core/testing/RecordFiles.h"
#include "core/testing/TempDir.h"
#include "core/text/Unicode.h"

using namespace cadrillo;
namespace fs = std::filesystem;

namespace {

constexpr int projectCount = 100;
constexpr int albumsPerProject = 5;
constexpr int songsPerAlbum = 10;
constexpr int queryCount = 1000;

using testsupport::writeRecord;

// Made-up words from syllables, plus real words with diacritics and capitals.
std::vector<std::string> vocabulary() {
    const std::vector<std::string> syllables{"ka", "lo",  "mi", "ren", "sa", "tu", "vel", "dor",
                                             "ny", "shi", "ma", "tor", "el", "an", "ri",  "bo"};
    std::vector<std::string> words;
    for (const auto& a : syllables)
        for (const auto& b : syllables) {
            words.push_back(a + b);
            for (const auto& c : syllables)
                words.push_back(a + b + c);
        }
    for (const char* w : {"café", "été", "Señor", "naïve", "jalapeño", "Straße", "crème", "brûlée",
                          "fiancé", "mañana", "Über", "déjà", "résumé", "Zoë"})
        words.push_back(w);
    return words;
}

struct Generated {
    testsupport::TempDir dir;
    std::vector<std::string> words = vocabulary();
    std::vector<std::string> queries;
    std::mt19937 random{20240611};

    // Common words come up far more often than rare ones, as in real lyrics.
    const std::string& word() {
        const std::size_t n = words.size();
        const std::size_t i = random() % n;
        return words[(i * (random() % n)) / n];
    }

    std::string line(int wordCount) {
        std::string out;
        for (int w = 0; w < wordCount; ++w)
            out += (w ? " " : "") + word();
        return out;
    }

    Generated() {
        const std::vector<std::string> chords{"Am", "G", "C", "F", "Em", "D7", "Bb", "F#m"};
        for (int p = 0; p < projectCount; ++p) {
            const fs::path project =
                testsupport::packageFolder<ProjectMeta>(dir.path(), "Project " + std::to_string(p));
            writeRecord(project, ProjectMeta(UUID::random(), "Project " + line(1)));
            for (int a = 0; a < albumsPerProject; ++a) {
                const fs::path album =
                    testsupport::packageFolder<AlbumMeta>(project, "Album " + std::to_string(a));
                writeRecord(album, AlbumMeta(UUID::random(), line(2)));
                for (int s = 0; s < songsPerAlbum; ++s) {
                    const int n = (p * albumsPerProject + a) * songsPerAlbum + s;
                    const fs::path song =
                        testsupport::packageFolder<SongMeta>(album, "Song " + std::to_string(s));
                    SongMeta meta(UUID::random(), line(2 + n % 2));
                    std::string lyrics;
                    for (int l = 0; l < 24; ++l)
                        lyrics += l % 5 == 4 ? "\n" : line(5 + l % 4) + "\n";
                    testsupport::writeFile(song / LibraryLayout::lyricsFileName, lyrics);
                    std::string sheet;
                    for (int l = 0; l < 8; ++l) {
                        for (int c = 0; c < 4; ++c)
                            sheet += chords[random() % chords.size()] + " ";
                        sheet += "\n";
                    }
                    testsupport::writeFile(song / LibraryLayout::chordsFileName, sheet);
                    if (n % 3 == 0)
                        testsupport::writeFile(song / LibraryLayout::notesFileName,
                                               line(30) + "\n");
                    if (n % 10 == 0) {
                        meta.customSections = {{"bridge", "Bridge", "Bridge.md"}};
                        testsupport::writeFile(song / "Bridge.md", line(12) + "\n" + line(12));
                    }
                    testsupport::writeFile(song / LibraryLayout::checklistFileName,
                                           "- [ ] Demo\n- [x] Lyrics\n");
                    writeRecord(song, meta);
                }
            }
        }
        // Common and rare words, capitals, accented words typed without accents, phrases
        // and words that are nowhere.
        for (int q = 0; q < queryCount; ++q) {
            std::string query;
            switch (q % 6) {
                case 0:
                    query = word();
                    break;
                case 1:
                    query = words[random() % words.size()];
                    break;
                case 2:
                    query = word();
                    std::transform(query.begin(), query.end(), query.begin(),
                                   [](char c) { return c >= 'a' && c <= 'z' ? c - 32 : c; });
                    break;
                case 3: {
                    static const std::vector<std::string> plain{
                        "cafe", "senor", "naive", "strasse", "creme", "deja", "uber", "zoe"};
                    query = plain[random() % plain.size()];
                    break;
                }
                case 4:
                    query = word() + " " + word();
                    break;
                default:
                    query = "qx" + std::to_string(q) + "zz";
                    break;
            }
            queries.push_back(query);
        }
    }
};

Generated& generated() {
    static Generated g;
    return g;
}

const Library& library() {
    static const Library l(generated().dir.path(), nullptr, std::chrono::seconds(5));
    return l;
}

const LibrarySnapshot& snapshot() {
    static const LibrarySnapshot s = LibraryLoad(library()).load();
    return s;
}

const SearchIndex& index() {
    static const SearchIndex i = SearchIndex::build(library(), snapshot());
    return i;
}

struct Results {
    double loadSeconds = 0, buildSeconds = 0, indexSeconds = 0, scanSeconds = 0;
    std::size_t songs = 0, texts = 0, bytes = 0, indexTextHits = 0, indexTitleHits = 0,
                scanFiles = 0;
} results;

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void loadLibrary(benchmark::State& state) {
    generated();
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(LibraryLoad(library()).load());
        results.loadSeconds = secondsSince(start);
    }
}

void buildIndex(benchmark::State& state) {
    const LibrarySnapshot& s = snapshot();
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const SearchIndex built = SearchIndex::build(library(), s);
        results.buildSeconds = secondsSince(start);
        results.songs = built.entries().size();
        results.texts = results.bytes = 0;
        for (const auto& e : built.entries()) {
            results.texts += e.texts.size();
            results.bytes += e.songTitle.size();
            for (const auto& t : e.texts)
                results.bytes += t.text.size();
        }
    }
    state.counters["songs"] = static_cast<double>(results.songs);
    state.counters["texts"] = static_cast<double>(results.texts);
}

void searchIndex(benchmark::State& state) {
    const SearchIndex& i = index();
    for (auto _ : state) {
        results.indexTextHits = results.indexTitleHits = 0;
        const auto start = std::chrono::steady_clock::now();
        for (const auto& q : generated().queries) {
            const auto hits = i.search(q);
            for (const auto& h : hits)
                ++(h.field == SearchIndex::Field::title ? results.indexTitleHits
                                                        : results.indexTextHits);
        }
        results.indexSeconds = secondsSince(start);
    }
    state.SetItemsProcessed(state.iterations() * queryCount);
}

bool isText(const fs::path& p) {
    return p.extension() == "." + std::string(LibraryLayout::textExtension) &&
           p.filename() != LibraryLayout::checklistFileName;
}

void linearScan(benchmark::State& state) {
    const fs::path root = generated().dir.path();
    for (auto _ : state) {
        results.scanFiles = 0;
        const auto start = std::chrono::steady_clock::now();
        for (const auto& q : generated().queries) {
            const std::string needle = text::asciiLowercased(q);
            for (const auto& e : fs::recursive_directory_iterator(root)) {
                if (!e.is_regular_file() || !isText(e.path())) continue;
                std::ifstream in(e.path(), std::ios::binary);
                const std::string contents = text::asciiLowercased(std::string(
                    std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
                if (contents.find(needle) != std::string::npos) ++results.scanFiles;
            }
        }
        results.scanSeconds = secondsSince(start);
    }
    state.SetItemsProcessed(state.iterations() * queryCount);
}

}  // namespace

BENCHMARK(loadLibrary)->Name("load/5000 songs")->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(buildIndex)->Name("index/build")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(searchIndex)->Name("index/1000 queries")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(linearScan)->Name("scan/1000 queries")->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    const Results& r = results;
    std::printf("library: %zu songs, %zu indexed texts, %.1f MB of titles and texts\n", r.songs,
                r.texts, static_cast<double>(r.bytes) / 1e6);
    std::printf("Library::load: %.0f ms\n", r.loadSeconds * 1000);
    std::printf("index build: %.0f ms\n", r.buildSeconds * 1000);
    if (r.indexSeconds > 0 && r.scanSeconds > 0) {
        const double indexRate = queryCount / r.indexSeconds;
        const double scanRate = queryCount / r.scanSeconds;
        std::printf("index: %.0f queries/s (%zu title hits, %zu text hits)\n", indexRate,
                    r.indexTitleHits, r.indexTextHits);
        std::printf("linear scan: %.1f queries/s (%zu matching files, ASCII case only)\n", scanRate,
                    r.scanFiles);
        std::printf("index / linear scan: %.1fx\n", indexRate / scanRate);
    }
    benchmark::Shutdown();
    return 0;
}
