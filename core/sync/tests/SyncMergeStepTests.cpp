/*
 * Pins what merging two versions of one file yields, and how a conflict copy is named. A merge
 * takes the kind, an optional base, the local and remote content and a flag. It answers either
 * keep-both or merged content with an optional second value, which carries the version that lost.
 * Nothing here touches the disk: contents are literals, and the check for a taken name is passed
 * in as a function.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "core/model/LibraryJSON.h"
#include "core/sync/SyncMergeStep.h"

using namespace cadrillo;

TEST(SyncMergeStep, KindsThatDoNotMergeKeepBoth) {
    for (const char* kind : {"audio", "art", "other", "nonsense"})
        EXPECT_TRUE(SyncMergeStep::merge(kind, std::string("a"), "b", "c", true).isKeepBoth())
            << kind;
}

TEST(SyncMergeStep, SizeLimitCountsLocalAndRemoteOnly) {
    // The limit itself still merges, one byte more does not. The last check passes the oversized
    // text as the base, where its size does not count.
    const std::string atLimit(SyncMergeStep::maxMergeBytes, 'a');
    const std::string over(SyncMergeStep::maxMergeBytes + 1, 'a');
    EXPECT_FALSE(SyncMergeStep::merge("text", std::nullopt, atLimit, "b", false).isKeepBoth());
    EXPECT_TRUE(SyncMergeStep::merge("text", std::nullopt, over, "b", false).isKeepBoth());
    EXPECT_TRUE(SyncMergeStep::merge("text", std::nullopt, "b", over, false).isKeepBoth());
    EXPECT_EQ(SyncMergeStep::merge("text", over, "b", "b", false),
              SyncMergeOutcome::merged("b", std::nullopt));
}

TEST(SyncMergeStep, TextOutcomes) {
    // Not valid UTF-8. One such input, the base included, is enough to refuse the merge.
    const std::string bad = "\xFF\xFE";
    EXPECT_TRUE(SyncMergeStep::merge("text", std::nullopt, bad, "b", false).isKeepBoth());
    EXPECT_TRUE(SyncMergeStep::merge("text", std::nullopt, "a", bad, false).isKeepBoth());
    EXPECT_TRUE(SyncMergeStep::merge("text", bad, "a", "b", false).isKeepBoth());
    EXPECT_EQ(SyncMergeStep::merge("text", std::nullopt, "mine\n", "theirs\n", true),
              SyncMergeOutcome::merged("theirs\n", "mine\n"));
    // The first line changed here and the last one there, with unchanged lines between, so both
    // edits fit and no losing version is left.
    EXPECT_EQ(SyncMergeStep::merge("text", std::string("a\nb\nc\nd\n"), "A\nb\nc\nd\n",
                                   "a\nb\nc\nD\n", false),
              SyncMergeOutcome::merged("A\nb\nc\nD\n", std::nullopt));
}

TEST(SyncMergeStep, RecordOutcomes) {
    EXPECT_TRUE(SyncMergeStep::merge("meta", std::nullopt, "{", "{}", false).isKeepBoth());
    EXPECT_TRUE(SyncMergeStep::merge("meta", std::string("nope"), "{}", "{}", false).isKeepBoth());
    const std::string base = R"({"title":"A","key":"C"})";
    const std::string local = R"({"title":"L","key":"C"})";
    const std::string remote = R"({"title":"R","key":"D"})";
    // Expected records go through the library's own encoder, so the checks compare fields and
    // values and do not depend on how these literals are laid out.
    const auto encoded = [](const char* text) {
        return makeLibraryJSONEncoder().encode(JSONValue::parse(text));
    };
    // Both sides changed the title and just the remote changed the key. With true the local title
    // L wins, the remote key D is taken as well, and the whole remote record comes back as the
    // loser.
    EXPECT_EQ(SyncMergeStep::merge("meta", base, local, remote, true),
              SyncMergeOutcome::merged(encoded(R"({"title":"L","key":"D"})"), remote));
    EXPECT_EQ(SyncMergeStep::merge("meta", base, local, remote, false),
              SyncMergeOutcome::merged(encoded(R"({"title":"R","key":"D"})"), local));
    // The remote title still equals the base, so there is no clash: L stands although the flag is
    // false, and nothing is handed back.
    EXPECT_EQ(SyncMergeStep::merge("meta", base, local, R"({"title":"A","key":"D"})", false),
              SyncMergeOutcome::merged(encoded(R"({"title":"L","key":"D"})"), std::nullopt));
}

TEST(SyncMergeStep, ConflictCopyPaths) {
    const auto none = [](const std::string&) { return false; };
    struct Case {
        const char* path;
        const char* expected;
    };
    // The label goes before the last extension. A dot that starts the name, or one in a folder
    // name, does not begin an extension.
    const Case cases[] = {
        {"S.cwso/lyrics.md", "S.cwso/lyrics (from this device).md"},
        {"notes", "notes (from this device)"},
        {".hidden", ".hidden (from this device)"},
        {"a.b/c", "a.b/c (from this device)"},
        {"S.cwso/take.tar.gz", "S.cwso/take.tar (from this device).gz"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SyncMergeStep::conflictCopyPath(c.path, SyncMergeStep::thisDeviceLabel, none),
                  c.expected);
    // The plain label and number 2 are taken, so the count goes on to 3.
    const std::set<std::string> taken{"S.cwso/lyrics (from this device).md",
                                      "S.cwso/lyrics (from this device 2).md"};
    EXPECT_EQ(
        SyncMergeStep::conflictCopyPath("S.cwso/lyrics.md", "from this device",
                                        [&](const std::string& p) { return taken.contains(p); }),
        "S.cwso/lyrics (from this device 3).md");
}
