/*
 * Runs a Library over real files in a temporary folder and checks path mapping, text decoding,
 * section loading, locked files and file facts. Raw bytes are put on disk past the library and
 * then read through it, so the expectations rest on known content. The library is built without
 * offline copies here, so what it returns comes from the files themselves. The last tests call the
 * free functions for cloud state, size and date directly.
 */
#include <fcntl.h>

#include <chrono>

#include <gtest/gtest.h>

#include "core/library/CloudItem.h"
#include "core/library/CoordinatedFile.h"
#include "core/library/FileFacts.h"
#include "core/library/Library.h"
#include "core/library/LibraryError.h"
#include "core/library/tests/OtherProcessLock.h"
#include "core/testing/TestNames.h"

using namespace cadrillo;

namespace {

// The null stands where a library otherwise takes its offline copies, and the last argument limits
// how long it waits for a file.
Library plainLibrary(const TempDir& dir) {
    return Library(dir.path(), nullptr, 2s);
}

}  // namespace

TEST(Library, RelativePaths) {
    TempDir dir;
    fs::create_directories(dir / "lib" / "a");
    // lib2 begins with the same letters as lib, so a plain prefix comparison would wrongly count
    // lib2/x.md as part of the library.
    fs::create_directories(dir / "lib2");
    fs::create_directory_symlink(dir / "lib" / "a", dir / "link");
    // The root is given with a trailing slash, which must not change the relative paths.
    Library library(dir / "lib" / "", nullptr, 2s);
    const struct {
        fs::path url;
        // None stands for the root itself and for places outside it. Otherwise dots are folded
        // first, so a/../c.md gives c.md.
        std::optional<std::string> path;
    } cases[] = {
        {dir / "lib", std::nullopt},
        {dir / "lib" / "", std::nullopt},
        {dir / "lib" / "a" / "b.md", "a/b.md"},
        {dir / "lib" / "a" / ".." / "c.md", "c.md"},
        {dir / "lib2" / "x.md", std::nullopt},
        {dir / "x.md", std::nullopt},
        // Through a symbolic link, the path of the place it leads to.
        {dir / "link" / "b.md", "a/b.md"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(library.relativePath(c.url), c.path) << c.url;
}

TEST(Library, ReadsTextsInTheirEncodings) {
    TempDir dir;
    Library library = plainLibrary(dir);
    const struct {
        const char* name;
        // Rows with zero bytes state their length, because a string made from a plain literal
        // would end at the first zero.
        std::string bytes;
        std::optional<std::string> text;  // none: unreadable
    } cases[] = {
        {"utf8.md", "Chorus \xE2\x99\xAF", "Chorus \xE2\x99\xAF"},
        {"empty.md", "", ""},
        {"le.md",
         std::string("\xFF\xFE"
                     "A\0\x6F\x26"
                     "=\xD8\x00\xDE",
                     10),
         "A\xE2\x99\xAF\xF0\x9F\x98\x80"},
        {"be.md", std::string("\xFE\xFF\0A\x26\x6F", 6), "A\xE2\x99\xAF"},
        {"byte.md", "\xFF", std::nullopt},
        {"bad8.md", "ok \xC3", std::nullopt},
        {"overlong.md", "\xC0\xAF", std::nullopt},
        {"odd16.md",
         std::string("\xFF\xFE"
                     "A",
                     3),
         std::nullopt},
        {"lone16.md", std::string("\xFF\xFE\x00\xD8", 4), std::nullopt},
    };
    for (const auto& c : cases) {
        writeFile(dir / c.name, c.bytes);
        if (c.text) {
            EXPECT_EQ(library.readText(c.name, dir.path()), c.text) << c.name;
        } else {
            // A try block instead of EXPECT_THROW, so that the error caught can be compared by
            // value, including the file name it carries.
            try {
                library.readText(c.name, dir.path());
                ADD_FAILURE() << c.name << " was read";
            } catch (const LibraryError& e) {
                EXPECT_EQ(e, LibraryError::unreadableText(c.name));
            }
            // Runs for the readable rows as well: reading converts the text in memory and leaves
            // the bytes on disk as they were.
            EXPECT_EQ(readFile(dir / c.name), c.bytes) << "left untouched";
        }
    }
    // Missing is none; a placeholder alone is not missing, so its read error comes through.
    EXPECT_EQ(library.readText("missing.md", dir.path()), std::nullopt);
    // The placeholder's name is a dot, the file's own name and ".icloud"; cloud.md itself does not
    // exist.
    writeFile(dir / ".cloud.md.icloud", "");
    EXPECT_THROW(library.readText("cloud.md", dir.path()), fs::filesystem_error);
}

TEST(Library, WritesTextsAsUTF8) {
    TempDir dir;
    Library library = plainLibrary(dir);
    writeFile(dir / "lyrics.md", std::string("\xFF\xFE"
                                             "A\0",
                                             4));
    const auto text = library.readText("lyrics.md", dir.path());
    // The file is replaced with UTF-8 and without the two-byte mark it began with, so its earlier
    // encoding is not kept.
    library.writeText(*text + "\xE2\x99\xAF", "lyrics.md", dir.path());
    EXPECT_EQ(readFile(dir / "lyrics.md"), "A\xE2\x99\xAF");
}

TEST(Library, LoadsSections) {
    TempDir dir;
    Library library = plainLibrary(dir);
    writeFile(dir / "notes.md", "hello");
    writeFile(dir / "bad.md", "\xFF");
    // A failed section carries the error's message, so the expected text is taken from the same
    // error.
    const std::string unreadable = LibraryError::unreadableText("bad.md").what();
    // The arriving flag counts only when no text can be had. notes.md loads either way, while a
    // missing file is an empty section when nothing is on its way and still arriving otherwise. An
    // unreadable file counts as failed only once nothing is arriving.
    const struct {
        const char* name;
        bool arriving;
        SectionLoad expected;
    } cases[] = {
        {"notes.md", false, SectionLoad::loaded("hello")},
        {"notes.md", true, SectionLoad::loaded("hello")},
        {"missing.md", false, SectionLoad::loaded("")},
        {"missing.md", true, SectionLoad::arriving()},
        {"bad.md", false, SectionLoad::failed(unreadable)},
        {"bad.md", true, SectionLoad::arriving()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(library.loadSection(c.name, dir.path(), c.arriving), c.expected)
            << c.name << c.arriving;
    EXPECT_TRUE(SectionLoad::loaded("").isLoaded());
    EXPECT_FALSE(SectionLoad::failed("x").isLoaded());
}

TEST(Library, ReadsAFileWhoseLockIsHeldElsewhereDirectlyWhenItIsOnThisComputer) {
    TempDir dir;
    Library library(dir.path(), nullptr, 50ms);
    writeFile(dir / "song.json", "{\"title\":\"A\"}");
    // A POSIX record lock doesn't conflict with its own process, so the holder has to be another
    // one. Such locks are advisory, which is why a direct read can still succeed after the 50 ms
    // wait.
    testsupport::OtherProcessLock lock(dir / "song.json", F_WRLCK);
    EXPECT_EQ(library.readData(dir / "song.json"), "{\"title\":\"A\"}");
}

TEST(Library, CloudValuesOnThisComputer) {
    TempDir dir;
    writeFile(dir / "a.md", "a");
    writeFile(dir / ".b.md.icloud", "");
    EXPECT_TRUE(isDownloaded(dir / "a.md"));
    EXPECT_FALSE(isDownloaded(dir / "b.md"));
    const auto values = cloudResourceValues(dir / "a.md");
    ASSERT_TRUE(values);
    EXPECT_FALSE(values->isCloudItem);
    // An ordinary file is no cloud item yet counts as current, so its status alone tells that its
    // content is here.
    EXPECT_EQ(values->downloadingStatus, DownloadingStatus::current);
    EXPECT_FALSE(cloudResourceValues(dir / "b.md"));
}

TEST(Library, FileFacts) {
    TempDir dir;
    writeFile(dir / "empty", "");
    writeFile(dir / "f", "12345");
    // A missing file gives none and an empty one gives size 0, so the two can't be confused.
    EXPECT_EQ(fileSizeAndDate(dir / "missing"), std::nullopt);
    ASSERT_TRUE(fileSizeAndDate(dir / "empty"));
    EXPECT_EQ(fileSizeAndDate(dir / "empty")->size, 0);
    EXPECT_EQ(fileSizeAndDate(dir / "f")->size, 5);
    EXPECT_TRUE(isRegularFile(dir / "f"));
    EXPECT_FALSE(isDirectory(dir / "f"));
    EXPECT_TRUE(isDirectory(dir.path()));
    EXPECT_FALSE(isRegularFile(dir / "missing"));
    using std::chrono::microseconds;
    using std::chrono::milliseconds;
    // Rounds to the nearest millisecond, with halves going away from zero: 1000.5 gives 1001 and
    // -1000.5 gives -1001. Truncation would give 1000 and -1000.
    EXPECT_EQ(millisecondsSince1970(Date(microseconds(1'000'500))), 1001);
    EXPECT_EQ(millisecondsSince1970(Date(microseconds(1'000'400))), 1000);
    EXPECT_EQ(millisecondsSince1970(Date(microseconds(-1'000'500))), -1001);
}
