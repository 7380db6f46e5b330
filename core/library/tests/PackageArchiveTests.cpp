/*
 * Builds zip archives in temporary folders, unpacks them with PA::unzip or
 * LibraryImport::withImportFolder, and compares the files left on the disk and the error text. The
 * archives come from Python's zipfile, from the zip tool, or byte by byte from zip64Archive, so
 * both programs have to be installed. For damaged input a test takes a good archive, finds a
 * header field with centralHeader or entryData, and overwrites it with put32. A smaller part
 * checks the way back through PA::zipFolder, and PA::isZip and PA::inflate on their own.
 */
#include <sys/stat.h>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <zlib.h>

#include "core/library/LibraryImport.h"
#include "core/library/PackageArchive.h"
#include "core/library/tests/ZipTools.h"
#include "core/testing/TestNames.h"

using namespace cadrillo;
using testsupport::pathsBelow;
using testsupport::runPython;
using testsupport::runShell;
namespace PA = PackageArchive;

namespace {

// These are compared with ArchiveError::detail() as whole strings, so a change of wording in the
// library has to be made here too.
const std::string damaged = "The zip is damaged.";
const std::string noDirectory = "The zip is damaged (no directory).";
const std::string didNotUnpack = "The zip is damaged (a file didn't unpack).";
const std::string tooLarge = "The zip is too large to open.";
const std::string noSpace = "There isn't enough space on the disk to open the zip.";

std::string hex(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// Tests fill this by position, so the order of the fields matters. The name has to be valid UTF-8,
// since the script decodes it, while the data may be any bytes.
struct ZipItem {
    std::string name;
    std::string data;
    bool deflated = true;
    std::uint32_t unixMode = 0;   // 0: left as zipfile sets it
    std::string pythonData = {};  // a Python expression for the data, in place of `data`
};

// A zip written by Python's zipfile with the entries in this order.
void makeZip(const fs::path& zip, const std::vector<ZipItem>& items,
             const std::string& comment = {}) {
    // The script names the zip by its file name alone, so it has to run in the zip's own folder,
    // which is why runPython gets the parent path.
    std::string script =
        "import zipfile\nz = zipfile.ZipFile('" + zip.filename().string() + "', 'w')\n";
    for (const auto& item : items) {
        // Passing the name as hex brings "../x" or a backslash into the archive exactly as the
        // test wrote it. The time stamp is fixed, so the archive doesn't depend on when the test
        // runs.
        script += "i = zipfile.ZipInfo(bytes.fromhex('" + hex(item.name) +
                  "').decode('utf-8'), (2024, 5, 1, 12, 0, 0))\n";
        script += std::string("i.compress_type = zipfile.") +
                  (item.deflated ? "ZIP_DEFLATED" : "ZIP_STORED") + "\n";
        // The upper 16 bits of the external attributes hold the Unix mode, so 0120777 marks the
        // entry as a symbolic link.
        if (item.unixMode)
            script += "i.external_attr = " + std::to_string(item.unixMode) + " << 16\n";
        const std::string data =
            item.pythonData.empty() ? "bytes.fromhex('" + hex(item.data) + "')" : item.pythonData;
        script += "z.writestr(i, " + data + ")\n";
    }
    if (!comment.empty()) script += "z.comment = bytes.fromhex('" + hex(comment) + "')\n";
    script += "z.close()\n";
    runPython(zip.parent_path(), script);
}

// Reads four bytes, lowest first, as zip stores its numbers: 10 02 00 00 gives 0x210, or 528.
// Going through unsigned char matters, because a signed 0xFF would widen to 0xFFFFFFFF and spoil
// the other bytes. The caller keeps at + 3 inside the string.
std::uint32_t get32(const std::string& b, std::size_t at) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(b[at])) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 2])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 3])) << 24;
}

std::uint32_t get16(const std::string& b, std::size_t at) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(b[at])) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8;
}

// Overwrites four bytes in place and leaves the length alone, so every other offset in the archive
// stays right. The put32 with two arguments further down appends instead.
void put32(std::string& b, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<char>(value >> (8 * i) & 0xFF);
}

// Where the central header of the entry with this index starts.
std::size_t centralHeader(const std::string& zip, int index) {
    // The search runs from the back because the end record comes last and entry data could hold
    // the same four bytes. The archive must still be whole: the result isn't checked.
    const std::size_t end = zip.rfind(std::string("PK\x05\x06", 4));
    // The end record gives the offset of the directory 16 bytes in.
    std::size_t at = get32(zip, end + 16);
    // A central header has 46 fixed bytes, then the name, the extra field and the comment, whose
    // lengths stand at 28, 30 and 32. With a 5-byte name and nothing else, the next header is 51
    // bytes on.
    for (int i = 0; i < index; ++i)
        at += 46 + get16(zip, at + 28) + get16(zip, at + 30) + get16(zip, at + 32);
    return at;
}

// Where the data of the entry with this index starts.
std::size_t entryData(const std::string& zip, int index) {
    // The central header keeps the offset of the entry's local header at 42.
    const std::size_t local = get32(zip, centralHeader(zip, index) + 42);
    // The lengths are read from the local header, since its extra field may differ in size from
    // the one in the directory. Its fixed part is 30 bytes, so a 5-byte name without an extra
    // field puts the data 35 bytes in.
    return local + 30 + get16(zip, local + 26) + get16(zip, local + 28);
}

