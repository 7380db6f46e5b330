// Exported tab MusicXML checked by other programs: every document against the MusicXML
// 4.0 schema with xmllint, and an import into MuseScore 3 (headless) for pitches, strings
// and frets.

#include <gtest/gtest.h>

#include "core/tabs/TabMusicXML.h"
#include "core/tabs/tests/TabTestSupport.h"
#include "core/testing/TempDir.h"

using namespace cadrillo;
using tabtest::tab;

using tabtest::quoted;
using tabtest::run;

namespace {

const std::filesystem::path schema =
    std::filesystem::path(CADRILLO_SOURCE_DIR) / "testdata/musicxml/musicxml-local.xsd";

TabPart withHeader(TabPart part, Tuning tuning, int capo) {
    part.setTuning(std::move(tuning));
    part.setCapo(capo);
    return part;
}

// The tabs exported below: techniques, ties and repeats; other tunings, capos, keys and
// meters; empty measures, no measures at all, and notes off the tuning.
struct Export {
    const char* name;
    TabPart part;
    std::int64_t beats, unit;
    int fifths;
    bool minor;
};

std::vector<Export> exports() {
    return {
        {"techniques",
         tab("| 1\nsection: Intro & \"A\"\nrepeat: start\n4 chord=Am7b5/G pm 5:0 1:0 x\n8 lr 2:1 "
             "h\n8 2:3\n"
             "4 3:5 b1 v\n4 3:7 sl\n| 2\nrepeat: end 3\n4 3:9 tie\n4 2:12 nh\n4 1:5 br1 g\n4 1:5 "
             "tap\n"
             "| 3\n8t 4:2\n8t 4:2 tie\n8t chord=N.C.\n2 4:0 b\xC2\xBD\n4.t 6:3\n"),
         4, 4, 0, false},
        {"drop D, capo 3, B flat minor, 6/8",
         withHeader(tab("| 1\n8 6:0\n8 5:0\n8 4:0\n4. chord=Bbm 3:3 2:2 1:1\n| 2\n"),
                    Tuning{{38, 45, 50, 55, 59, 64}}, 3),
         6, 8, -5, true},
        {"bass, 7-string and notes off the tuning",
         withHeader(tab("| 1\n4 4:1 5:3\n4 5:3\n2 1:0 2:2 4:5\n"), Tuning{{28, 33, 38, 43}}, 0), 4,
         4, 2, false},
        {"seven strings in F sharp major",
         withHeader(tab("| 1\n1 7:0 6:2 1:0\n"), Tuning{{35, 40, 45, 50, 55, 59, 64}}, 1), 4, 4, 6,
         false},
        {"a meter of unit 0", tab("| 1\n| 2\n4 1:0\n"), 3, 0, 0, false},
        {"no measures", TabPart{}, 4, 4, 0, false},
        {"no measures, capo 2, 6/8", withHeader(TabPart{}, Tuning{{38, 45, 50, 55, 59, 64}}, 2), 6,
         8, -1, true},
        {"one empty bar", tab("| 1\n"), 4, 4, 0, false},
        {"one quarter rest", tab("| 1\n4\n"), 4, 4, 0, false},
        {"one bar", tab("| 1\n4 6:0\n4 5:2\n2 1:0\n"), 4, 4, 0, false},
    };
}

struct Fretted {
    int pitch, string, fret;
    friend bool operator==(const Fretted&, const Fretted&) = default;
    friend std::ostream& operator<<(std::ostream& out, const Fretted& f) {
        return out << "{" << f.pitch << ", " << f.string << ", " << f.fret << "}";
    }
};

// The notes of a MuseScore file in order, strings counted from 1 at the top.
std::vector<Fretted> museScoreNotes(const std::string& mscx) {
    const auto value = [&](std::size_t from, std::size_t to, std::string_view tag) {
        const std::string open = "<" + std::string(tag) + ">";
        const auto at = mscx.find(open, from);
        EXPECT_LT(at, to) << tag;
        return std::stoi(mscx.substr(at + open.size()));
    };
    std::vector<Fretted> out;
    for (auto at = mscx.find("<Note>"); at != std::string::npos; at = mscx.find("<Note>", at + 1)) {
        const auto end = mscx.find("</Note>", at);
        out.push_back(
            {value(at, end, "pitch"), value(at, end, "string") + 1, value(at, end, "fret")});
    }
    return out;
}

std::string importIntoMuseScore(const testsupport::TempDir& dir, const std::string& document) {
    const auto in = dir / "tab.musicxml";
    const auto out = dir / "tab.mscx";
    testsupport::writeFile(in, document);
    // MuseScore keeps settings in the home folder: give it a fresh one.
    const auto home = dir / "home";
    std::filesystem::create_directories(home);
    const auto [status, log] =
        run("env HOME=" + quoted(home) + " XDG_CONFIG_HOME=" + quoted(home) + " XDG_DATA_HOME=" +
            quoted(home) + " XDG_CACHE_HOME=" + quoted(home) + " XDG_RUNTIME_DIR=" + quoted(home) +
            " QT_QPA_PLATFORM=offscreen timeout 120 mscore3 -o " + quoted(out) + " " + quoted(in));
    EXPECT_EQ(status, 0) << log;
    return testsupport::readFile(out);
}

}  // namespace

