/*
 * Pins how titles become file names, how a free name is chosen in a folder, and how a stored name
 * is joined to a folder and found again. Most tests run a table of inputs through FileNaming's
 * static functions and print the failing row. Those that depend on what is on disk fill a fresh
 * TempDir first, so the files written before a call are part of its input. Expected paths are
 * compared by spelling, so letter case and composed or decomposed accents in the tables matter.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/model/FileNaming.h"
#include "core/testing/TestNames.h"

using namespace cadrillo;
using cadrillo::testsupport::TempDir;
using cadrillo::testsupport::writeFile;

namespace {

// The count is of repetitions, not bytes: the euro sign repeated 100 times is 300 bytes. A count
// of zero or less gives an empty string.
std::string repeat(std::string_view s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i)
        out += s;
    return out;
}

// "x" with a combining acute: no precomposed form, so it stays two code points in NFC.
const std::string xAcute = "x\u0301";

}  // namespace

TEST(SafeName, MakesTitlesSafe) {
    struct Case {
        std::string title;
        std::string expected;
    };
    // Forbidden characters turn into hyphens, while spaces and full stops at the ends are trimmed
    // away. A title with nothing left after trimming, such as four full stops, falls back to
    // Untitled.
    const Case cases[] = {
        {"a/b:c", "a-b-c"},
        {"back\\slash", "back-slash"},
        {" .chorus. ", "chorus"},
        {"....", "Untitled"},
        {"", "Untitled"},
        {"   ", "Untitled"},
        {"Song\n", "Song-"},  // the line feed is replaced before trimming
        {"\tIntro", "-Intro"},
        {"a\rb", "a-b"},
        {"line\u2028para\u2029end", "line-para-end"},
        {"zero\u200Bwidth", "zero-width"},     // format character (Cf)
        {"\u3000Verse\u00A0", "Verse"},        // ideographic and no-break spaces (Z)
        {"Caf\u0065\u0301", "Caf\u00E9"},      // written in NFC
        {"Bad \xFF byte", "Bad \uFFFD byte"},  // ill-formed UTF-8 never reaches a file name
        {repeat("a", 150), repeat("a", 100)},
        {repeat("\u20AC", 100), repeat("\u20AC", 66)},  // three bytes each: 198 bytes
        {repeat("a", 99) + " bbb", repeat("a", 99)},    // the cut leaves a trailing space
        {repeat("a", 99) + ".bbb", repeat("a", 99)},    // or a trailing full stop
        // 110 user-perceived characters of which 50 are two code points: the first 100
        // are kept (200 bytes), never a mark without its letter.
        {repeat(xAcute, 50) + repeat("b", 60), repeat(xAcute, 50) + repeat("b", 50)},
        // 70 clusters of three bytes are 210 bytes; the cut to 200 bytes removes whole ones.
        {repeat(xAcute, 70), repeat(xAcute, 66)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FileNaming::safeName(c.title), c.expected) << "title: " << c.title;
}

// The titles overrun the limits in different ways: 120 guitars of four bytes are 480 bytes, 80
// flags of two code points are 640 bytes, and the third has a full stop at every third place where
// a cut could fall.
TEST(SafeName, ResultIsAlwaysWithinLimits) {
    for (const std::string& title :
         {repeat("\U0001F3B8", 120), repeat("\U0001F1E9\U0001F1EA", 80), repeat("ab.", 90)}) {
        auto name = FileNaming::safeName(title);
        EXPECT_LE(name.size(), FileNaming::maxBytes);
        EXPECT_FALSE(name.empty());
        EXPECT_TRUE(FileNaming::isPlainComponent(name));
    }
}

// Numbering starts at 2 and takes the first free number. A name counts as taken if the file or its
// placeholder, a leading dot plus the name plus .icloud, is there in any letter case.
TEST(UniqueFileURL, SkipsTakenNames) {
    struct Case {
        const char* name;
        std::vector<std::string> entries;
        std::optional<std::string> extension;
        std::string expected;
    };
    const Case cases[] = {
        {"empty folder", {}, "wav", "Take.wav"},
        {"file exists", {"Take.wav"}, "wav", "Take 2.wav"},
        {"only its placeholder", {".Take.wav.icloud"}, "wav", "Take 2.wav"},
        {"other letter case", {"take.WAV"}, "wav", "Take 2.wav"},
        {"placeholder in other case", {"Take.wav", ".TAKE 2.wav.icloud"}, "wav", "Take 3.wav"},
        {"numbered ones too", {"Take.wav", "Take 2.wav", "Take 3.wav"}, "wav", "Take 4.wav"},
        {"other extension is free", {"Take.m4a"}, "wav", "Take.wav"},
        {"no extension, a folder", {"Take/"}, std::nullopt, "Take 2"},
        {"decomposed on disk", {"Caf\u0065\u0301.md"}, "md", "Caf\u00E9 2.md"},
    };
    for (const auto& c : cases) {
        TempDir dir;
        for (const auto& e : c.entries) {
            // A trailing slash in the table marks an entry to be made as a folder, which takes a
            // name just as a file does.
            if (e.ends_with("/"))
                fs::create_directories(dir / e);
            else
                writeFile(dir / e, "x");
        }
        // The accented base goes in decomposed while the expected name is composed, so that row
        // also shows that the result is normalised.
        std::string base = c.expected.starts_with("Caf") ? "Cafe\u0301" : "Take";
        std::optional<std::string_view> ext;
        // The view points into the table's string, which outlives the call. Left empty, it asks
        // for a name without an extension.
        if (c.extension) ext = *c.extension;
        EXPECT_EQ(FileNaming::uniqueFileURL(dir.path(), base, ext), dir / c.expected) << c.name;
    }
}

TEST(UniqueFileURL, OwnLocationStaysFree) {
    TempDir dir;
    writeFile(dir / "Take.wav", "x");
    writeFile(dir / "Take 2.wav", "x");
    // The folder sub is never created, so the own path must be reduced without asking the disk.
    // The result takes its spelling from the base, not from the own path: TAKE.wav still gives
    // Take.wav.
    for (const fs::path& own : {dir / "Take.wav", dir / "take.wav", dir.path() / "." / "TAKE.wav",
                                dir.path() / "sub" / ".." / "Take.wav"})
        EXPECT_EQ(FileNaming::uniqueFileURL(dir.path(), "Take", "wav", own), dir / "Take.wav")
            << own;
    // An own location elsewhere frees nothing here.
    EXPECT_EQ(FileNaming::uniqueFileURL(dir.path(), "Take", "wav", dir / "Other.wav"),
              dir / "Take 3.wav");
    // The own name is found after the taken ones.
    EXPECT_EQ(FileNaming::uniqueFileURL(dir.path(), "Take", "wav", dir / "take 2.wav"),
              dir / "Take 2.wav");
}

// A folder that cannot be listed takes no names, so the plain base comes back instead of an error.
TEST(UniqueFileURL, MissingFolderGivesTheBase) {
    TempDir dir;
    EXPECT_EQ(FileNaming::uniqueFileURL(dir / "missing", "Song", "cwso"),
              dir / "missing" / "Song.cwso");
}

TEST(IsPlainComponent, AcceptsOnlyOnePlainComponent) {
    // The name with a NUL inside needs its length of 3 spelled out; built from the bare literal it
    // would stop at the NUL and become the acceptable name "a".
    const std::string rejected[] = {
        "",     ".",  "..",    "../x",     "a/b", "/abs", "a\\b", "..\\x", std::string("a\0b", 3),
        "a\nb", "\t", "a\x7f", "a\u0085b",
    };
    for (const auto& name : rejected)
        EXPECT_FALSE(FileNaming::isPlainComponent(name)) << name;
    // Three dots are an ordinary name, unlike one or two. A leading space passes as well, although
    // safeName would trim it: this check is about staying inside one folder, not about tidy
    // titles.
    const std::string accepted[] = {"Take 1.m4a",   ".hidden",  "...",      "a..b",
                                    "Caf\u00E9.md", " leading", "lyrics.md"};
    for (const auto& name : accepted)
        EXPECT_TRUE(FileNaming::isPlainComponent(name)) << name;
}

TEST(StoredNames, JoinAndResolve) {
    TempDir dir;
    writeFile(dir / "Take 1.m4a", "x");
    writeFile(dir / "Cafe\u0301.m4a", "x");  // written by a system that decomposes
    writeFile(dir / ".Cloud.m4a.icloud", "x");
    fs::create_directories(dir / "sub");
    // This file exists, so finding nothing for sub/inner.m4a comes from the name having two
    // components, not from a missing file.
    writeFile(dir / "sub" / "inner.m4a", "x");

    EXPECT_EQ(FileNaming::joinStoredName(dir.path(), "Take 1.m4a"), dir / "Take 1.m4a");
    EXPECT_EQ(FileNaming::joinStoredName(dir.path(), "../x"), std::nullopt);

    struct Case {
        std::string stored;
        std::optional<std::string> found;
    };
    // The path found carries the spelling on disk: the composed Café gives the decomposed file.
    // For Cloud.m4a just the placeholder exists, yet the answer is the path of the real file.
    const Case cases[] = {
        {"Take 1.m4a", "Take 1.m4a"},
        {"Caf\u00E9.m4a", "Cafe\u0301.m4a"},
        {"Cafe\u0301.m4a", "Cafe\u0301.m4a"},
        {"Cloud.m4a", "Cloud.m4a"},
        {"take 1.m4a", std::nullopt},  // letter case is the file system's business
        {"Missing.m4a", std::nullopt},
        {"sub/inner.m4a", std::nullopt},
        {"..", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        auto expected = c.found ? std::optional<fs::path>(dir / *c.found) : std::nullopt;
        EXPECT_EQ(FileNaming::resolveStoredName(dir.path(), c.stored), expected) << c.stored;
    }
}