// A library-sized folder tree as files and their contents.
const std::map<std::string, std::string> songFiles{
    {"Song.cwso/song.json", R"({"title":"Blue Hour","formatVersion":1})"},
    {"Song.cwso/lyrics.md", "Verse one\nand a chorus\n"},
    {"Song.cwso/takes/Caf\u00e9 Demo.m4a", std::string(70000, 'A') + "tail"},
    {"Song.cwso/takes/\u00dcber 2.wav", "RIFF"},
};

class PackageArchiveTest : public ::testing::Test {
  protected:
    // The zip and its sources live in `work`; the destination is `out/dest`, so anything
    // written outside the destination shows in `out` or `dir`.
    fs::path work() const { return dir / "work"; }
    fs::path dest() const { return dir / "out" / "dest"; }

    void SetUp() override {
        fs::create_directories(work());
        // The destination itself isn't made here, so a test can also check that a refused archive
        // didn't even create it.
        fs::create_directories(dir / "out");
    }

    // Nothing exists outside the destination but what the test made.
    void expectNothingOutside() const {
        // An entry "../x" that got out would land in out/x and show up here. Only "out" is
        // expected, since it is the one path covered by neither prefix.
        std::set<std::string> outside;
        for (const auto& path : pathsBelow(dir.path()))
            if (!path.starts_with("work") && !path.starts_with("out/dest")) outside.insert(path);
        EXPECT_EQ(outside, (std::set<std::string>{"out"}));
    }

    // Turns the outcome into text, so that success and failure go through the same comparison. "no
    // error" matches no expected message, and an exception of another type passes through and
    // fails the test.
    std::string unzipError(const fs::path& zip, const PA::Limits& limits = {}) {
        try {
            PA::unzip(zip, dest(), limits);
        } catch (const PA::ArchiveError& error) {
            return error.detail();
        }
        return "no error";
    }

    TempDir dir;
};

}  // namespace

TEST_F(PackageArchiveTest, PythonArchivesUnpack) {
    const fs::path zip = work() / "py.zip";
    // The archive comment pushes the end record away from the last 22 bytes, so unzip has to
    // search for it.
    makeZip(zip,
            {
                {"Song.cwso/", "", false},
                {"Song.cwso/song.json", songFiles.at("Song.cwso/song.json"), false},
                {"Song.cwso/lyrics.md", songFiles.at("Song.cwso/lyrics.md"), true},
                {"Song.cwso/takes/Caf\u00e9 Demo.m4a",
                 songFiles.at("Song.cwso/takes/Caf\u00e9 Demo.m4a"), true},
                {"Song.cwso/takes/\u00dcber 2.wav", "RIFF", false},
                {"Song.cwso/empty.txt", "", true},
                {"Song.cwso/docs/", "", false},
                {"Song.cwso/a//b.txt", "double slash", true},
                {"__MACOSX/Song.cwso/._song.json", "resource fork", true},
            },
            "an archive comment");
    PA::unzip(zip, dest());

    // The folders "takes" and "a" have no entry of their own and come from the paths of their
    // files. The double slash counts as one, and the __MACOSX entry is left out.
    EXPECT_EQ(pathsBelow(dest()),
              (std::set<std::string>{"Song.cwso", "Song.cwso/song.json", "Song.cwso/lyrics.md",
                                     "Song.cwso/takes", "Song.cwso/takes/Caf\u00e9 Demo.m4a",
                                     "Song.cwso/takes/\u00dcber 2.wav", "Song.cwso/empty.txt",
                                     "Song.cwso/docs", "Song.cwso/a", "Song.cwso/a/b.txt"}));
    for (const auto& [path, content] : songFiles)
        EXPECT_EQ(readFile(dest() / path), content) << path;
    EXPECT_EQ(readFile(dest() / "Song.cwso/empty.txt"), "");
    EXPECT_EQ(readFile(dest() / "Song.cwso/a/b.txt"), "double slash");
    EXPECT_TRUE(fs::is_directory(dest() / "Song.cwso/docs"));
}

TEST_F(PackageArchiveTest, ZipToolArchivesUnpack) {
    const fs::path source = work() / "src";
    for (const auto& [path, content] : songFiles)
        writeFile(source / path, content);
    // An empty folder exists in the archive only as a directory entry, so it shows whether those
    // are unpacked.
    fs::create_directories(source / "Song.cwso" / "empty folder");
    const std::string cd = "cd " + testsupport::quoted(source.string()) + " && ";
    // The second command differs by -0, which stores the data without deflating it.
    runShell(cd + "zip -qr ../deflated.zip Song.cwso");
    runShell(cd + "zip -qr0 ../stored.zip Song.cwso");
    // Written to a pipe, so the sizes follow each entry's data.
    runShell(cd + "zip -qr - Song.cwso > ../streamed.zip");

    for (const char* name : {"deflated.zip", "stored.zip", "streamed.zip"}) {
        // Without this, files from the archive before could stand in for ones that this archive
        // failed to unpack.
        fs::remove_all(dest());
        ASSERT_TRUE(PA::isZip(work() / name));
        PA::unzip(work() / name, dest());
        // Comparing the whole tree also covers the empty folder, which songFiles doesn't list.
        EXPECT_EQ(pathsBelow(dest()), pathsBelow(source)) << name;
        for (const auto& [path, content] : songFiles)
            EXPECT_EQ(readFile(dest() / path), content) << name << " " << path;
    }
}

