/*
 * Checks the path from an instrument's files to playable samples: a JSON description is parsed
 * into spans and zones, and the spans are cut out of raw 16-bit data or out of a decoded audio
 * file. Parsing is strict about keys and types but lets odd values through, and cutting copes with
 * spans outside the data. The loading tests run both steps on temporary folders and check that
 * failures arrive as one of two error kinds, with a message naming the instrument.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "core/model/UserError.h"
#include "core/render/SampleData.h"
#include "core/render/SoundMeta.h"
#include "core/testing/TempDir.h"

using namespace cadrillo;
using testsupport::TempDir;
using testsupport::writeFile;

namespace {

// Signed 16-bit little-endian values.
std::string pcm(std::initializer_list<int> values) {
    std::string bytes;
    for (int v : values) {
        // Narrowing to 16 bits and then going unsigned gives the two's complement pattern, so the
        // shift brings in no sign bits: -32768 becomes 0x8000, written as 00 80.
        const auto u = static_cast<std::uint16_t>(static_cast<std::int16_t>(v));
        bytes.push_back(static_cast<char>(u & 0xFF));
        bytes.push_back(static_cast<char>(u >> 8));
    }
    return bytes;
}

// Reads nothing: the raw path must never need it.
class NoReader : public SampleFileReader {
  public:
    // Throws instead of returning empty contents, so a load that came here by mistake could not
    // pass for a success.
    SampleFileContents read(const std::filesystem::path&) const override {
        throw std::runtime_error("not expected");
    }
};

}  // namespace

TEST(SoundMeta, AZoneWithOnlyItsRequiredKeysTakesTheDefaults) {
    const auto meta = SoundMeta::parse(
        R"({"samples":[{"start":0,"end":10,"rate":44100}],
            "zones":[{"keyLo":40,"keyHi":50,"sample":0,"root":45.5}]})");
    EXPECT_EQ(meta.gain, 1);
    EXPECT_EQ(meta.trimDB, 0);
    EXPECT_FALSE(meta.audio);
    EXPECT_FALSE(meta.fileRate);
    EXPECT_EQ(meta.samples, (std::vector<SampleSpan>{{0, 10, 44100}}));
    ASSERT_EQ(meta.zones.size(), 1u);
    // The arguments run keyLo, keyHi, velLo, velHi, sample, root. The velocity range left out in
    // the JSON becomes 0 to 127, and the root may be a fraction.
    EXPECT_EQ(meta.zones[0], SoundZone(40, 50, 0, 127, 0, 45.5));
    const auto& z = meta.zones[0];
    EXPECT_EQ(z.sustain, 1);
    EXPECT_FALSE(z.loop || z.oneShot || z.layered || z.exclusive || z.alt);
}

// Keys the parser doesn't know, "ignored" at the top and "velocity" in the zone, are skipped. The
// zone's sample 3 is accepted although one sample is listed, so parsing does not check that index.
TEST(SoundMeta, ReadsEveryKey) {
    const auto meta = SoundMeta::parse(R"({
        "audio":"kit.wav","fileRate":48000,"gain":0.5,"trimDB":-3,"ignored":true,
        "samples":[{"start":1,"end":9,"rate":22050}],
        "zones":[{"keyLo":36,"keyHi":36,"velLo":10,"velHi":200,"sample":3,"root":36,"tune":-12,
                  "start":100,"loopStart":150,"loopEnd":180,"loop":true,"attack":0.01,"hold":0.02,
                  "decay":0.3,"sustain":0.5,"release":0.4,"attenuation":6,"pan":-0.5,
                  "oneShot":true,"exclusive":2,"alt":"snare","layered":true,"velocity":9}]})");
    EXPECT_EQ(meta.audio, "kit.wav");
    EXPECT_EQ(meta.fileRate, 48000);
    EXPECT_EQ(meta.gain, 0.5);
    EXPECT_EQ(meta.trimDB, -3);
    // The constructor covers part of the fields and the rest are set singly, so the comparison
    // takes in the whole zone.
    SoundZone z(36, 36, 10, 200, 3, 36, true, 2, "snare", true);
    z.tune = -12;
    z.start = 100;
    z.loopStart = 150;
    z.loopEnd = 180;
    z.loop = true;
    z.attack = 0.01;
    z.hold = 0.02;
    z.decay = 0.3;
    z.sustain = 0.5;
    z.release = 0.4;
    z.attenuation = 6;
    z.pan = -0.5;
    EXPECT_EQ(meta.zones[0], z);
}

TEST(SoundMeta, RefusesDescriptionsThatBreakTheForm) {
    const std::string span = R"({"start":0,"end":1,"rate":44100})";
    const std::string zone = R"({"keyLo":1,"keyHi":2,"sample":0,"root":60})";
    // The cases are missing lists, missing required keys, wrong types and numbers that don't fit:
    // keys of 256 and -1, a velocity of 300, a sample of 0.5. A flag has to be a real boolean, so
    // 1 is refused. One bad entry after a good one refuses the whole description.
    for (const std::string& json : std::vector<std::string>{
             R"({"zones":[]})",
             R"({"samples":[]})",
             R"({"samples":{},"zones":[]})",
             R"({"samples":[)" + span + R"(,{"start":0,"rate":1}],"zones":[]})",
             R"({"samples":[],"zones":[{"keyLo":1,"keyHi":256,"sample":0,"root":60}]})",
             R"({"samples":[],"zones":[{"keyLo":-1,"keyHi":2,"sample":0,"root":60}]})",
             R"({"samples":[],"zones":[{"keyLo":1,"keyHi":2,"sample":0,"root":60,"velHi":300}]})",
             R"({"samples":[],"zones":[{"keyLo":1,"keyHi":2,"sample":0.5,"root":60}]})",
             R"({"samples":[],"zones":[{"keyLo":1,"keyHi":2,"sample":0,"root":60,"loop":1}]})",
             R"({"samples":[],"zones":[)" + zone + R"(,{"keyHi":2,"sample":0,"root":60}]})",
             R"({"samples":[],"zones":[],"gain":"loud"})",
             R"({"samples":[],"zones":[],"audio":5})",
             "[]",
         })
        EXPECT_THROW(SoundMeta::parse(json), DecodingError) << json;
    // Values the voice engine deals with are accepted here.
    const auto odd = SoundMeta::parse(
        R"({"samples":[],"zones":[{"keyLo":200,"keyHi":100,"velLo":255,"sample":-4,"root":60,"alt":null}]})");
    // The limits are those of a byte, 0 to 255, not of MIDI. A reversed key range, a negative
    // sample and a null "alt" pass as well.
    EXPECT_EQ(odd.zones[0].keyLo, 200);
    EXPECT_EQ(odd.zones[0].sample, -4);
}

// The 11 bytes hold five samples, and the odd last byte is ignored. The end 99 is cut to 5,
// leaving two samples. Spans with nothing in them still keep an entry and a rate, so the positions
// stay in step with the sample numbers zones refer to.
TEST(SampleData, CutsRawSamples) {
    const auto bytes = pcm({0, 16384, -32768, 32767, 100}) + "x";  // a trailing odd byte
    const auto data = SampleData::cutRaw(
        bytes, {{1, 3, 22050}, {3, 99, 44100}, {7, 9, 1}, {-5, 1, 2}, {4, 2, 3}});
    ASSERT_EQ(data.channels.size(), 5u);
    EXPECT_EQ(data.channels[0], (std::vector<std::vector<float>>{{0.5f, -1.0f}}));
    EXPECT_EQ(data.channels[1],
              (std::vector<std::vector<float>>{{32767 / 32768.0f, 100 / 32768.0f}}));
    EXPECT_TRUE(data.channels[2][0].empty());  // starts beyond the end
    EXPECT_EQ(data.channels[3], (std::vector<std::vector<float>>{{0.0f}}));  // counts from 0
    EXPECT_TRUE(data.channels[4][0].empty());                                // reversed
    EXPECT_EQ(data.rates, (std::vector<double>{22050, 44100, 1, 2, 3}));
}

TEST(SampleData, CutsEncodedSamplesAtTheFilesRate) {
    SampleFileContents file;
    file.rate = 48000;
    file.channels = {std::vector<float>(960), std::vector<float>(960)};
    for (std::size_t i = 0; i < 960; ++i) {
        // A frame's value is its own index, negated in the second channel, so the first value of a
        // cut shows where it began and from which channel it came.
        file.channels[0][i] = static_cast<float>(i);
        file.channels[1][i] = -static_cast<float>(i);
    }
    SoundMeta meta;
    // Without fileRate a span counts in its own rate and is scaled to the file's: 441 * 48000 /
    // 44100 = 480 and 882 becomes 960, the file's end. For the zero-length span, 100 becomes 108.8
    // and rounds to 109. The negative start is raised to 0.
    meta.samples = {{441, 882, 44100}, {100, 100, 44100}, {882, 2000, 44100}, {-10, 1, 44100}};
    auto data = SampleData::cutEncoded(file, meta);
    EXPECT_EQ(data.channels[0][0].size(), 480u);
    EXPECT_EQ(data.channels[0][0].front(), 480.0f);
    EXPECT_EQ(data.channels[0][1].front(), -480.0f);
    EXPECT_DOUBLE_EQ(data.rates[0], 48000);
    EXPECT_EQ(data.channels[1][0], std::vector<float>{109});  // zero length keeps one frame
    EXPECT_EQ(data.channels[2][0].size(), 0u);                // starts at the end
    EXPECT_EQ(data.channels[3][0], std::vector<float>{0});
    // With fileRate equal to the file's real rate, spans already count in its frames: 882 - 441 =
    // 441 frames, and the span's rate of 44100 stays as it is.
    meta.fileRate = 48000;
    data = SampleData::cutEncoded(file, meta);
    EXPECT_EQ(data.channels[0][0].size(), 441u);
    EXPECT_DOUBLE_EQ(data.rates[0], 44100);
}

TEST(LoadedSound, LoadsARawInstrumentAndNamesItInItsErrors) {
    TempDir dir;
    const NoReader reader;
    const auto load = [&] {
        return LoadedSound::load(dir.path(), InstrumentPreset::electricPiano, reader);
    };
    // Returns the error's kind and text, or a default pair when the load succeeds. The empty text
    // of that pair keeps it from matching either expected error.
    auto failure = [&]() -> std::pair<SoundLoadError::Kind, std::string> {
        try {
            load();
        } catch (const SoundLoadError& e) {
            return {e.kind(), e.what()};
        }
        return {};
    };
    // The two kinds separate a file that isn't there from one that is there but can't be used. A
    // description without its "pcm" file still counts as missing.
    const std::pair missing{SoundLoadError::Kind::missing,
                            std::string("The Electric Piano sound isn't in the app.")};
    const std::pair unreadable{SoundLoadError::Kind::unreadable,
                               std::string("Couldn't read the Electric Piano sound.")};
    EXPECT_EQ(failure(), missing);
    writeFile(
        dir / "electricPiano.json",
        R"({"samples":[{"start":1,"end":3,"rate":44100}],"zones":[{"keyLo":0,"keyHi":127,"sample":0,"root":60}]})");
    EXPECT_EQ(failure(), missing);  // no "pcm"
    writeFile(dir / "electricPiano.pcm", pcm({1, 2, 3, 4}));
    // With both files in place the span from 1 to 3 yields the second and third values, scaled by
    // 32768.
    const auto sound = load();
    EXPECT_EQ(sound.data.channels,
              (std::vector<std::vector<std::vector<float>>>{{{2 / 32768.0f, 3 / 32768.0f}}}));
    writeFile(dir / "electricPiano.json", R"({"samples":[],"zones":[{}]})");
    EXPECT_EQ(failure(), unreadable);
    writeFile(dir / "electricPiano.json", "not json");
    EXPECT_EQ(failure(), unreadable);
}

// The name must have a stem and an extension and must denote a regular entry of the folder itself.
// The file in "sub" and the target of the link do exist, so those two are refused for where they
// lie, not for being absent. The error is the same as for a missing file.
TEST(LoadedSound, TheAudioNameStaysAPlainFileInTheFolder) {
    TempDir dir;
    TempDir outside;
    writeFile(outside / "secret.wav", "RIFF");
    std::filesystem::create_symlink(outside / "secret.wav", dir / "linked.wav");
    writeFile(dir / "sub" / "inner.wav", "RIFF");
    const NoReader reader;
    for (const char* audio : {"kit", ".wav", "kit.", "../secret.wav", "sub/inner.wav", "linked.wav",
                              "absent.wav", "a\\b.wav"}) {
        // The backslash is doubled in the JSON text so that it decodes to a single one. Left
        // single, the sequence \b would be read as a backspace and the name tested would be a
        // different one.
        writeFile(dir / "bass.json", std::string(R"({"samples":[],"zones":[],"audio":")") +
                                         (std::string(audio) == "a\\b.wav" ? "a\\\\b.wav" : audio) +
                                         R"("})");
        try {
            LoadedSound::load(dir.path(), InstrumentPreset::bass, reader);
            // Reached when the load returns without throwing, which would otherwise let a wrongly
            // accepted name pass unnoticed.
            ADD_FAILURE() << audio;
        } catch (const SoundLoadError& e) {
            EXPECT_EQ(e.kind(), SoundLoadError::Kind::missing) << audio;
            EXPECT_STREQ(e.what(), "The Bass sound isn't in the app.");
        }
    }
}
