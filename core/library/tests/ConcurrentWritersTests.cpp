/*
 * Lets several writers change one song at once and checks that each change reported as done can be
 * found afterwards. Three kinds of rivals are tried: helper processes, threads that each have a
 * Library of their own, and another process that holds a file's lock past the deadline. In the
 * first case the helpers print a line for each change; those lines are parsed and compared with a
 * fresh load of the library and with the text and its saved versions.
 */
#include <fcntl.h>
#include <sys/wait.h>

#include <chrono>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/library/CoordinatedFile.h"
#include "core/library/Library.h"
#include "core/library/LibraryError.h"
#include "core/library/LibraryLoad.h"
#include "core/library/SongTakes.h"
#include "core/library/TextHistory.h"
#include "core/library/tests/HelperProcess.h"
#include "core/library/tests/OtherProcessLock.h"
#include "core/library/tests/SmallLibrary.h"
#include "core/model/LibraryLayout.h"
#include "core/testing/TestNames.h"

using namespace cadrillo;
using testsupport::HelperProcess;

namespace {

struct Change {
    std::string kind;  // take, meta or line
    // What to look for afterwards: the take's id, the key of an unknown field in the song's
    // record, or a line of the lyrics.
    std::string token;
    std::string outcome;  // "ok" or "error …"
};

// Reads one change per line: "line abc error too late" gives kind "line", token "abc" and outcome
// "error too late".
std::vector<Change> changesReported(const std::string& output) {
    std::vector<Change> changes;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        Change change;
        words >> change.kind >> change.token;
        // Skipping the blank first makes a success exactly "ok". A line that ends after its token
        // leaves the outcome empty, which the test then treats as a failure.
        std::getline(words >> std::ws, change.outcome);
        changes.push_back(change);
    }
    return changes;
}

// Every line of the text and of every saved version of it.
std::set<std::string> linesKept(const fs::path& song) {
    // Writers replace each other's text, so a line may be gone from the current file and still be
    // kept in a version. Only a line found in neither is lost.
    std::vector<std::string> texts{readFile(song / "lyrics.md")};
    const fs::path history = song / ".history" / "lyrics";
    if (fs::exists(history))
        for (const auto& version : fs::directory_iterator(history))
            texts.push_back(readFile(version.path()));
    std::set<std::string> lines;
    for (const auto& text : texts) {
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);)
            lines.insert(line);
    }
    return lines;
}

// Searches the subfolders too, and gives full paths so that a failed check shows where the
// leftover lies.
std::vector<std::string> temporaryFilesBelow(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (CoordinatedFile::isTemporaryFileName(entry.path().filename().string()))
            names.push_back(entry.path().string());
    return names;
}

}  // namespace

