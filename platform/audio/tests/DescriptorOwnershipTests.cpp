// Every descriptor a read opens is closed once, by us, whatever libsndfile does when it
// refuses a file: a second close of a number another thread has just been given closes
// that thread's file (a take being written, a song being saved, the sound server's pipe).
// Every close of this test binary is counted here, so a second close shows as the
// EBADF it gets, or as two closes of the number watched.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "core/analysis/AudioFileError.h"
#include "core/testing/TempDir.h"
#include "platform/audio/SndfileAudioFileReader.h"
#include "platform/audio/SystemAudioFileOpener.h"
#include "platform/audio/tests/AudioTestSupport.h"

namespace {

std::atomic<int> watched{-1};
std::atomic<int> closesOfWatched{0};
std::atomic<int> closesOfNothing{0};

}  // namespace

// Takes the place of the C library's close for this binary and the libraries it loads.
extern "C" int close(int descriptor) {
    const int result = static_cast<int>(::syscall(SYS_close, descriptor));
    const int error = errno;
    if (descriptor >= 0 && descriptor == watched.load()) closesOfWatched.fetch_add(1);
    if (result != 0 && error == EBADF) closesOfNothing.fetch_add(1);
    errno = error;
    return result;
}

using namespace cadrillo;
using namespace cadrillo::testsupport;

namespace {

bool isOpen(int descriptor) {
    return ::fcntl(descriptor, F_GETFD) != -1;
}

class Descriptors : public ::testing::Test {
  protected:
    void SetUp() override {
        closesOfNothing = 0;
        closesOfWatched = 0;
    }
    void TearDown() override { watched = -1; }

    // An AAC take as the recorder files it, and a WAV libsndfile reads.
    std::filesystem::path take(const std::string& name, const std::string& codec) {
        const auto file = dir.path() / name;
        mustRun("ffmpeg -loglevel error -y -f lavfi -i sine=frequency=440:duration=0.2 " + codec +
                " " + quoted(file));
        return file;
    }
    int openWatched(const std::filesystem::path& file) {
        const int descriptor = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        watched = descriptor;
        return descriptor;
    }

    TempDir dir;
};

TEST_F(Descriptors, AFileLibsndfileRefusesAndOneItReadsCloseTheirDescriptorOnce) {
    const auto m4a = take("take.m4a", "-c:a aac");
    const int refused = openWatched(m4a);
    ASSERT_GE(refused, 0);
    EXPECT_THROW(SndfileAudioFileReader(refused, m4a), AudioFileError);
    EXPECT_EQ(closesOfWatched.load(), 1) << "the descriptor of a refused file";
    EXPECT_FALSE(isOpen(refused));

    const auto wav = take("take.wav", "-c:a pcm_s16le");
    closesOfWatched = 0;
    const int read = openWatched(wav);
    {
        SndfileAudioFileReader reader(read, wav);
        EXPECT_GT(reader.length().value(), 0);
        EXPECT_EQ(closesOfWatched.load(), 0) << "closed while it is read";
        EXPECT_TRUE(isOpen(read));
    }
    EXPECT_EQ(closesOfWatched.load(), 1) << "the descriptor of a file read";
    EXPECT_EQ(closesOfNothing.load(), 0);
}

// Takes read on several threads (each refused by libsndfile and read by FFmpeg) while other
// threads write files: every file is written whole, and no close meets a closed number.
TEST_F(Descriptors, TakesReadOnSeveralThreadsNeverCloseAFileAnotherThreadWrites) {
    const auto m4a = take("take.m4a", "-c:a aac");
    constexpr int readers = 4;
    constexpr int writers = 3;
    constexpr int rounds = 40;
    const std::string content(64 * 1024, 'x');
    std::atomic<int> readFailures{0};
    std::atomic<int> writeFailures{0};
    std::vector<std::thread> threads;
    for (int r = 0; r < readers; ++r)
        threads.emplace_back([&] {
            const SystemAudioFileOpener opener;
            for (int round = 0; round < rounds; ++round) {
                try {
                    const auto reader = opener.openForReading(m4a);
                    AudioBlock block(reader->channelCount(), 1024);
                    if (reader->read(block) == 0) readFailures.fetch_add(1);
                } catch (const std::exception&) {
                    readFailures.fetch_add(1);
                }
            }
        });
    for (int w = 0; w < writers; ++w)
        threads.emplace_back([&, w] {
            for (int round = 0; round < rounds; ++round) {
                const auto file = dir.path() / ("written-" + std::to_string(w) + "-" +
                                                std::to_string(round) + ".bin");
                const int descriptor =
                    ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
                bool whole = descriptor >= 0;
                // In small writes, so a read's open and close fall between them.
                for (std::size_t at = 0; whole && at < content.size(); at += 4096)
                    whole = ::write(descriptor, content.data() + at, 4096) == 4096;
                if (descriptor >= 0 && ::close(descriptor) != 0) whole = false;
                if (!whole) writeFailures.fetch_add(1);
            }
        });
    for (auto& thread : threads)
        thread.join();

    EXPECT_EQ(readFailures.load(), 0);
    EXPECT_EQ(writeFailures.load(), 0);
    EXPECT_EQ(closesOfNothing.load(), 0) << "closes of a number already closed";
    for (int w = 0; w < writers; ++w)
        for (int round = 0; round < rounds; ++round) {
            const auto file = dir.path() / ("written-" + std::to_string(w) + "-" +
                                            std::to_string(round) + ".bin");
            std::ifstream in(file, std::ios::binary);
            const std::string bytes((std::istreambuf_iterator<char>(in)), {});
            EXPECT_EQ(bytes, content) << file;
        }
}

}  // namespace
