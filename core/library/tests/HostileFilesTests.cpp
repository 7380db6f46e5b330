/*
 * Checks that a library still loads quickly when a file in it is a pipe, a socket or an oversized
 * record. For pipes and sockets the load runs on a thread of its own under a time limit, and
 * loadWithin frees a stuck one so that the test can fail and end. The huge record is loaded
 * directly, with time and memory growth measured, and is then followed through the next save,
 * which must keep the original bytes. The last test separates the limit on values from the limit
 * on size.
 */
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <thread>

#include <gtest/gtest.h>

#include "core/library/CoordinatedFile.h"
#include "core/library/Library.h"
#include "core/library/LibraryLoad.h"
#include "core/library/tests/SmallLibrary.h"
#include "core/model/LibraryJSON.h"
#include "core/model/SetList.h"
#include "core/model/SongMeta.h"
#include "core/testing/HugeJSON.h"
#include "core/testing/TestNames.h"

using namespace cadrillo;

namespace {

// A pipe (with nobody at its other end) or a socket in a file's place.
void makeFifo(const fs::path& place) {
    // Opening a pipe for reading normally waits until a writer opens it too, and here none does.
    ASSERT_EQ(::mkfifo(place.c_str(), 0600), 0) << place;
}

void makeSocket(const fs::path& place) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    // In a helper, a failed assertion returns from the helper alone; the test that called it goes
    // on.
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // `sun_path` is a short array of fixed size. Strictly less leaves room for the zero byte that
    // strcpy adds.
    ASSERT_LT(place.native().size(), sizeof address.sun_path) << place;
    std::strcpy(address.sun_path, place.c_str());
    // Binding is what creates the entry in the folder, and it stays there after the descriptor is
    // closed.
    ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0) << place;
    ::close(fd);
}

// A pipe's reader that waits in open goes on once a writer comes and goes.
void letPipeReadersGo(const fs::path& place) {
    // Without O_NONBLOCK this open could itself wait. With it, the open fails at once when no
    // reader is there, and otherwise it wakes the reader, which finds the end of the input after
    // the close. On a socket the open just fails.
    const int fd = ::open(place.c_str(), O_WRONLY | O_NONBLOCK);
    if (fd >= 0) ::close(fd);
}

// The load, on a thread of its own; none, and a failure, when it is still busy after
// `bound`. The thread is then let go through `unblock` and joined, so a test that
// finds the load hanging fails instead of hanging too.
std::optional<LibrarySnapshot> loadWithin(const Library& library, std::chrono::milliseconds bound,
                                          const std::function<void()>& unblock) {
    auto result = std::make_shared<std::promise<LibrarySnapshot>>();
    auto future = result->get_future();
    // The thread holds `library` by reference, so it has to be joined before this function
    // returns, on both ways out.
    std::thread loader([&library, result] {
        try {
            result->set_value(LibraryLoad(library).load());
        } catch (...) {
            // An exception leaving a thread's function would end the whole process, so it is
            // handed to the future instead.
            result->set_exception(std::current_exception());
        }
    });
    if (future.wait_for(bound) != std::future_status::ready) {
        ADD_FAILURE() << "the load was still waiting after " << bound.count() << " ms";
        // Repeated, because the load may open the pipe more than once and each open would wait
        // anew.
        while (future.wait_for(50ms) != std::future_status::ready)
            unblock();
        loader.join();
        return std::nullopt;
    }
    loader.join();
    // Throws here, in the test's own thread, whatever the load threw.
    return future.get();
}

// The highest memory use of the process so far, which Linux gives in kilobytes. It never falls, so
// the difference between two calls shows growth beyond the earlier peak.
long peakMemoryKB() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Compares in blocks of 64 KiB, so that files of many megabytes needn't be held in memory. A file
// that can't be opened compares as an empty one.
bool sameContents(const fs::path& a, const fs::path& b) {
    std::ifstream x(a, std::ios::binary), y(b, std::ios::binary);
    std::vector<char> p(1 << 16), q(1 << 16);
    for (;;) {
        x.read(p.data(), static_cast<std::streamsize>(p.size()));
        y.read(q.data(), static_cast<std::streamsize>(q.size()));
        // Blocks are filled completely until a file ends, so differing counts mean differing
        // lengths.
        if (x.gcount() != y.gcount()) return false;
        if (x.gcount() == 0) return true;
        if (!std::equal(p.begin(), p.begin() + x.gcount(), q.begin())) return false;
    }
}

}  // namespace