TEST_F(PackageArchiveTest, NamesLeadingOutsideAreRefused) {
    // "a/../b" and "a/b/.." would resolve to places inside the destination and are refused all the
    // same: a ".." part is enough, wherever it leads.
    for (const std::string name :
         {"../x", "a/../b", "/tmp/cadrillo-zip-test-x", "ok/../../x", "..", "a/b/.."}) {
        SCOPED_TRACE(name);
        fs::remove_all(dest());
        const fs::path zip = work() / "outside.zip";
        // The harmless entry comes first, so it would be on the disk if names were checked only as
        // each entry is written.
        makeZip(zip, {{"first.txt", "inside", true}, {name, "escaped", true}});
        EXPECT_EQ(unzipError(zip), "The zip has a file outside its folder (" + name + ").");
        expectNothingOutside();
        EXPECT_FALSE(fs::exists("/tmp/cadrillo-zip-test-x"));
        // The directory is checked before anything is written.
        EXPECT_TRUE(pathsBelow(dest()).empty());
    }
}

TEST_F(PackageArchiveTest, BackslashesArePartOfTheName) {
    const fs::path zip = work() / "backslash.zip";
    // On these file systems a backslash is an ordinary character, so "..\x" is a single name and
    // not a step up. The archive must unpack to two files directly in the destination, with no
    // folders.
    makeZip(zip, {{"..\\x", "one", true}, {"a\\..\\..\\y", "two", false}});
    PA::unzip(zip, dest());
    EXPECT_EQ(pathsBelow(dest()), (std::set<std::string>{"..\\x", "a\\..\\..\\y"}));
    EXPECT_EQ(readFile(dest() / "..\\x"), "one");
    expectNothingOutside();
}

TEST_F(PackageArchiveTest, LinkEntriesBecomePlainFiles) {
    // One link entry made by Python, and the links the zip tool stores with -y.
    const fs::path zip = work() / "links.zip";
    // A link entry keeps its target as its data, here a path that climbs out of the destination.
    makeZip(zip, {{"Song.cwso/take.m4a", "../../../outside.m4a", false, 0120777}});

    const fs::path source = work() / "src";
    writeFile(source / "Song.cwso" / "song.json", "{}");
    fs::create_symlink("../../secret", source / "Song.cwso" / "up");
    fs::create_symlink("/etc", source / "Song.cwso" / "etc");
    runShell("cd " + testsupport::quoted(source.string()) +
             " && zip -qry ../tool-links.zip Song.cwso");

    // Both archives go into the same destination, so the second one also unpacks into a Song.cwso
    // that already exists.
    PA::unzip(zip, dest());
    PA::unzip(work() / "tool-links.zip", dest());
    for (const char* link : {"Song.cwso/take.m4a", "Song.cwso/up", "Song.cwso/etc"}) {
        // symlink_status looks at the entry itself. A plain is_regular_file on the path would
        // follow a link and could pass for its target.
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dest() / link))) << link;
    }
    // The target survives only as the text of the file.
    EXPECT_EQ(readFile(dest() / "Song.cwso/up"), "../../secret");
    expectNothingOutside();
}

TEST_F(PackageArchiveTest, LinksAlreadyInTheDestinationAreNotFollowed) {
    const fs::path outside = dir / "out" / "elsewhere";
    fs::create_directories(outside);
    writeFile(outside / "file.txt", "keep me");
    fs::create_directories(dest());
    fs::create_directory_symlink(outside, dest() / "folder");
    fs::create_symlink(outside / "file.txt", dest() / "file.txt");

    // The three names meet a link in different places: as a parent folder, as the folder entry
    // itself, and as the file to be written.
    for (const std::string name : {"folder/new.txt", "folder/", "file.txt"}) {
        SCOPED_TRACE(name);
        const fs::path zip = work() / "through-link.zip";
        makeZip(zip, {{name, "overwritten", true}});
        EXPECT_EQ(unzipError(zip), "The zip has a file outside its folder (" + name + ").");
        // expectNothingOutside can't serve here, because this test puts "elsewhere" next to the
        // destination itself. The linked folder is checked directly instead.
        EXPECT_EQ(pathsBelow(outside), (std::set<std::string>{"file.txt"}));
        EXPECT_EQ(readFile(outside / "file.txt"), "keep me");
    }
}

