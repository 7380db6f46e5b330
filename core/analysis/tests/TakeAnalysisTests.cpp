/*
 * Checks the opening of take files that may not have arrived yet, and the JSON form of a take
 * analysis. An empty file has to be reported before any audio reader is asked, which an opener
 * that fails the test when called makes visible. The JSON tests write an analysis and read it
 * back, then feed in texts with missing or mistyped parts.
 */
#include <gtest/gtest.h>

#include "core/analysis/AudioFileOpening.h"
#include "core/analysis/TakeAnalysis.h"
#include "core/model/UserError.h"
#include "core/testing/TempDir.h"

using namespace cadrillo;

namespace {

// An opener that must never be reached.
class RefusingOpener : public AudioFileOpener {
  public:
    std::unique_ptr<AudioFileReader> openForReading(const std::filesystem::path&) const override {
        // ADD_FAILURE records the failure but does not leave the function, so the throw is needed
        // to get out without a reader.
        ADD_FAILURE() << "the audio reader was asked";
        throw std::runtime_error("not here");
    }
};

}  // namespace

TEST(AudioFileOpening, AnEmptyFileIsStillArriving) {
    testsupport::TempDir dir;
    testsupport::writeFile(dir / "Take 3.m4a", "");
    testsupport::writeFile(dir / "one.wav", "x");
    // Only a file that exists and has no bytes counts; a missing file and a folder do not.
    EXPECT_TRUE(AudioFileOpening::isStillArriving(dir / "Take 3.m4a"));
    EXPECT_FALSE(AudioFileOpening::isStillArriving(dir / "one.wav"));
    EXPECT_FALSE(AudioFileOpening::isStillArriving(dir / "missing.wav"));
    EXPECT_FALSE(AudioFileOpening::isStillArriving(dir.path()));
    try {
        AudioFileOpening::open(dir / "Take 3.m4a", RefusingOpener());
        // Reached only if open returned normally.
        FAIL();
    } catch (const AudioFileOpening::StillArriving& e) {
        EXPECT_STREQ(e.what(), "“Take 3.m4a” is still downloading. Try again in a moment.");
        EXPECT_EQ(e.file(), "Take 3.m4a");
        EXPECT_EQ(e, AudioFileOpening::StillArriving("Take 3.m4a"));
    }
    // The same error passes through analyze unchanged.
    EXPECT_THROW(TakeAnalysis::analyze(dir / "Take 3.m4a", true, RefusingOpener()),
                 AudioFileOpening::StillArriving);
}

TEST(TakeAnalysis, JSONIsReadStrictly) {
    TakeAnalysis a;
    a.waveform = {{0.5f, 0.25f}, Seconds(1.5)};
    EXPECT_EQ(a.formatVersion, 8);
    auto written = a.toJSON();
    // An absent tempo is left out of the JSON, not written as null.
    EXPECT_FALSE(written.find("tempo"));
    EXPECT_EQ(TakeAnalysis::fromJSON(written), a);
    a.tempo = TempoEstimate{MeterTempo(120.5), 0.4,   {MeterBPM(60), MeterBPM(241)},
                            std::nullopt,      false, std::nullopt};
    EXPECT_EQ(TakeAnalysis::fromJSON(a.toJSON()), a);
    a.tempo->levels =
        TempoLevel::Evidence{{{60.25, 3.5, 0.75, 4.5}, {120.5, 2.25, 0.125, 0}}, false};
    EXPECT_EQ(TakeAnalysis::fromJSON(a.toJSON()), a);

    const std::string waveform = R"("waveform":{"peaks":[0.5],"duration":1})";
    // Version 4 is read although new analyses carry 8, so fromJSON does not turn down an older
    // number. A null tempo reads as none.
    EXPECT_NO_THROW(TakeAnalysis::fromJSON(
        JSONValue::parse(R"({"formatVersion":4,)" + waveform + R"(,"tempo":null})")));
    // In turn: no waveform, no version, a version given as text, a tempo lacking required fields,
    // and a tempo that is no object.
    for (const std::string& bad :
         std::vector<std::string>{R"({"formatVersion":4})", "{" + waveform + "}",
                                  R"({"formatVersion":"4",)" + waveform + "}",
                                  R"({"formatVersion":4,)" + waveform +
                                      R"(,"tempo":{"confidence":0,"alternatives":[]}})",
                                  R"({"formatVersion":4,)" + waveform + R"(,"tempo":7})"})
        EXPECT_THROW(TakeAnalysis::fromJSON(JSONValue::parse(bad)), DecodingError) << bad;
}