TEST(HostileFiles, PipesAndSocketsInAFilesPlaceNeverHoldTheLoad) {
    // The library's own time limit for reading. The load as a whole gets five times as much, one
    // second.
    constexpr auto deadline = 200ms;
    struct Case {
        const char* name;
        // A function and not a path, as each case creates its own library and the folder isn't
        // known before.
        std::function<fs::path(const testsupport::SmallLibrary&)> folder;
    };
    const Case cases[] = {
        {"song.json", [](const auto& l) { return l.song; }},
        {"checklist.md", [](const auto& l) { return l.song; }},
        {"checklist.md", [](const auto& l) { return l.album; }},
        {"lyrics.md", [](const auto& l) { return l.song; }},
        {"x.setlist", [](const auto& l) { return l.library.root() / "Set Lists"; }},
    };
    for (const auto& makeThing : {makeFifo, makeSocket}) {
        for (const Case& c : cases) {
            testsupport::SmallLibrary small;
            const Library library(small.library.root(), nullptr, deadline);
            const fs::path folder = c.folder(small);
            const fs::path place = folder / c.name;
            SCOPED_TRACE(place.string() + (makeThing == makeFifo ? " (pipe)" : " (socket)"));
            // One of two items is done, so a checklist that was read differs from the empty
            // progress of one that wasn't.
            writeFile(small.song / "checklist.md", "- [x] Lyrics\n- [ ] Mix\n");
            writeFile(small.library.root() / "Set Lists" / "Gig.setlist", "# Gig\n\n1. Song\n");
            std::error_code ignored;
            // mkfifo and bind both fail on a name that exists, so the file there goes first. Some
            // of the places are empty, hence the ignored error.
            fs::remove(place, ignored);
            makeThing(place);

            const auto snapshot = loadWithin(
                library, 5 * std::chrono::duration_cast<std::chrono::milliseconds>(deadline),
                [&] { letPipeReadersGo(place); });
            ASSERT_TRUE(snapshot);
            ASSERT_EQ(snapshot->projects.size(), 1u);
            const AlbumNode& album = snapshot->projects[0].albums.at(0);
            // Holds in all cases: the album's checklist is either the pipe or socket itself or was
            // never written.
            EXPECT_EQ(album.checklist, ChecklistProgress{});
            ASSERT_EQ(snapshot->setLists.size(), 1u);
            EXPECT_EQ(snapshot->setLists[0].name, "Gig.setlist");

            if (std::string(c.name) == "song.json") {
                // The record's own warning; the song is left out for this load.
                EXPECT_EQ(snapshot->warnings,
                          std::vector<std::string>{"\u201CNight Drive.cwso\u201D couldn't be "
                                                   "read (it may still be downloading)."});
                EXPECT_TRUE(snapshot->stillSyncing);
                EXPECT_TRUE(album.songs.empty());
                // The song is missing from the album here, so the checks on it below can't apply.
                continue;
            }
            // A text that can never be read is warned of, as a record is; an unreadable
            // set list shows as missing.
            if (std::string(c.name) == "x.setlist") {
                EXPECT_TRUE(snapshot->warnings.empty());
            } else {
                EXPECT_EQ(snapshot->warnings,
                          std::vector<std::string>{"\u201C" + folder.filename().string() +
                                                   "\u201D: " + c.name +
                                                   " isn't a regular file, so it can't be read."});
            }
            ASSERT_EQ(album.songs.size(), 1u);
            const bool songChecklist =
                folder == small.song && std::string(c.name) == "checklist.md";
            // The song's progress is lost when its own checklist is the thing replaced; in the
            // other cases one bad file must not affect its neighbours.
            const ChecklistProgress expected =
                songChecklist ? ChecklistProgress{} : ChecklistProgress{1, 2};
            EXPECT_EQ(album.songs[0].checklist, expected);

            // Reading the thing directly fails at once, with or without a deadline.
            const auto start = std::chrono::steady_clock::now();
            EXPECT_ANY_THROW(library.readText(c.name, folder));
            EXPECT_ANY_THROW(CoordinatedFile::read(place));
            // loadSection reports the failure as a value, where the two calls before it throw.
            EXPECT_EQ(library.loadSection(c.name, folder, false).kind(), SectionLoad::Kind::failed);
            if (std::string(c.name).ends_with(".md")) {
                // In plain words, without the path.
                EXPECT_EQ(library.loadSection(c.name, folder, false).text(),
                          "\u201C" + std::string(c.name) +
                              "\u201D couldn't be read as text, so it was left untouched.");
            }
            EXPECT_LT(std::chrono::steady_clock::now() - start, 5 * deadline);
        }
    }
}