TEST_F(PackageArchiveTest, DamagedArchivesGiveClearErrors) {
    const fs::path good = work() / "good.zip";
    // The cases below pick entries by index: 0 is the stored a.txt, 1 the deflated b.txt and 2 the
    // stored c.txt. Changing the order here changes what each case damages.
    makeZip(good, {{"a.txt", "stored text", false},
                   {"b.txt", std::string(5000, 'b') + "end", true},
                   {"c.txt", "last", false}});
    const std::string original = readFile(good);

    // In a central header the method is at 10, the checksum at 16, the compressed size at 20, the
    // uncompressed size at 24 and the local header's offset at 42. The end record takes 22 bytes
    // when there is no archive comment, so size - 22 + 16 is its directory offset. Cutting to 21
    // bytes leaves less than one end record, and offset 5 points inside the first local header,
    // where no signature stands.
    const struct {
        const char* what;
        // Changes the bytes in place. Each case gets its own copy of the good archive, so damage
        // doesn't add up.
        std::function<void(std::string&)> change;
        std::string message;
    } cases[] = {
        {"three bytes", [](std::string& z) { z.resize(3); }, "It isn't a zip."},
        {"header only", [](std::string& z) { z.resize(21); }, noDirectory},
        {"cut in the middle", [](std::string& z) { z.resize(z.size() / 2); }, noDirectory},
        {"cut before the end", [](std::string& z) { z.resize(z.size() - 1); }, noDirectory},
        {"end record alone",
         [](std::string& z) { z = z.substr(z.rfind(std::string("PK\x05\x06", 4))); },
         "It isn't a zip."},
        {"directory outside the file",
         [](std::string& z) { put32(z, z.size() - 22 + 16, static_cast<std::uint32_t>(z.size())); },
         damaged},
        {"data outside the file",
         [](std::string& z) { put32(z, centralHeader(z, 1) + 20, 0x7FFFFFFF); }, damaged},
        {"local header elsewhere", [](std::string& z) { put32(z, centralHeader(z, 2) + 42, 5); },
         damaged},
        {"wrong checksum", [](std::string& z) { put32(z, centralHeader(z, 0) + 16, 0x12345678); },
         didNotUnpack},
        {"stored byte changed", [](std::string& z) { z[entryData(z, 0)] ^= 0x20; }, didNotUnpack},
        {"deflated data broken",
         [](std::string& z) {
             // The low three bits of 0xFF announce a last block of the reserved type 3, which no
             // deflate stream may use, so inflating fails at the first byte.
             for (std::size_t i = 0; i < 8; ++i)
                 z[entryData(z, 1) + i] = '\xFF';
         },
         didNotUnpack},
        {"stored size differs", [](std::string& z) { put32(z, centralHeader(z, 0) + 24, 5); },
         didNotUnpack},
        {"unknown method", [](std::string& z) { z[centralHeader(z, 1) + 10] = 12; },
         "The zip uses a compression this app can't read."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dest());
        std::string bytes = original;
        c.change(bytes);
        const fs::path zip = work() / "damaged.zip";
        writeFile(zip, bytes);
        EXPECT_EQ(unzipError(zip), c.message);
        expectNothingOutside();
        // An entry that failed leaves no file of its own.
        for (const auto& path : pathsBelow(dest())) {
            // What may remain are entries finished before the failing one: a.txt with its exact
            // text, or b.txt, whose closing "end" shows it was written to its last byte. The text
            // of c.txt matches neither, as no case gets that far.
            const std::string content = readFile(dest() / path);
            EXPECT_TRUE(content == "stored text" || content.ends_with("end")) << path;
        }
    }
}