TEST(TabMusicXMLInterop, EveryDocumentValidates) {
    testsupport::TempDir dir;
    for (const auto& e : exports()) {
        const auto file = dir / "tab.musicxml";
        testsupport::writeFile(file, TabMusicXML::document(e.part, "Song <1> & 'B'", e.beats,
                                                           e.unit, e.fifths, e.minor));
        const auto [status, log] =
            run("xmllint --noout --schema " + quoted(schema) + " " + quoted(file));
        EXPECT_EQ(status, 0) << e.name << "\n" << log;
    }
}

// Debian's MuseScore (3.2) frets imported notes itself from their pitch and the staff's
// tuning, and shows no capo. So the notes here are all in the lowest position, where its
// fretting and ours agree only if the pitches, the tuning and our strings and frets do.
TEST(TabMusicXMLInterop, MuseScoreReadsPitchesStringsAndFrets) {
    testsupport::TempDir dir;
    const TabPart part =
        tab("| 1\n4 chord=Am 5:0 3:2 2:1 1:0\n8 6:3 h\n8 6:1\n4 2:3 nh\n4 3:2 b1\n| 2\n2 4:2 sl\n"
            "2 4:4\n");
    const std::string mscx =
        importIntoMuseScore(dir, TabMusicXML::document(part, "Song", 4, 4, 0, false));
    EXPECT_NE(mscx.find("<StaffType group=\"tablature\">"), std::string::npos);
    EXPECT_NE(mscx.find("<string>40</string>\n          <string>45</string>\n          "
                        "<string>50</string>\n          <string>55</string>\n          "
                        "<string>59</string>\n          <string>64</string>"),
              std::string::npos)
        << mscx;
    EXPECT_EQ(museScoreNotes(mscx), (std::vector<Fretted>{{45, 5, 0},
                                                          {57, 3, 2},
                                                          {60, 2, 1},
                                                          {64, 1, 0},
                                                          {43, 6, 3},
                                                          {41, 6, 1},
                                                          {62, 2, 3},
                                                          {57, 3, 2},
                                                          {52, 4, 2},
                                                          {54, 4, 4}}));

    // With a capo the sounding pitches carry over.
    TabPart capo = part;
    capo.setCapo(2);
    std::vector<int> pitches;
    for (const auto& n : museScoreNotes(
             importIntoMuseScore(dir, TabMusicXML::document(capo, "Song", 4, 4, 0, false))))
        pitches.push_back(n.pitch);
    EXPECT_EQ(pitches, (std::vector<int>{47, 59, 62, 66, 45, 43, 64, 59, 54, 56}));
}

// A tab without bars opens in MuseScore as one bar of tab on its tuning.
TEST(TabMusicXMLInterop, MuseScoreReadsATabWithoutMeasures) {
    testsupport::TempDir dir;
    TabPart empty;
    empty.title = "Empty";
    const std::string mscx =
        importIntoMuseScore(dir, TabMusicXML::document(empty, "Song", 4, 4, 0, false));
    EXPECT_NE(mscx.find("<StaffType group=\"tablature\">"), std::string::npos) << mscx;
    EXPECT_NE(mscx.find("<Measure>"), std::string::npos) << mscx;
    EXPECT_EQ(mscx.find("<Note>"), std::string::npos) << mscx;
}
