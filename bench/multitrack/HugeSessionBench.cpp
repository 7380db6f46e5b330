// What a hostile "session.json" costs: 50 MB holding 25 million values is refused as
// damaged without being parsed.

#include <benchmark/benchmark.h>

#include <chrono>

#include "core/library/Library.h"
#include "core/model/SongMeta.h"
#include "core/multitrack/DAWError.h"
#include "core/multitrack/DAWLibraryFiles.h"
#include "core/testing/HugeJSON.h"
#include "core/testing/TempDir.h"

namespace {

using namespace cadrillo;
namespace fs = std::filesystem;

void hugeSessionRefused(benchmark::State& state) {
    testsupport::TempDir dir;
    fs::create_directories(dir / "lib");
    Library library(dir / "lib", nullptr, std::chrono::seconds(5));
    const fs::path song = library.root() / "Band.cwpr" / "Demo.cwso";
    fs::create_directories(song);
    library.writeSongMeta(SongMeta(UUID::random(), "Demo"), song);
    // Makes a real session first, so that the folder and the song around the huge file are
    // ordinary ones.
    const std::string folder = DAWLibraryFiles::createSession(library, "Mix", song).folder;
    DAWLibraryFiles files(library, folder, song);
    // Replaces the session's own record, the file that readSession is expected to refuse.
    testsupport::writeHugeJSON(files.sessionFolder() / std::string(DAWSession::fileName),
                               R"({"name":"Huge",)");
    for (auto _ : state) {
        // A DAWError is the expected result and the iteration simply ends. A read that succeeds
        // marks the benchmark as failed, so a quick time cannot hide a lost refusal.
        try {
            files.readSession();
            state.SkipWithError("the huge session was read");
        } catch (const DAWError&) {
        }
    }
}
BENCHMARK(hugeSessionRefused)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