TEST(HostileFiles, AHugeRecordOfSmallValuesReadsAsDamagedAtOnceAndIsKeptAtTheNextSave) {
    testsupport::SmallLibrary small;
    const fs::path record = small.song / "song.json";
    testsupport::writeHugeJSON(
        record, R"({"formatVersion":1,"id":")" + small.songMeta.id.text() + R"(","title":"Huge",)");
    // Makes sure that the record really is huge, since a small one would pass the limits below
    // without proving anything.
    ASSERT_GT(fs::file_size(record), 50'000'000u);

    const long memoryBefore = peakMemoryKB();
    const auto start = std::chrono::steady_clock::now();
    const LibrarySnapshot snapshot = LibraryLoad(small.library).load();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
    // The figures are in kilobytes, so this allows a growth of 200 MiB.
    EXPECT_LT(peakMemoryKB() - memoryBefore, 200 * 1024);

    const SongNode& song = snapshot.projects.at(0).albums.at(0).songs.at(0);
    EXPECT_TRUE(song.isDamaged);
    // The title is the folder's name and not "Huge": nothing is taken over from a damaged record.
    EXPECT_EQ(song.meta.title, "Night Drive");
    EXPECT_EQ(snapshot.warnings,
              std::vector<std::string>{"\u201CNight Drive.cwso\u201D: song.json couldn't be read, "
                                       "so defaults are shown. It's backed up on the next edit."});

    // The next save keeps every byte that was there.
    const fs::path kept = small.song / "song.json.damaged";
    // The copy is made before the save, which puts a new record in the original's place.
    TempDir elsewhere;
    fs::copy_file(record, elsewhere / "original");
    small.library.updateMeta<SongMeta>(small.song,
                                       [](SongMeta& meta) { meta.bpm = MeterBPM(120); });
    ASSERT_TRUE(fs::exists(kept));
    EXPECT_TRUE(sameContents(kept, elsewhere / "original"));
    const auto saved = small.library.readSongMeta(small.song);
    EXPECT_FALSE(saved.isDamaged);
    EXPECT_EQ(saved.meta.bpm, MeterBPM(120));
    // The new record reads normally, so the warning doesn't come back, and the kept copy beside it
    // causes none.
    EXPECT_TRUE(LibraryLoad(small.library).load().warnings.empty());
}

TEST(HostileFiles, ARecordOfTooManyValuesReadsAsDamaged) {
    testsupport::SmallLibrary small;
    auto recordWith = [&](std::size_t values) {
        // Builds the list in one piece: for 3 values the string is 5 commas, and setting every
        // second one from the first gives "0,0,0". `values` must be at least 1, or the length
        // would wrap around.
        std::string zeros(2 * values - 1, ',');
        for (std::size_t i = 0; i < zeros.size(); i += 2)
            zeros[i] = '0';
        return R"({"formatVersion":1,"id":")" + small.songMeta.id.text() +
               R"(","title":"Many","values":[)" + zeros + "]}";
    };
    // Well below the size limit, but more values than any record holds.
    writeFile(small.song / "song.json", recordWith(Library::maxRecordValues));
    // Rules out size as the cause. The list alone reaches the limit on values, and the record's
    // other fields come on top.
    ASSERT_LT(fs::file_size(small.song / "song.json"), Library::maxRecordSize);
    EXPECT_TRUE(small.library.readSongMeta(small.song).isDamaged);

    // The same shape with fewer values reads well, so it was the number of values and not the
    // unknown "values" field that made the first one damaged.
    writeFile(small.song / "song.json", recordWith(10'000));
    const auto loaded = small.library.readSongMeta(small.song);
    EXPECT_FALSE(loaded.isDamaged);
    EXPECT_EQ(loaded.meta.title, "Many");
}