TEST_F(PackageArchiveTest, ArchiveCutShortWhileReadIsDamaged) {
    // Another program cuts the zip short after its directory was read: the free-space
    // look-up before each entry is the moment between the two.
    const fs::path zip = work() / "cut.zip";
    // The first entry is stored and the second deflated, so the cuts reach both ways of reading
    // data.
    makeZip(zip, {{"big.bin", std::string(300000, 'x'), false},
                  {"deflated.txt", std::string(300000, 'y'), true}});
    const std::string original = readFile(zip);

    // The data of big.bin starts at 30 + 7 = 37, so keeping -10 cuts at byte 27, inside the 30
    // fixed bytes of its header. Keeping 100000 leaves a third of its 300000 stored bytes.
    const struct {
        const char* what;
        int entry;            // the entry before whose writing the file is cut
        std::ptrdiff_t keep;  // bytes kept, counted from that entry's data
        std::set<std::string> left;
    } cases[] = {
        {"inside a local header", 0, -10, {}},
        {"inside stored data", 0, 100000, {}},
        {"inside deflated data", 1, 20, {"big.bin"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dest());
        writeFile(zip, original);
        // The sum is made with signed numbers because `keep` can be negative; only the result
        // becomes a file size.
        const auto cutAt = static_cast<std::uintmax_t>(
            static_cast<std::ptrdiff_t>(entryData(original, c.entry)) + c.keep);
        int calls = 0;
        PA::Limits limits;
        limits.freeSpace = [&](const fs::path&) {
            // This counts on one look-up for each entry, made before that entry is read. Then call
            // number n belongs to entry n, and with entry 1 the file is cut only after big.bin is
            // complete.
            if (calls++ == c.entry) fs::resize_file(zip, cutAt);
            // One TiB, so a lack of space is never the reason for the failure.
            return std::uint64_t{1} << 40;
        };
        EXPECT_EQ(unzipError(zip, limits), damaged);
        // The entry that was cut leaves no partial file, while an entry finished before it stays.
        EXPECT_EQ(pathsBelow(dest()), c.left);
        expectNothingOutside();
    }
}

TEST_F(PackageArchiveTest, ArchiveWithoutEntriesUnpacksNothing) {
    // A local header signature up front, then an end record that lists no entries.
    std::string bytes("PK\x03\x04", 4);
    // Signature and zeros make a bare 30-byte local header, without which the file would be
    // refused as no zip. The end record takes 4 + 18 = 22 bytes, and its zero counts mean no
    // entries.
    bytes += std::string(26, '\0');
    bytes += std::string("PK\x05\x06", 4) + std::string(18, '\0');
    put32(bytes, bytes.size() - 22 + 16, 0);
    writeFile(work() / "empty.zip", bytes);
    PA::unzip(work() / "empty.zip", dest());
    EXPECT_TRUE(pathsBelow(dest()).empty());
}

TEST_F(PackageArchiveTest, BombsAreStoppedBeforeTheyFillTheDisk) {
    // 8 MiB of zeros deflate to a few KB.
    const fs::path bomb = work() / "bomb.zip";
    // Python makes the 8,388,608 zeros itself. Passed as hex, they would add 16 MiB to the script.
    makeZip(bomb, {{"small.txt", "fine", true}, {"zeros.bin", "", true, 0, "bytes(8 << 20)"}});
    // Guards the test's own premise: the archive has to be far smaller than the 1 MiB limit, so
    // that only the unpacked size can trip it.
    ASSERT_LT(fs::file_size(bomb), 64u * 1024);

    PA::Limits limits;
    limits.maxTotalSize = 1 << 20;
    // The directory declares 8 MiB and 4 bytes against a limit of 1 MiB. small.txt comes first and
    // would fit, yet it isn't written, because the total is compared beforehand.
    EXPECT_EQ(unzipError(bomb, limits), tooLarge);
    EXPECT_TRUE(pathsBelow(dest()).empty());

    // The same entry claiming to be small is stopped once it inflates past its claim.
    std::string lying = readFile(bomb);
    // Field 24 is the uncompressed size. The declared total is now 1000 + 4 bytes, so the limit
    // check passes and only the inflating itself can notice the difference.
    put32(lying, centralHeader(lying, 1) + 24, 1000);
    writeFile(work() / "lying.zip", lying);
    fs::remove_all(dest());
    EXPECT_EQ(unzipError(work() / "lying.zip", limits), didNotUnpack);
    // By then small.txt is complete and stays; zeros.bin is removed.
    EXPECT_EQ(pathsBelow(dest()), (std::set<std::string>{"small.txt"}));

    // More than the disk holds.
    limits = {};
    // The limits were reset just above, so the 1 MiB of free space is what stops the 8 MiB, not
    // the total limit.
    limits.freeSpace = [](const fs::path&) { return std::uint64_t{1} << 20; };
    fs::remove_all(dest());
    EXPECT_EQ(unzipError(bomb, limits), noSpace);
    EXPECT_TRUE(pathsBelow(dest()).empty());
    expectNothingOutside();
}

TEST_F(PackageArchiveTest, TotalLimitCountsFilesOnly) {
    const fs::path zip = work() / "sizes.zip";
    // The files unpack to 600 + 400 = 1000 bytes, and the folder adds nothing. The 600 equal bytes
    // deflate to far fewer, so the refusal at 999 also shows that unpacked sizes are counted.
    makeZip(zip, {{"dir/", "", false},
                  {"dir/a", std::string(600, 'a'), true},
                  {"dir/b", std::string(400, 'b'), false}});
    PA::Limits limits;
    // A total equal to the limit is still allowed; one byte less is refused below.
    limits.maxTotalSize = 1000;
    PA::unzip(zip, dest(), limits);
    EXPECT_EQ(fs::file_size(dest() / "dir/b"), 400u);

    fs::remove_all(dest());
    limits.maxTotalSize = 999;
    EXPECT_EQ(unzipError(zip, limits), tooLarge);
    EXPECT_TRUE(pathsBelow(dest()).empty());
}

TEST_F(PackageArchiveTest, ZippedFolderReadsBackAndPassesOtherReaders) {
    const fs::path source = work() / "src";
    for (const auto& [path, content] : songFiles)
        writeFile(source / path, content);
    writeFile(source / "Song.cwso" / ".hidden", "left out");
    fs::create_directories(source / "Song.cwso" / "empty");

    // The names in the archive begin with the folder's own name, so unpacking gives back Song.cwso
    // and not just its contents.
    const std::string bytes = PA::zipFolder(source / "Song.cwso");
    writeFile(work() / "ours.zip", bytes);
    PA::unzip(work() / "ours.zip", dest());
    // Everything in the source is expected back, the empty folder included; only the hidden file
    // is taken out.
    std::set<std::string> expected = pathsBelow(source);
    expected.erase("Song.cwso/.hidden");
    EXPECT_EQ(pathsBelow(dest()), expected);
    for (const auto& [path, content] : songFiles)
        EXPECT_EQ(readFile(dest() / path), content);

    // The -t option reads every entry and checks its checksum without writing files.
    runShell("unzip -tqq " + testsupport::quoted((work() / "ours.zip").string()));
    // testzip returns the first bad name, or None when all checksums hold. The doubled backslash
    // leaves the escape for Python to read, so the accented name is compared as text and has to be
    // marked as UTF-8 in the archive.
    runPython(work(),
              "import zipfile\n"
              "z = zipfile.ZipFile('ours.zip')\n"
              "assert z.testzip() is None\n"
              "names = z.namelist()\n"
              "assert names[0] == 'Song.cwso/', names\n"
              "assert 'Song.cwso/takes/Caf\\u00e9 Demo.m4a' in names, names\n"
              "assert z.getinfo('Song.cwso/empty/').is_dir()\n");
}

namespace {

// Appends the low 16 bits, lowest byte first, and drops the rest: 0x12345 adds 45 23. Names passed
// by size therefore have to stay under 65536 bytes.
void put16(std::string& out, std::uint64_t value) {
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>(value >> 8 & 0xFF);
}
void put32(std::string& out, std::uint64_t value) {
    for (int shift = 0; shift < 32; shift += 8)
        out += static_cast<char>(value >> shift & 0xFF);
}
// The low half goes first, which keeps all eight bytes in rising order: 2 GiB, or 0x80000000,
// becomes 00 00 00 80 00 00 00 00.
void put64(std::string& out, std::uint64_t value) {
    put32(out, value & 0xFFFFFFFF);
    put32(out, value >> 32);
}

struct Zip64Entry {
    std::string name;
    std::string data;              // stored as it is
    // It needn't match `data`: a five-byte entry can claim 2 GiB, which tests the size checks
    // without a large file.
    std::uint64_t declaredSize{};  // the uncompressed size the directory gives
};

// A ZIP64 archive as a large-file writer makes it: every size and offset in the
// directory is 0xFFFFFFFF with its value in the ZIP64 extra field, and the end record
// points to the ZIP64 end record through its locator.
std::string zip64Archive(const std::vector<Zip64Entry>& entries) {
    std::string out;
    // Where each local header starts, noted while writing, because the directory comes after all
    // the data and has to point back.
    std::vector<std::uint64_t> offsets;
    for (const auto& entry : entries) {
        offsets.push_back(out.size());
        out += std::string("PK\x03\x04", 4);
        // 45 stands for version 4.5 of the format, the first with ZIP64.
        put16(out, 45);
        put16(out, 0);
        put16(out, 0);  // stored
        put32(out, 0);
        put32(out, 0);  // CRC-32, checked only as the data arrives
        put32(out, 0xFFFFFFFF);
        put32(out, 0xFFFFFFFF);
        put16(out, entry.name.size());
        // The ZIP64 field takes 2 bytes of id, 2 of length and two 8-byte sizes: 20 in all.
        put16(out, 20);
        out += entry.name;
        put16(out, 1);
        put16(out, 16);
        // The order is fixed by the format: the uncompressed size comes before the compressed one.
        put64(out, entry.declaredSize);
        put64(out, entry.data.size());
        out += entry.data;
    }
    const std::uint64_t directory = out.size();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const auto& entry = entries[i];
        out += std::string("PK\x01\x02", 4);
        put16(out, 45);
        put16(out, 45);
        put16(out, 0);
        put16(out, 0);
        put32(out, 0);
        // The directory has the real checksum while the local header above holds 0, so this
        // archive unpacks only if the reader goes by the directory.
        put32(out, crc32(0, reinterpret_cast<const Bytef*>(entry.data.data()),
                         static_cast<uInt>(entry.data.size())));
        put32(out, 0xFFFFFFFF);
        put32(out, 0xFFFFFFFF);
        put16(out, entry.name.size());
        // 28 bytes of ZIP64 field and 10 of the other make 38. The reader has to walk the fields
        // by id and length instead of taking the whole extra as one.
        put16(out, 4 + 24 + 4 + 6);  // an unknown field after the ZIP64 one
        put16(out, 0);
        put16(out, 0);
        put16(out, 0);
        put32(out, 0);
        // The offset is marked as well, so the ZIP64 field has to carry a third value. The field
        // holds values only for the marked fields, which is why it has 24 bytes here and 16 in the
        // local header.
        put32(out, 0xFFFFFFFF);
        out += entry.name;
        put16(out, 1);
        put16(out, 24);
        put64(out, entry.declaredSize);
        put64(out, entry.data.size());
        put64(out, offsets[i]);
        put16(out, 0x7875);
        put16(out, 6);
        out += std::string(6, '\0');
    }
    // Both values are taken before the ZIP64 end record is appended; later, out.size() would count
    // that record into the directory.
    const std::uint64_t directorySize = out.size() - directory;
    const std::uint64_t zip64End = out.size();
    out += std::string("PK\x06\x06", 4);
    // The record's length without its signature and this field: 2 + 2 + 4 + 4 and four 8-byte
    // numbers make 44.
    put64(out, 44);
    put16(out, 45);
    put16(out, 45);
    put32(out, 0);
    put32(out, 0);
    put64(out, entries.size());
    put64(out, entries.size());
    put64(out, directorySize);
    put64(out, directory);
    out += std::string("PK\x06\x07", 4);
    put32(out, 0);
    // The locator gives the position of the ZIP64 end record from the start of the archive. It
    // sits directly before the plain end record, where a reader can find it.
    put64(out, zip64End);
    put32(out, 1);
    out += std::string("PK\x05\x06", 4);
    put16(out, 0);
    put16(out, 0);
    // Full counts, like the full size and offset after them, tell the reader that the true values
    // are in the ZIP64 end record.
    put16(out, 0xFFFF);
    put16(out, 0xFFFF);
    put32(out, 0xFFFFFFFF);
    put32(out, 0xFFFFFFFF);
    put16(out, 0);
    return out;
}

}  // namespace

