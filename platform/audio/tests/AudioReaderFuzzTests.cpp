// Damaged audio files of every format fed to the readers under the sanitizers: each
// opens and reads to its end, or fails with AudioFileError; nothing else happens.

#include <gtest/gtest.h>

#include <random>

#include "core/analysis/AudioFileError.h"
#include "core/analysis/TakeAnalysis.h"
#include "core/testing/TempDir.h"
#include "platform/audio/tests/AudioTestSupport.h"

using namespace cadrillo;
using namespace cadrillo::testsupport;

namespace {

std::string damaged(const std::string& bytes, std::mt19937& random) {
    std::string out = bytes;
    auto pick = [&](std::size_t n) {
        return std::uniform_int_distribution<std::size_t>(0, n - 1)(random);
    };
    switch (pick(5)) {
        case 0:  // a few flipped bits, mostly in the header
            for (std::size_t k = 0, n = 1 + pick(8); k < n; ++k)
                out[pick(std::min<std::size_t>(out.size(), 256))] ^=
                    static_cast<char>(1 << pick(8));
            break;
        case 1:  // random bytes anywhere
            for (std::size_t k = 0, n = 1 + pick(64); k < n; ++k)
                out[pick(out.size())] = static_cast<char>(pick(256));
            break;
        case 2:  // cut short
            out.resize(1 + pick(out.size() - 1));
            break;
        case 3:  // a chunk repeated or removed
        {
            std::size_t at = pick(out.size()), length = 1 + pick(512);
            if (pick(2))
                out.insert(at, out.substr(at, length));
            else
                out.erase(at, length);
            break;
        }
        default:  // header bytes set to extremes
            for (std::size_t k = 0, n = 1 + pick(4); k < n; ++k)
                out[pick(std::min<std::size_t>(out.size(), 128))] =
                    static_cast<char>(pick(2) ? 0xFF : 0x00);
    }
    return out;
}

}  // namespace

TEST(AudioReaderFuzz, DamagedFilesReadOrFailCleanly) {
    TempDir dir;
    const auto base = dir / "base.wav";
    mustRun("sox -n -r 22050 -c 2 -b 16 " + quoted(base) + " synth 0.3 sine 300 sine 500");
    std::vector<std::filesystem::path> seeds;
    for (const char* name : {"seed.wav", "seed.aiff", "seed.caf", "seed.mp3"}) {
        seeds.push_back(dir / name);
        mustRun("sox " + quoted(base) + " " + quoted(seeds.back()));
    }
    seeds.push_back(dir / "seed.m4a");
    mustRun("ffmpeg -loglevel error -y -i " + quoted(base) + " -c:a aac -movflags +faststart " +
            quoted(seeds.back()));

    SystemAudioFileOpener opener;
    const auto descriptorsBefore = folderEntryNames("/proc/self/fd").size();
    std::mt19937 random(20240601);
    int opened = 0, refused = 0;
    for (const auto& seed : seeds) {
        const std::string bytes = readFile(seed);
        for (int round = 0; round < 60; ++round) {
            const auto file = dir / ("case" + seed.extension().string());
            writeFile(file, damaged(bytes, random));
            try {
                auto reader = opener.openForReading(file);
                AudioBlock block(reader->channelCount(), 4096);
                while (reader->position() < reader->length() && reader->read(block) > 0) {
                }
                reader->seek(reader->length() / 2);
                reader->read(block);
                // The take analysis over the same file fails the same clean way, or works.
                TakeAnalysis::analyze(file, true, opener);
                ++opened;
            } catch (const AudioFileError&) {
                ++refused;
            }
        }
    }
    // Every file opened was closed again, refused or not.
    EXPECT_EQ(folderEntryNames("/proc/self/fd").size(), descriptorsBefore);
    // Both outcomes happen: the damage is neither always fatal nor always harmless.
    EXPECT_GT(opened, 0);
    EXPECT_GT(refused, 0);
}