TEST(ConcurrentWriters, FourProcessesChangingOneSongLoseNothing) {
    testsupport::SmallLibrary library;
    writeFile(library.song / "lyrics.md", "");
    TempDir scratch;
    constexpr int writers = 4;
    constexpr int rounds = 50;

    // All helpers are started before the output of any is read, so they write at the same time.
    std::vector<std::unique_ptr<HelperProcess>> processes;
    for (int w = 0; w < writers; ++w) {
        // Each writer gets a scratch folder of its own, so helpers can only meet in the library.
        const fs::path own = scratch / std::to_string(w);
        fs::create_directories(own);
        processes.push_back(std::make_unique<HelperProcess>(std::vector<std::string>{
            "writer", library.library.root().string(), library.song.string(),
            "W" + std::to_string(w), std::to_string(rounds), own.string(), "20000"}));
    }
    std::vector<Change> changes;
    for (auto& process : processes) {
        // The output is read to its end before the wait, so no helper is waited for while it still
        // has something to print.
        const auto reported = changesReported(process->readAll());
        changes.insert(changes.end(), reported.begin(), reported.end());
        const int status = process->wait();
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    // Each round reports one change of each kind: 4 writers * 50 rounds * 3 = 600.
    ASSERT_EQ(changes.size(), std::size_t{writers * rounds * 3});

    const LibrarySnapshot snapshot = LibraryLoad(library.library).load();
    ASSERT_EQ(snapshot.projects.size(), 1u);
    ASSERT_EQ(snapshot.projects[0].albums.size(), 1u);
    ASSERT_EQ(snapshot.projects[0].albums[0].songs.size(), 1u);
    const SongNode& song = snapshot.projects[0].albums[0].songs[0];
    EXPECT_FALSE(song.isDamaged);
    // The pointers lead into the snapshot, which is const and outlives the map.
    std::map<std::string, const Take*> takes;
    for (const Take& take : song.meta.takes)
        takes[take.id.text()] = &take;
    const std::set<std::string> takeFiles(song.takeFiles.begin(), song.takeFiles.end());
    const std::set<std::string> lines = linesKept(library.song);

    // Held against a tenth of the changes at the end: of 600, at most 59 may give up.
    int errors = 0;
    for (const Change& change : changes) {
        SCOPED_TRACE(change.kind + " " + change.token + " " + change.outcome);
        if (change.outcome != "ok") {
            // The one failure allowed: a wait for the lock past the deadline, reported.
            EXPECT_NE(change.outcome.find("is being changed elsewhere right now"),
                      std::string::npos);
            ++errors;
            continue;
        }
        if (change.kind == "take") {
            // Must stop the test when the id is missing: operator[] on the next line would insert
            // a null pointer and follow it.
            ASSERT_TRUE(takes.contains(change.token));
            EXPECT_TRUE(takeFiles.contains(takes[change.token]->file));
        } else if (change.kind == "meta") {
            // Each change adds a key of its own, so a writer that saved over a newer record would
            // show as a missing key.
            EXPECT_TRUE(song.meta.unknownFields.contains(change.token));
        } else {
            EXPECT_TRUE(lines.contains(change.token));
        }
    }
    // With a generous deadline hardly any change has to give up.
    EXPECT_LT(errors, static_cast<int>(changes.size() / 10));
    // Changes that gave up must have cleared away their temporary files as well.
    EXPECT_EQ(temporaryFilesBelow(library.song), std::vector<std::string>{});
}

// Classic fcntl locks belong to a process and don't keep its own threads apart, so threads need a
// test besides the one with processes.
TEST(ConcurrentWriters, ThreadsWithTheirOwnLibrariesLoseNoTakeOrRecordChange) {
    testsupport::SmallLibrary library;
    TempDir scratch;
    constexpr int rounds = 10;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            // One Library per thread, so that no thread can rely on state inside a shared object.
            Library own(library.library.root(), nullptr, 20s);
            SongTakes takes(own);
            for (int i = 0; i < rounds; ++i) {
                const std::string token = "t" + std::to_string(t) + "-" + std::to_string(i);
                writeFile(scratch / (token + ".wav"), token);
                const Take take = takes.addTake(Take(UUID::random(), "", token, Date{}),
                                                scratch / (token + ".wav"), library.song);
                // Changes the record again right after the take was added, while other threads add
                // theirs; a stale copy written back would lose a take or a star.
                takes.updateTake(take.id, library.song, [](Take& t) { t.starred = true; });
                own.updateMeta<SongMeta>(library.song,
                                         [&](SongMeta& meta) { meta.unknownFields[token] = i; });
            }
        });
    for (auto& thread : threads)
        thread.join();
    const SongMeta song = library.readSong();
    // 4 threads * 10 rounds make 40 fields, and as many takes, since no two tokens are equal.
    EXPECT_EQ(song.unknownFields.size(), std::size_t{4 * rounds});
    ASSERT_EQ(song.takes.size(), std::size_t{4 * rounds});
    for (const Take& take : song.takes)
        EXPECT_TRUE(take.starred) << take.title;
}

TEST(ConcurrentWriters, ALockHeldPastTheDeadlineIsAClearErrorAndWritesNothing) {
    testsupport::SmallLibrary small;
    // A second Library on the same root, with a deadline short enough to run out quickly.
    Library library(small.library.root(), nullptr, 100ms);
    writeFile(small.song / "lyrics.md", "first verse");
    const std::string record = readFile(small.song / "song.json");

    for (const char* name : {"song.json", "lyrics.md"}) {
        SCOPED_TRACE(name);
        // Held by another process, and let go at the end of each round, so only the named file is
        // locked at a time.
        testsupport::OtherProcessLock lock(small.song / name, F_WRLCK);
        const auto start = std::chrono::steady_clock::now();
        try {
            if (std::string(name) == "song.json")
                library.updateMeta<SongMeta>(small.song,
                                             [](SongMeta& meta) { meta.bpm = MeterBPM(99); });
            else
                TextHistory(library).saveText("second verse", "lyrics.md", small.song,
                                              "first verse", "Studio", Date{});
            // ADD_FAILURE doesn't return as FAIL would, so the round for the other file still
            // runs.
            ADD_FAILURE() << "saved past another program's lock";
        } catch (const LibraryError& error) {
            EXPECT_EQ(error, LibraryError::busy(name));
            EXPECT_EQ(std::string(error.what()),
                      "\u201C" + std::string(name) +
                          "\u201D is being changed elsewhere right now, so this change "
                          "wasn't saved. Try again in a moment.");
        }
        // Far above the 100 ms deadline, so a slow machine passes but an endless wait doesn't.
        EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
        // Readers are not kept out for good: the file is read as it stands.
        EXPECT_EQ(library.readSongMeta(small.song).meta, small.songMeta);
    }
    EXPECT_EQ(readFile(small.song / "song.json"), record);
    EXPECT_EQ(readFile(small.song / "lyrics.md"), "first verse");
    // The text couldn't be written, so no version of "second verse" may be recorded either.
    EXPECT_FALSE(fs::exists(small.song / ".history"));

    // Once the other program is done the same change goes through.
    library.updateMeta<SongMeta>(small.song, [](SongMeta& meta) { meta.bpm = MeterBPM(99); });
    EXPECT_EQ(small.readSong().bpm, MeterBPM(99));
}