TEST_F(PackageArchiveTest, Zip64ArchivesUnpackByteForByte) {
    const fs::path source = work() / "src";
    for (const auto& [path, content] : songFiles)
        writeFile(source / path, content);
    const std::string cd = "cd " + testsupport::quoted(source.string()) + " && ";
    // The -fz option forces ZIP64 fields although the files are small. The second command writes
    // to a pipe, which adds sizes that follow the data.
    runShell(cd + "zip -qr -fz ../fz.zip Song.cwso");
    runShell(cd + "zip -qr -fz - Song.cwso > ../fz-streamed.zip");
    // Python's zipfile writing to a stream it cannot seek in, every entry forced to ZIP64.
    runPython(work(),
              "import io, os, zipfile\n"
              "class Stream(io.RawIOBase):\n"
              "    def __init__(self, f): self.f = f\n"
              "    def writable(self): return True\n"
              "    def write(self, b): return self.f.write(b)\n"
              "with open('python.zip', 'wb') as f:\n"
              "    with zipfile.ZipFile(Stream(f), 'w', zipfile.ZIP_DEFLATED) as z:\n"
              "        for folder, dirs, files in sorted(os.walk('src')):\n"
              "            for name in sorted(files):\n"
              "                path = os.path.join(folder, name)\n"
              "                with open(path, 'rb') as data, z.open(os.path.relpath(path, "
              "'src'), 'w', force_zip64=True) as entry:\n"
              "                    entry.write(data.read())\n");
    // The declared size equals the real one here, so this archive has to unpack completely; the
    // next test uses false sizes.
    writeFile(work() / "ours.zip",
              zip64Archive({{"Song.cwso/lyrics.md", songFiles.at("Song.cwso/lyrics.md"),
                             songFiles.at("Song.cwso/lyrics.md").size()}}));

    for (const char* name : {"fz.zip", "fz-streamed.zip", "python.zip"}) {
        SCOPED_TRACE(name);
        fs::remove_all(dest());
        PA::unzip(work() / name, dest());
        for (const auto& [path, content] : songFiles)
            EXPECT_EQ(readFile(dest() / path), content) << path;
    }
    // ours.zip holds a single file and would fail the loop's check against all of songFiles, so it
    // is unpacked separately.
    fs::remove_all(dest());
    PA::unzip(work() / "ours.zip", dest());
    EXPECT_EQ(pathsBelow(dest()), (std::set<std::string>{"Song.cwso", "Song.cwso/lyrics.md"}));
    EXPECT_EQ(readFile(dest() / "Song.cwso/lyrics.md"), songFiles.at("Song.cwso/lyrics.md"));
}

