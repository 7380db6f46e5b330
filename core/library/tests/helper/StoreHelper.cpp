// Another program writing the same library as the tests: started by them as a separate
// process, so that their locks and interrupted saves are those of real processes.
//
//   writer <library> <song folder> <name> <changes> <scratch folder> <deadline ms>
//     Makes <changes> rounds of changes to the song: files a new take, changes
//     "song.json" through updateMeta and adds a line to its lyrics through the guarded
//     save. Prints one line per change: "<kind> <token> ok" or
//     "<kind> <token> error <message>".
//   saver <library> <song folder> <run>
//     Saves the song's record over and over with the title "<run> <n>", writing one
//     byte to standard output after each save, until it is killed.

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "core/library/Library.h"
#include "core/library/SongTakes.h"
#include "core/library/TextHistory.h"
#include "core/model/LibraryLayout.h"
#include "core/model/SongMeta.h"
#include "core/model/Take.h"

using namespace cadrillo;
namespace fs = std::filesystem;

namespace {

void report(const std::string& kind, const std::string& token,
            const std::function<void()>& change) {
    std::string outcome = "ok";
    try {
        change();
    } catch (const std::exception& error) {
        outcome = std::string("error ") + error.what();
    }
    std::printf("%s %s %s\n", kind.c_str(), token.c_str(), outcome.c_str());
    std::fflush(stdout);
}

int writer(char** argv) {
    Library library(argv[2], nullptr, std::chrono::milliseconds(std::stoi(argv[7])));
    const fs::path song = argv[3];
    const std::string name = argv[4];
    const int changes = std::stoi(argv[5]);
    const fs::path scratch = argv[6];
    SongTakes takes(library);
    TextHistory history(library);

    for (int i = 0; i < changes; ++i) {
        const std::string token = name + "-" + std::to_string(i);

        const fs::path recorded = scratch / (token + ".wav");
        std::ofstream(recorded, std::ios::binary) << "audio of " << token;
        Take take(UUID::random(), "", "Take " + token, std::chrono::system_clock::now());
        report("take", take.id.text(), [&] { takes.addTake(take, recorded, song); });

        report("meta", token, [&] {
            library.updateMeta<SongMeta>(song,
                                         [&](SongMeta& meta) { meta.unknownFields[token] = true; });
        });

        report("line", token, [&] {
            const std::optional<std::string> base =
                library.readText(LibraryLayout::lyricsFileName, song);
            const std::string text = base.value_or("") + token + "\n";
            history.saveText(text, LibraryLayout::lyricsFileName, song, base, name,
                             std::chrono::system_clock::now());
        });
    }
    return 0;
}

int saver(char** argv) {
    Library library(argv[2], nullptr, std::chrono::seconds(10));
    const fs::path song = argv[3];
    const std::string run = argv[4];
    for (long n = 0;; ++n) {
        library.updateMeta<SongMeta>(
            song, [&](SongMeta& meta) { meta.title = run + " " + std::to_string(n); });
        const char done = '.';
        if (::write(STDOUT_FILENO, &done, 1) != 1) return 1;
    }
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    try {
        if (mode == "writer" && argc == 8) return writer(argv);
        if (mode == "saver" && argc == 5) return saver(argv);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 2;
    }
    std::fprintf(stderr, "usage: see the top of StoreHelper.cpp\n");
    return 64;
}
