// The library search on a generated library of 5,000 songs (100 projects of 5 albums of
// 10 songs, each with a title, lyrics and chords, some with notes and a custom
// section), loaded from disk as the application loads it. Measures, in one run:
// - the index build against the load of the same library;
// - 1,000 queries against the index, and the same queries as a plain scan that searches
//   every folded title and text, with a check that both give the same hits;
// - the same queries at 500, 5,000 and 20,000 songs, where the 4,500 or 19,500 more songs
//   are written in other scripts, so that every query has the same hits at each size and
//   the difference in time is what the larger library's text costs;
// - the same queries asking only for the first page of hits (snippets for those alone);
// - the memory the index takes per song beyond the texts it was given.
// `--songs=N` (a multiple of 50, at least 500) loads and indexes a generated library of
// another size than 5,000 songs; the queries at 500, 5,000 and 20,000 songs stay as they are.

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "bench/common/RatioReporter.h"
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

int projectCount = 100;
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

std::size_t songCount() {
    return static_cast<std::size_t>(projectCount) * albumsPerProject * songsPerAlbum;
}

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Every title and text folded once, searched one by one for each query: the search
// without an index.
class PlainScan {
  public:
    explicit PlainScan(const SearchIndex& index) : index_(index) {
        for (const auto& e : index.entries()) {
            folded_.push_back({SearchIndex::folded(e.songTitle)});
            for (const auto& t : e.texts)
                folded_.back().push_back(SearchIndex::folded(t.text));
        }
    }

    std::vector<SearchIndex::Hit> search(const std::string& query) const {
        const std::string q = SearchIndex::folded(text::trimWhite(query));
        std::vector<SearchIndex::Hit> titles, texts;
        if (q.empty()) return titles;
        for (std::size_t i = 0; i < folded_.size(); ++i) {
            const auto& e = index_.entries()[i];
            if (folded_[i][0].find(q) != std::string::npos)
                titles.push_back(
                    {e.songID, e.songTitle, e.context, SearchIndex::Field::title, e.songTitle, {}});
            for (std::size_t t = 1; t < folded_[i].size(); ++t) {
                if (folded_[i][t].find(q) == std::string::npos) continue;
                const auto& text = e.texts[t - 1];
                texts.push_back(
                    {e.songID, e.songTitle, e.context, text.field,
                     SearchIndex::snippet(*SearchIndex::matchRange(query, text.text), text.text),
                     text.file});
            }
        }
        titles.insert(titles.end(), texts.begin(), texts.end());
        return titles;
    }

  private:
    const SearchIndex& index_;
    std::vector<std::vector<std::string>> folded_;
};

struct Timed {
    double seconds = 0;
    std::size_t hits = 0;
    std::size_t differing = 0;  // queries whose hits differ from the plain scan's
};

// The queries against the index, then against the plain scan, each hit list compared.
Timed queries(const SearchIndex& index, const PlainScan* scan, Timed* scanTime) {
    Timed t;
    std::vector<std::vector<SearchIndex::Hit>> found;
    const auto start = std::chrono::steady_clock::now();
    for (const auto& q : generated().queries)
        found.push_back(index.search(q));
    t.seconds = secondsSince(start);
    for (const auto& hits : found)
        t.hits += hits.size();
    if (scan) {
        const auto scanStart = std::chrono::steady_clock::now();
        std::vector<std::vector<SearchIndex::Hit>> scanned;
        for (const auto& q : generated().queries)
            scanned.push_back(scan->search(q));
        if (scanTime) scanTime->seconds = secondsSince(scanStart);
        for (std::size_t i = 0; i < found.size(); ++i)
            t.differing += found[i] != scanned[i];
    }
    return t;
}

