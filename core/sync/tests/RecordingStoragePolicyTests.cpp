/*
 * Checks which recordings are fetched and when, and when a smaller copy is preferred, with each
 * limit tested at its exact value.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "core/sync/RecordingStoragePolicy.h"

using namespace cadrillo;
namespace Policy = cadrillo::RecordingStoragePolicy;

TEST(RecordingStoragePolicy, RecordingsInFetchingOrder) {
    // Extensions match in any case, other files are dropped, and the result is sorted by path.
    EXPECT_EQ(Policy::recordings({"b/Take.M4A", "a/notes.md", "a/Take 2.wav", "c/x.flac"}),
              (std::vector<std::string>{"a/Take 2.wav", "b/Take.M4A"}));
}

TEST(RecordingStoragePolicy, RetriesAfterTheInterval) {
    // Read once, so the ages below are exact.
    const Date now = std::chrono::system_clock::now();
    const std::map<std::string, Date> attempts{{"a.wav", now - std::chrono::seconds(299)},
                                               {"b.wav", now - std::chrono::seconds(300)}};
    // After 299 seconds "a.wav" must still wait, while 300 is enough for "b.wav". "c.wav" was
    // never tried and is due at once. The given order is kept.
    EXPECT_EQ(Policy::due({"a.wav", "c.wav", "b.wav"}, attempts, now),
              (std::vector<std::string>{"c.wav", "b.wav"}));
}

TEST(RecordingStoragePolicy, CopiesOfLargeUncompressedRecordings) {
    struct Case {
        const char* path;
        std::int64_t size;
        bool prefersCopy;
        int bitRate;
    };
    // A WAV needs more than 10'000'000 bytes, so one byte decides. An M4A never qualifies here,
    // even at 50'000'000.
    const Case cases[] = {
        {"t/Take.wav", 10'000'000, false, 128'000}, {"t/Take.wav", 10'000'001, true, 256'000},
        {"t/Take.AIFF", 20'000'000, true, 256'000}, {"t/Take.m4a", 50'000'000, false, 128'000},
        {"t/Take.flac", 20'000'000, true, 256'000}, {"t/Take.caf", 0, false, 128'000},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Policy::prefersCopy(c.path, c.size), c.prefersCopy) << c.path << " " << c.size;
        EXPECT_EQ(Policy::copyBitRate(c.path, c.size), c.bitRate) << c.path << " " << c.size;
    }
    EXPECT_FALSE(Policy::hasRoomForCopy(999'999'999));
    EXPECT_TRUE(Policy::hasRoomForCopy(1'000'000'000));
}
