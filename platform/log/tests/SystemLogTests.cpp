/*
 * Checks the text that format builds and the way written lines reach a sink. The first test
 * compares finished lines from a table of cases; the second installs a process-wide sink, writes
 * from two threads and takes the sink out again before its captured variables go away.
 */
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/log/SystemLog.h"

using namespace cadrillo;
namespace Log = SystemLog;

TEST(SystemLog, FormatsPublicArgumentsAndRedactsPrivateOnes) {
    using A = Log::Argument;
    struct Case {
        std::string format;
        std::vector<A> arguments;
        std::string line;
    };
    const std::vector<Case> cases{
        {"Cadrillo error: %@",
         {A::publicValue("The file is gone.")},
         "Cadrillo error: The file is gone."},
        {"Cadrillo error: %@ (%@)",
         {A::publicValue("Unreadable."), A::publicValue("lyrics.md")},
         "Cadrillo error: Unreadable. (lyrics.md)"},
        {"sync: uploaded %@ in %@ s",
         {A::privateValue("Songs/a.cwso/song.json"), A::publicValue("2")},
         "sync: uploaded <private> in 2 s"},
        // A "%@" without an argument stays; a spare argument is dropped; "%" alone stays.
        {"%@ and %@", {A::publicValue("one")}, "one and %@"},
        {"100% done", {A::publicValue("spare")}, "100% done"},
        {"ends with %", {}, "ends with %"},
    };
    // format takes an initializer_list, which cannot be made from a vector, so the list is spelled
    // out for each number of arguments. The default branch reads two, so a case with three would
    // need a branch of its own.
    for (const auto& c : cases) {
        std::string line;
        switch (c.arguments.size()) {
            case 0:
                line = Log::format(c.format, {});
                break;
            case 1:
                line = Log::format(c.format, {c.arguments[0]});
                break;
            default:
                line = Log::format(c.format, {c.arguments[0], c.arguments[1]});
                break;
        }
        EXPECT_EQ(line, c.line) << c.format;
    }
}

TEST(SystemLog, LinesGoToTheInstalledSinkFromAnyThread) {
    std::mutex mutex;
    std::vector<std::pair<Log::Level, std::string>> lines;
    // The sink holds references to the local mutex and vector, so it must be taken out before this
    // test returns.
    Log::setSink([&](Log::Level level, std::string_view line) {
        std::lock_guard lock(mutex);
        lines.emplace_back(level, std::string(line));
    });
    std::thread other([] { Log::write(Log::Level::info, "from a worker"); });
    // Joining before the next write fixes the order of the two lines, which the checks below rely
    // on.
    other.join();
    Log::write(Log::Level::error, "Cadrillo error: x");
    Log::setSink({});
    // With the sink taken out, lines go to the system log and no longer here.
    Log::write(Log::Level::debug, "to the system log");

    // Stops the test here on a wrong count, so the indexing below stays within the vector.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], std::make_pair(Log::Level::info, std::string("from a worker")));
    EXPECT_EQ(lines[1], std::make_pair(Log::Level::error, std::string("Cadrillo error: x")));
}