// In other scripts, so that none of the queries meets them.
std::vector<SearchIndex::Entry> otherScriptSongs(std::size_t count) {
    const std::vector<std::string> syllables{"ка", "ло", "ми", "рен", "са", "ту", "вел", "дор",
                                             "λα", "μι", "ρο", "σα",  "τυ", "φε", "χο",  "ψι"};
    std::mt19937 random(99);
    auto word = [&] {
        return syllables[random() % syllables.size()] + syllables[random() % syllables.size()] +
               syllables[random() % syllables.size()];
    };
    auto line = [&](int words) {
        std::string out;
        for (int w = 0; w < words; ++w)
            out += (w ? " " : "") + word();
        return out;
    };
    std::vector<SearchIndex::Entry> out;
    for (std::size_t i = 0; i < count; ++i) {
        std::string lyrics;
        for (int l = 0; l < 24; ++l)
            lyrics += l % 5 == 4 ? "\n" : line(5 + l % 4) + "\n";
        out.push_back({UUID::random(),
                       line(2),
                       "Другой · " + line(1),
                       {{SearchIndex::Field::lyrics, "lyrics.md", lyrics},
                        {SearchIndex::Field::notes, "notes.md", line(30)}}});
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<char*> arguments;
    for (int i = 0; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument.starts_with("--songs="))
            projectCount = std::max(10, std::stoi(std::string(argument.substr(8))) /
                                            (albumsPerProject * songsPerAlbum));
        else
            arguments.push_back(argv[i]);
    }
    int count = static_cast<int>(arguments.size());
    benchmark::Initialize(&count, arguments.data());
    std::printf("making the library...\n");
    generated();
    const auto loadStart = std::chrono::steady_clock::now();
    const LibrarySnapshot snapshot = LibraryLoad(library()).load();
    const double load = secondsSince(loadStart);
    // The build measured as the best of several, as is the load beside it; what either
    // made is let go after its clock stops.
    double build = 1e9, bestLoad = load;
    SearchIndex index;
    const std::size_t rounds = std::max<std::size_t>(5, 20'000 / songCount());
    for (std::size_t i = 0; i < rounds; ++i) {
        auto start = std::chrono::steady_clock::now();
        SearchIndex built = SearchIndex::build(library(), snapshot);
        build = std::min(build, secondsSince(start));
        index = std::move(built);
        start = std::chrono::steady_clock::now();
        const LibrarySnapshot loaded = LibraryLoad(library()).load();
        bestLoad = std::min(bestLoad, secondsSince(start));
        benchmark::DoNotOptimize(loaded);
    }
    std::size_t texts = 0, bytes = 0;
    for (const auto& e : index.entries()) {
        texts += e.texts.size();
        bytes += e.songTitle.size();
        for (const auto& t : e.texts)
            bytes += t.text.size();
    }
    std::printf("library: %zu songs, %zu indexed texts, %.1f MB of titles and texts\n",
                index.entries().size(), texts, static_cast<double>(bytes) / 1e6);
    std::printf(
        "load %.1f ms; index build %.1f ms; build / load %.2f (target at most 0.5; best of %zu)\n",
        bestLoad * 1000, build * 1000, build / bestLoad, rounds);
    {
        // The part of the build that is not reading: folding and indexing texts at hand.
        std::vector<SearchIndex::Entry> entries = index.entries();
        const std::size_t heapBefore = mallinfo2().uordblks;
        const auto start = std::chrono::steady_clock::now();
        const SearchIndex again(std::move(entries));
        std::printf("of which folding and indexing the texts: %.0f ms\n",
                    secondsSince(start) * 1000);
        const std::size_t heapAfter = mallinfo2().uordblks;
        std::printf("memory of the index beyond its texts: %.1f MB, %.1f kB a song\n",
                    static_cast<double>(heapAfter - heapBefore) / 1e6,
                    static_cast<double>(heapAfter - heapBefore) / 1e3 /
                        static_cast<double>(again.entries().size()));
    }

    {
        // A page of hits, as a results list shows them first, beside all of them.
        constexpr std::size_t page = 50;
        double all = 1e9, paged = 1e9;
        std::size_t shown = 0;
        for (int i = 0; i < 3; ++i) {
            auto start = std::chrono::steady_clock::now();
            for (const auto& q : generated().queries)
                benchmark::DoNotOptimize(index.search(q));
            all = std::min(all, secondsSince(start));
            start = std::chrono::steady_clock::now();
            shown = 0;
            for (const auto& q : generated().queries)
                shown += index.search(q, 0, page).hits.size();
            paged = std::min(paged, secondsSince(start));
        }
        std::printf(
            "%d queries at %zu songs, the first %zu hits of each (%zu shown): %.1f ms "
            "against all hits %.1f ms, ratio %.2f\n",
            queryCount, index.entries().size(), page, shown, paged * 1000, all * 1000, paged / all);
    }

    const PlainScan scan(index);
    Timed scanTime;
    const Timed atFull = queries(index, &scan, &scanTime);
    std::printf(
        "%d queries at %zu songs: index %.1f ms (%.3f ms a query), plain scan %.1f ms, "
        "%zu hits, queries whose hits differ from the plain scan: %zu\n",
        queryCount, index.entries().size(), atFull.seconds * 1000,
        atFull.seconds * 1000 / queryCount, scanTime.seconds * 1000, atFull.hits, atFull.differing);

    // 500 songs of the generated library, then the same with 4,500 and with 19,500 songs in
    // other scripts: every query has the same hits at the three sizes.
    std::vector<SearchIndex::Entry> small(index.entries().begin(), index.entries().begin() + 500);
    const std::vector<SearchIndex::Entry> others = otherScriptSongs(19'500);
    auto padded = [&](std::size_t more) {
        std::vector<SearchIndex::Entry> out = small;
        out.insert(out.end(), others.begin(), others.begin() + static_cast<long>(more));
        return out;
    };
    const std::vector<std::pair<std::size_t, SearchIndex>> sized = [&] {
        std::vector<std::pair<std::size_t, SearchIndex>> out;
        out.emplace_back(500, SearchIndex(small));
        out.emplace_back(5'000, SearchIndex(padded(4'500)));
        out.emplace_back(20'000, SearchIndex(padded(19'500)));
        return out;
    }();
    std::vector<Timed> checked;
    for (const auto& [songs, sizedIndex] : sized) {
        const PlainScan sizedScan(sizedIndex);
        checked.push_back(queries(sizedIndex, &sizedScan, nullptr));
        benchmark::RegisterBenchmark(
            ("queries with the same hits/" + std::to_string(songs)).c_str(),
            [&index = sizedIndex](benchmark::State& state) {
                for (auto _ : state)
                    for (const auto& q : generated().queries)
                        benchmark::DoNotOptimize(index.search(q));
            })
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->MinTime(0.5);
    }
    benchsupport::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double at500 = reporter.time("queries with the same hits/500/");
    std::size_t differing = 0;
    for (std::size_t i = 0; i < sized.size(); ++i) {
        const double t =
            reporter.time("queries with the same hits/" + std::to_string(sized[i].first) + "/");
        std::printf(
            "%d queries at %zu songs: %.1f ms (%.3f ms a query, %zu hits); against 500 songs "
            "%.2f (target at most 1.5 at 20,000); queries whose hits differ from the plain "
            "scan: %zu\n",
            queryCount, sized[i].first, t, t / queryCount, checked[i].hits, t / at500,
            checked[i].differing);
        differing += checked[i].differing;
    }
    benchmark::Shutdown();
    return atFull.differing + differing == 0 ? 0 : 1;
}