TEST_F(PackageArchiveTest, ADirectoryDeclaringMoreThanTheLimitsWritesNothing) {
    // Two entries claiming 2 GiB and 3 GiB: the total limit is passed in the directory,
    // before the first entry is written.
    writeFile(work() / "huge.zip",
              zip64Archive({{"a.bin", "small", 2ull << 30}, {"b.bin", "small", 3ull << 30}}));
    // The claims add up to 5 GiB, past the default total limit. Each entry really holds five
    // bytes, but the error is about size and not about unpacking, because the directory is judged
    // first.
    EXPECT_EQ(unzipError(work() / "huge.zip"), tooLarge);
    EXPECT_FALSE(fs::exists(dest()));

    // Within the limit, but more than the disk has left.
    writeFile(work() / "large.zip",
              zip64Archive({{"a.bin", "small", 2ull << 30}, {"b.bin", "small", 1ull << 30}}));
    PA::Limits limits;
    // Each claim fits into the 2 GiB by itself, but together they need 3 GiB. The check has to add
    // up all entries before the first is written.
    limits.freeSpace = [](const fs::path&) { return std::uint64_t{2} << 30; };
    EXPECT_EQ(unzipError(work() / "large.zip", limits), noSpace);
    EXPECT_FALSE(fs::exists(dest()));
    expectNothingOutside();
}

TEST(PackageArchive, InflateAndZipTests) {
    // When no bytes are expected, the input doesn't matter and the result is empty, even for text
    // that isn't deflate data. Expecting 10 bytes from nothing is an error.
    EXPECT_EQ(PA::inflate("", 0), "");
    EXPECT_EQ(PA::inflate("not deflate at all", 0), "");
    EXPECT_THROW(PA::inflate("", 10), PA::ArchiveError);

    EXPECT_TRUE(PA::isZip(std::string_view("PK\x03\x04", 4)));
    EXPECT_FALSE(PA::isZip(std::string_view("PK\x03", 3)));
    // An end record signature alone isn't accepted, though a zip without entries may start with
    // it.
    EXPECT_FALSE(PA::isZip(std::string_view("PK\x05\x06", 4)));
    TempDir dir;
    writeFile(dir / "short", "PK\x03");
    writeFile(dir / "zip", std::string("PK\x03\x04rest", 8));
    // The overload for paths answers false for a file that is too short, a missing one or a
    // folder, and doesn't throw.
    EXPECT_FALSE(PA::isZip(dir / "short"));
    EXPECT_FALSE(PA::isZip(dir / "missing"));
    EXPECT_FALSE(PA::isZip(dir.path()));
    EXPECT_TRUE(PA::isZip(dir / "zip"));

    EXPECT_EQ(PA::ArchiveError("x"), PA::ArchiveError("x"));
    EXPECT_STREQ(PA::ArchiveError("It isn't a zip.").what(), "It isn't a zip.");
}

namespace {

// The temporary folder of the process points into the test's own folder, so what an
// import leaves behind can be seen.
class ImportFolderTest : public ::testing::Test {
  protected:
    // "tmp" has to exist before the process is pointed at it, so the override is made here and not
    // where the member is declared.
    void SetUp() override {
        fs::create_directories(dir / "tmp");
        temporaryFolder_.emplace(dir / "tmp");
    }

    // What the body was given and what that folder held.
    struct Seen {
        fs::path folder;
        std::set<std::string> tree;
    };
    Seen open(const fs::path& item, const PA::Limits& limits = {}) {
        Seen seen;
        LibraryImport::withImportFolder(
            item, dir / "work",
            [&](const fs::path& folder) {
                // The tree has to be listed inside the body, since a folder made for the import is
                // gone once withImportFolder returns.
                seen.folder = folder;
                seen.tree = pathsBelow(folder);
            },
            limits);
        return seen;
    }

