// Sync passes over the generated library of 5,000 songs as an account library, against a
// service in the same process that answers at once (no network), in the same run as
// what they are measured against:
// - idle: nothing changed on either side, the pass the loop runs every 30 s; against the
//   warm scan, which a pass made in full before it learnt from the library's change watch
//   which folders to look at;
// - after one change: the same pass after one text was changed, which it must find and
//   send;
// - after a start: the same pass by a new sync, which reads its notes first;
// - first: every file new to the service, which already holds every content, so each
//   file is one commit; against the cold scan, which hashes every file, plus what the
//   uploads cost by themselves when their content must go up (each file read as an upload
//   reads it, hashed and committed), which no notes can save; and per file, to compare
//   sizes. The pass itself reads again only the texts and records it keeps base copies of.
// `--songs=N` (a multiple of 50) runs on another size than 5,000: 500 is quick, 20,000
// takes a few minutes.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/sync/actor/AppSync.h"
#include "bench/common/GeneratedLibrary.h"
#include "core/sync/SyncHash.h"
#include "core/sync/SyncPath.h"
#include "core/sync/SyncScan.h"
#include "core/sync/SyncStore.h"

using namespace cadrillo;
namespace fs = std::filesystem;

namespace {

// The service's sync endpoints, answered here: an empty feed, every content present,
// every commit taken as version 1.
class InstantService : public SyncTransport {
  public:
    CloudReply send(const std::string&, const std::string& path, const std::optional<std::string>&,
                    const std::optional<std::string>&, std::stop_token) const override {
        if (path.starts_with("api/sync/changes"))
            return {R"({"changes":[],"seq":1,"more":false})", 200};
        if (path.starts_with("api/sync/missing")) return {R"({"missing":[]})", 200};
        if (path.starts_with("api/sync/commit")) {
            ++commits;
            return {R"({"ok":true,"version":1})", 200};
        }
        return {R"({"error":"not-found"})", 404};
    }

    inline static std::atomic<long> commits = 0;
};

// The generated library moved to where an account keeps its library for the run, and
// back afterwards so that it is cleaned up with its folder.
struct AccountLibrary {
    testsupport::TempDir home;
    fs::path root = home.path() / "Cadrillo" / "Accounts" / "acct-1" / "Library";

    AccountLibrary() {
        fs::create_directories(root.parent_path());
        fs::rename(benchsupport::generatedLibrary().dir.path(), root);
    }
    ~AccountLibrary() {
        std::error_code error;
        fs::rename(root, benchsupport::generatedLibrary().dir.path(), error);
    }
};

AccountLibrary& account() {
    static AccountLibrary library;
    return library;
}

std::unique_ptr<AppSync> makeSync() {
    return std::make_unique<AppSync>(Library(account().root, nullptr, std::chrono::seconds(20)),
                                     "acct-1", SyncClient(std::make_shared<InstantService>()),
                                     SyncHooks{});
}

void check(benchmark::State& state, const SyncStatusInfo& info) {
    if (info.phase != SyncPhase::idle) state.SkipWithError("the pass did not complete");
}

void firstPass(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(account().root / ".sync");
        auto sync = makeSync();
        state.ResumeTiming();
        check(state, sync->runPasses());
    }
}

void uploadsAlone(benchmark::State& state) {
    const Library library(account().root, nullptr, std::chrono::seconds(20));
    const SyncStore store(library);
    const SyncClient client(std::make_shared<InstantService>());
    std::vector<std::string> paths;
    for (const auto& [path, entry] : SyncScan::scan(library, {}, {}, {}).entries)
        paths.push_back(path);
    std::sort(paths.begin(), paths.end());
    for (auto _ : state) {
        for (const auto& path : paths) {
            const auto content = store.syncRead(path);
            if (!content) continue;
            const std::string hash = syncHash(*content);
            benchmark::DoNotOptimize(client.commit(path, std::nullopt, hash,
                                                   static_cast<std::int64_t>(content->size()),
                                                   std::string(SyncPath::kind(path)), false));
        }
    }
}

void coldScan(benchmark::State& state) {
    const Library library(account().root, nullptr, std::chrono::seconds(20));
    for (auto _ : state)
        benchmark::DoNotOptimize(SyncScan::scan(library, {}, {}, {}));
}

AppSync& syncedSync() {
    static const std::unique_ptr<AppSync> sync = [] {
        auto made = makeSync();
        made->runPasses();
        // The pass after the first looks once more at every file the first one sent.
        made->runPasses();
        return made;
    }();
    return *sync;
}

void idlePass(benchmark::State& state) {
    AppSync& sync = syncedSync();
    for (auto _ : state)
        check(state, sync.runPasses());
}

