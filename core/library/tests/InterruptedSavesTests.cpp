#include <fcntl.h>
#include <sys/stat.h>

#include <chrono>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/library/CoordinatedFile.h"
#include "core/library/Library.h"
#include "core/library/tests/HelperProcess.h"
#include "core/library/tests/SmallLibrary.h"
#include "core/model/SongMeta.h"
#include "core/testing/TestNames.h"

using namespace cadrillo;
using testsupport::HelperProcess;

namespace {

std::vector<std::string> temporaryNames(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& name : folderEntryNames(folder))
        if (CoordinatedFile::isTemporaryFileName(name)) names.push_back(name);
    return names;
}

// Sets the file's modification time that far back.
void makeOlder(const fs::path& file, std::chrono::seconds age) {
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    timespec times[2] = {st.st_atim, st.st_mtim};
    times[1].tv_sec -= age.count();
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
}

}  // namespace

TEST(InterruptedSaves, ASaveKilledAnywhereLeavesTheRecordWholeAndTheNextSaveTidiesUp) {
    testsupport::SmallLibrary small;
    std::random_device seed;
    const unsigned seedValue = seed();
    SCOPED_TRACE("seed " + std::to_string(seedValue));
    std::mt19937 random(seedValue);

    std::string current = small.songMeta.title;
    for (int run = 0; run < 200; ++run) {
        const std::string prefix = "r" + std::to_string(run);
        HelperProcess saver({"saver", small.library.root().string(), small.song.string(), prefix});
        // Killed after a few whole saves, so the kill lands somewhere in the next one.
        const std::size_t before = std::uniform_int_distribution<std::size_t>(0, 3)(random);
        const std::size_t seen = saver.read(before).size();
        ASSERT_EQ(seen, before) << "the saver stopped by itself";
        saver.kill();
        saver.wait();
        const std::size_t saves = seen + saver.readAll().size();

        // Old or new, and whole.
        const auto loaded = small.library.readSongMeta(small.song);
        ASSERT_FALSE(loaded.isDamaged) << readFile(small.song / "song.json");
        const std::set<std::string> expected =
            saves == 0 ? std::set<std::string>{current, prefix + " 0"}
                       : std::set<std::string>{prefix + " " + std::to_string(saves - 1),
                                               prefix + " " + std::to_string(saves)};
        ASSERT_TRUE(expected.contains(loaded.meta.title))
            << loaded.meta.title << " after " << saves << " saves of run " << run;
        current = loaded.meta.title;
        // Nothing else was left behind but the temporary files of interrupted saves.
        for (const auto& name : folderEntryNames(small.song))
            EXPECT_TRUE(name == "song.json" || CoordinatedFile::isTemporaryFileName(name)) << name;
    }

    // What the killed saves left is taken away by the next save once it is old enough;
    // a newer one may still belong to a save at work and stays.
    for (const auto& name : temporaryNames(small.song))
        makeOlder(small.song / name, 2min);
    const std::string fresh = ".song.json.00000000-0000-4000-8000-000000000001.tmp";
    writeFile(small.song / fresh, "a save at work");
    small.library.updateMeta<SongMeta>(small.song, [](SongMeta& meta) { meta.title = "After"; });
    EXPECT_EQ(temporaryNames(small.song), std::vector<std::string>{fresh});
    EXPECT_EQ(small.readSong().title, "After");
}