    TempDir dir;

  private:
    // Members are destroyed in reverse order, so the override ends before `dir` goes. Moving this
    // above `dir` would turn that around.
    std::optional<testsupport::TemporaryFolderOverride> temporaryFolder_;
};

}  // namespace

TEST_F(ImportFolderTest, PackagesAreCopiedBackupsReadInPlaceZipsUnpacked) {
    writeFile(dir / "in" / "Song.CWSO" / "song.json", "{}");
    writeFile(dir / "in" / "Backup" / "A.cwpr" / "project.json", "{}");
    makeZip(dir / "in" / "song.zip", {{"Song.cwso/song.json", "{}", true}});

    // The ending in capitals is recognized too, and the copy keeps the name as it was.
    const Seen package = open(dir / "in" / "Song.CWSO");
    EXPECT_EQ(package.folder.parent_path(), dir / "work");
    EXPECT_TRUE(package.folder.filename().string().starts_with("cadrillo-import-"));
    EXPECT_EQ(package.tree, (std::set<std::string>{"Song.CWSO", "Song.CWSO/song.json"}));

    const Seen backup = open(dir / "in" / "Backup");
    // A backup is handed over as the user's own folder, not a copy, so whatever the body does
    // there happens to the original.
    EXPECT_EQ(backup.folder, dir / "in" / "Backup");

    const Seen zip = open(dir / "in" / "song.zip");
    EXPECT_EQ(zip.tree, (std::set<std::string>{"Song.cwso", "Song.cwso/song.json"}));

    // Checked after all three imports, so neither the copy of the package nor the unpacked zip has
    // stayed.
    EXPECT_TRUE(pathsBelow(dir / "work").empty());
    EXPECT_TRUE(fs::exists(dir / "in" / "Song.CWSO" / "song.json"));
}

// With the user's work folder given, the unpacking happens there, in a folder made private,
// and none of it is left behind.
TEST_F(ImportFolderTest, AWorkFolderGivenHoldsTheUnpackingAndIsMadePrivate) {
    makeZip(dir / "in" / "song.zip", {{"Song.cwso/song.json", "{}", true}});
    // Neither this folder nor its parents exist yet, so the import has to create the whole path.
    const fs::path work = dir / "home" / ".cache" / "Work";
    fs::path seen;
    LibraryImport::withImportFolder(dir / "in" / "song.zip", work, [&](const fs::path& folder) {
        seen = folder;
        // Equal to owner_all means exactly 0700: a single bit for group or others fails the check.
        // It is made inside the body, while the folder still exists, and the work folder is
        // checked the same way afterwards.
        EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all);
        EXPECT_TRUE(fs::exists(folder / "Song.cwso" / "song.json"));
    });
    EXPECT_EQ(seen.parent_path(), work);
    EXPECT_EQ(fs::status(work).permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_TRUE(pathsBelow(work).empty());
    // With a work folder given, the temporary folder of the process stays unused.
    EXPECT_TRUE(pathsBelow(dir / "tmp").empty());
}

TEST_F(ImportFolderTest, FailuresLeaveNoTemporaryFolder) {
    writeFile(dir / "in" / "notes.txt", "just text");
    makeZip(dir / "in" / "evil.zip", {{"Song.cwso/song.json", "{}", true}, {"../x", "out", true}});
    makeZip(dir / "in" / "bomb.zip", {{"zeros.bin", "", true, 0, "bytes(4 << 20)"}});
    writeFile(dir / "in" / "Song.cwso" / "song.json", "{}");
    PA::Limits limits;
    // The 4 MiB of zeros in bomb.zip exceed this 1 MiB, while evil.zip stays far below it and
    // fails for its name alone.
    limits.maxTotalSize = 1 << 20;

    const struct {
        fs::path item;
        std::string message;
    } cases[] = {
        {dir / "in" / "notes.txt",
         "\u201Cnotes.txt\u201D isn't a Cadrillo project, album, song or backup."},
        {dir / "in" / "missing.zip",
         "\u201Cmissing.zip\u201D isn't a Cadrillo project, album, song or backup."},
        {dir / "in" / "evil.zip", "The zip has a file outside its folder (../x)."},
        {dir / "in" / "bomb.zip", tooLarge},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item.filename().string());
        // The body must not run for a refused item; otherwise an import could start on a folder
        // that is incomplete.
        bool called = false;
        try {
            LibraryImport::withImportFolder(
                c.item, dir / "work", [&](const fs::path&) { called = true; }, limits);
            ADD_FAILURE() << "no error";
        } catch (const PA::ArchiveError& error) {
            EXPECT_EQ(error.detail(), c.message);
        }
        EXPECT_FALSE(called);
        // The import folder is a child of "work", so "../x" would land in "work" itself and show
        // up here. The next two checks cover the folders around it.
        EXPECT_TRUE(pathsBelow(dir / "work").empty());
        EXPECT_FALSE(fs::exists(dir / "x"));
        EXPECT_FALSE(fs::exists(dir / "in" / "x"));
    }

    // A failure of the import itself reaches the caller unchanged.
    EXPECT_THROW(
        LibraryImport::withImportFolder(dir / "in" / "Song.cwso", dir / "work",
                                        [](const fs::path&) { throw std::logic_error("import"); }),
        std::logic_error);
    // The package had already been copied when the body threw, so this shows that the copy is
    // removed on the way out as well.
    EXPECT_TRUE(pathsBelow(dir / "work").empty());
}