// One text of the library, changed before each pass: the pass must send it, and it alone.
void passAfterOneChange(benchmark::State& state) {
    AppSync& sync = syncedSync();
    fs::path text;
    for (const auto& entry : fs::recursive_directory_iterator(account().root))
        if (entry.path().extension() == ".txt" && entry.is_regular_file()) {
            text = entry.path();
            break;
        }
    if (text.empty()) {
        state.SkipWithError("the library holds no text");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        std::FILE* file = std::fopen(text.c_str(), "a");
        std::fputs("one more line\n", file);
        std::fclose(file);
        const long before = InstantService::commits;
        state.ResumeTiming();
        check(state, sync.runPasses());
        if (InstantService::commits != before + 1)
            state.SkipWithError("the pass did not send the one file changed");
    }
}

void passAfterStart(benchmark::State& state) {
    syncedSync();
    for (auto _ : state) {
        auto sync = makeSync();
        check(state, sync->runPasses());
    }
}

void warmScan(benchmark::State& state) {
    syncedSync();
    const Library library(account().root, nullptr, std::chrono::seconds(20));
    const SyncFolder notes(account().root);
    const SyncHashes hashes = notes.loadHashes();
    for (auto _ : state)
        benchmark::DoNotOptimize(SyncScan::scan(library, hashes, {}, {}));
}

}  // namespace

// The first pass and what it is measured against run once each at 5,000 songs and more;
// a smaller library runs them in more rounds (5,000 / songs), each counted with its best,
// since a pass of a fifth of a second varies by a tenth from run to run on a shared machine.
void registerBenchmarks(int songs) {
    const int rounds = std::max(1, 5'000 / std::max(1, songs));
    const auto once = [&](const char* name, void (*body)(benchmark::State&)) {
        auto* registered = benchmark::RegisterBenchmark(name, body)
                               ->Unit(benchmark::kMillisecond)
                               ->UseRealTime()
                               ->Iterations(1);
        if (rounds > 1) registered->Repetitions(rounds);
    };
    once("first/pass", firstPass);
    once("first/cold scan", coldScan);
    once("first/uploads alone", uploadsAlone);
    using Body = void (*)(benchmark::State&);
    const std::pair<const char*, Body> idle[] = {{"idle/pass", idlePass},
                                                 {"idle/pass after one change", passAfterOneChange},
                                                 {"idle/pass after a start", passAfterStart},
                                                 {"idle/warm scan", warmScan}};
    for (const auto& [name, body] : idle)
        benchmark::RegisterBenchmark(name, body)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->Iterations(5);
}

int main(int argc, char** argv) {
    int songs = benchsupport::songCount;
    std::vector<char*> arguments;
    for (int i = 0; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument.starts_with("--songs="))
            songs = std::stoi(std::string(argument.substr(8)));
        else
            arguments.push_back(argv[i]);
    }
    int count = static_cast<int>(arguments.size());
    benchmark::Initialize(&count, arguments.data());
    registerBenchmarks(songs);
    benchsupport::generatedLibrary(
        std::max(1, songs / (benchsupport::albumsPerProject * benchsupport::songsPerAlbum)));
    account();
    std::printf("library: %d songs, %zu files, %zu bytes\n", benchsupport::generatedLibrary().songs,
                benchsupport::generatedLibrary().fileCount,
                benchsupport::generatedLibrary().byteCount);
    benchsupport::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto ratio = [&](const char* what, const std::string& ours, const std::string& theirs) {
        const double a = reporter.time(ours + "/");
        const double b = reporter.time(theirs + "/");
        if (!std::isnan(a + b))
            std::printf("%s: %.1f ms against %.1f ms, ratio %.2f\n", what, a, b, a / b);
    };
    ratio("first pass against the cold scan", "first/pass", "first/cold scan");
    const double pass = reporter.time("first/pass/");
    const double cold = reporter.time("first/cold scan/");
    const double uploads = reporter.time("first/uploads alone/");
    if (!std::isnan(pass + cold + uploads)) {
        std::printf(
            "first pass against 3x the cold scan plus the uploads alone: %.1f ms against "
            "3 x %.1f + %.1f ms, ratio %.2f (within at 1 or less)\n",
            pass, cold, uploads, pass / (3 * cold + uploads));
        const double files = static_cast<double>(benchsupport::generatedLibrary().fileCount);
        std::printf("per file: first pass %.1f us, cold scan %.1f us, uploads alone %.1f us\n",
                    1000 * pass / files, 1000 * cold / files, 1000 * uploads / files);
    }
    ratio("idle pass against the warm scan (within at 0.05 or less)", "idle/pass",
          "idle/warm scan");
    ratio("idle pass after one change against the warm scan", "idle/pass after one change",
          "idle/warm scan");
    ratio("idle pass after a start against the warm scan", "idle/pass after a start",
          "idle/warm scan");
    benchmark::Shutdown();
    return 0;
}
