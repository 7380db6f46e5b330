/*
 * Checks a three-way text merge against a table of written-out cases and against two command-line
 * tools, git and diff3. The helpers at the top build the base, local and remote texts; the first
 * test merges each row, writes the same texts to a temporary directory, runs both tools on them
 * and compares verdict and text. The other tests run no tool: they pin the results for a missing
 * base or an unchanged side, the splitting into lines, the hunks found between two lists of lines,
 * and the largest comparison that is still made.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/sync/TextMerge.h"
#include "core/testing/TempDir.h"
#include "core/testing/ToolRun.h"

using namespace cadrillo;

namespace {

// Numbers from 0 and ends each line with a feed, so ("base ", 2) gives "base 0\nbase 1\n" and a
// count of 0 gives no text. No line occurs twice, and blocks made with the different prefixes used
// here share no line, so a comparison can't shrink them by matching.
std::string numberedLines(const std::string& prefix, int count) {
    std::string text;
    for (int k = 0; k < count; ++k)
        text += prefix + std::to_string(k) + "\n";
    return text;
}

// A base with a changed block of `size` lines on one side, and an edit two lines above
// the block on the other: the block's comparison table is (size + 1) squared cells.
struct BlockCase {
    std::string base;
    std::string local;
    std::string remote;
};
// The unchanged "middle" line keeps the remote edit of "top" apart from the local block, so the
// two edits don't even touch. A merge that fails on such a case therefore fails because of the
// block's size, not because the edits clash.
BlockCase blockCase(int size) {
    const std::string block = numberedLines("base ", size);
    return {"top\nmiddle\n" + block + "end\n",
            "top\nmiddle\n" + numberedLines("local ", size) + "end\n",
            "TOP\nmiddle\n" + block + "end\n"};
}

// Where our merge may differ from the tools, and why.
enum class Tools { agree, differ };

// One row of the table, filled in field order. The marks for the tools default to agreement, so a
// row needs its last three fields only where a tool gives another verdict or another clean text.
struct ToolCase {
    const char* name;
    std::string base;
    std::string local;
    std::string remote;
    TextMergeResult expected;
    Tools git = Tools::agree;
    Tools diff3 = Tools::agree;
    // Printed when a comparison with a tool fails. Only the pointer is kept, so the text has to
    // outlive the table, as string literals and the constants below do.
    const char* reason = "";
};

// Makes line feeds and carriage returns visible, so that a failure message stays on one line and
// "a\r\n" can be told from "a\n".
std::string shown(const std::string& text) {
    std::string out;
    for (const char c : text)
        out += c == '\n' ? std::string("\\n") : c == '\r' ? "\\r" : std::string(1, c);
    return out;
}

// Why a tool differs, where several cases share the reason.
const char* const adjacency =
    "changes to neighbouring but separate lines merge cleanly: a hunk beginning where "
    "another ends stays out of its group";
// For example, base "a\nb\n" is the lines "a", "b" and an empty third one. The local side deletes
// the third line and the remote side changes the second to "B"; the two hunks only touch, so both
// apply and give "a\nB".
const char* const finalFeed =
    "the text after the last line feed is a line of its own, so removing the final line "
    "feed does not touch the line before it";
// Not a rule of ours: `diff3 -m` (its -A) brackets a change both sides made alike.
const char* const alike =
    "diff3 -m shows a change made alike on both sides as a conflict; git and this merge "
    "take it once";
// Common prefix and suffix are taken before comparing, so two sides that each remove
// one copy of a repeated line can remove different copies; a hunk that could move onto
// the other side's copy joins its group, where both sides read alike.
const char* const oneCopy =
    "diff3 -m keeps the two deletions on different copies of the repeated line, which "
    "touch, and calls that a conflict; git and this merge remove the line once";

// In the rows that expect no clean merge, the expected text is the whole remote text, without
// conflict markers and without those local edits that would have merged. A new row of that kind
// has to follow the same pattern.
std::vector<ToolCase> toolCases() {
    const auto block1999 = blockCase(1999);
    const auto block2000 = blockCase(2000);
    return {
        {"one side edits", "a\nb\nc\n", "a\nB\nc\n", "a\nb\nc\n", {"a\nB\nc\n", true}},
        {"the other side edits", "a\nb\nc\n", "a\nb\nc\n", "a\nb\nC\n", {"a\nb\nC\n", true}},
        {"both edit distant lines",
         "a\nb\nc\nd\ne\n",
         "A\nb\nc\nd\ne\n",
         "a\nb\nc\nd\nE\n",
         {"A\nb\nc\nd\nE\n", true}},
        {"both edit neighbouring lines",
         "a\nb\nc\n",
         "a\nB\nc\n",
         "a\nb\nC\n",
         {"a\nB\nC\n", true},
         Tools::differ,
         Tools::differ,
         adjacency},
        {"the same edit on both sides",
         "a\nb\nc\n",
         "a\nX\nc\n",
         "a\nX\nc\n",
         {"a\nX\nc\n", true},
         Tools::agree,
         Tools::differ,
         alike},
        {"the same edit, and another on one side",
         "a\nb\nc\nd\ne\n",
         "a\nX\nc\nd\ne\n",
         "a\nX\nc\nd\nE\n",
         {"a\nX\nc\nd\nE\n", true},
         Tools::agree,
         Tools::differ,
         alike},
        {"clashing edits", "a\nb\nc\n", "a\nX\nc\n", "a\nY\nc\n", {"a\nY\nc\n", false}},
        {"an edit against a deletion", "a\nb\nc\n", "a\nc\n", "a\nB\nc\n", {"a\nB\nc\n", false}},
        {"different insertions at one spot",
         "a\nb\n",
         "a\nX\nb\n",
         "a\nY\nb\n",
         {"a\nY\nb\n", false}},
        {"the same insertion at one spot",
         "a\nb\nc\nd\n",
         "a\nX\nb\nc\nd\n",
         "a\nX\nb\nc\nD\n",
         {"a\nX\nb\nc\nD\n", true},
         Tools::agree,
         Tools::differ,
         alike},
        {"an append and an insertion at the start",
         "a\nb\nc\n",
         "a\nb\nc\nz\n",
         "y\na\nb\nc\n",
         {"y\na\nb\nc\nz\n", true}},
        {"carriage returns kept",
         "a\r\nb\r\nc\r\nd\r\ne\r\n",
         "A\r\nb\r\nc\r\nd\r\ne\r\n",
         "a\r\nb\r\nc\r\nd\r\nE\r\n",
         {"A\r\nb\r\nc\r\nd\r\nE\r\n", true}},
        {"carriage returns, clashing",
         "a\r\nb\r\nc\r\n",
         "a\r\nX\r\nc\r\n",
         "a\r\nY\r\nc\r\n",
         {"a\r\nY\r\nc\r\n", false}},
        {"no final line feed",
         "a\nb\nc\nd\ne",
         "A\nb\nc\nd\ne",
         "a\nb\nc\nd\nE",
         {"A\nb\nc\nd\nE", true}},
        {"a final line feed added on one side",
         "a\nb\nc\nd\ne",
         "a\nb\nc\nd\ne\n",
         "A\nb\nc\nd\ne",
         {"A\nb\nc\nd\ne\n", true}},
        {"the final line feed removed while the last line changes",
         "a\nb\n",
         "a\nb",
         "a\nB\n",
         {"a\nB", true},
         Tools::differ,
         Tools::differ,
         finalFeed},
        {"a swap on one side, an edit on the other",
         "p\na\nb\nq\n",
         "p\na\nB\nq\n",
         "p\nb\na\nq\n",
         {"p\nB\na\nq\n", true},
         Tools::differ,
         Tools::differ,
         "ties skip a base line first: the swap reads as \"a\" moved below \"b\" (the "
         "tools move \"b\" above \"a\"), so the edit of \"b\" beside it merges cleanly"},
        {"both remove one copy of a repeated line",
         "c\nb\nb\n",
         "c\nb\n",
         "x\nc\nb\n",
         {"x\nc\nb\n", true},
         Tools::agree,
         Tools::differ,
         oneCopy},
        {"one copy of a repeated line removed on both sides, another edit on one",
         "s\nx\nb\nb\ny\n",
         "s\nx\nb\ny\n",
         "S\nx\nb\ny\n",
         {"S\nx\nb\ny\n", true},
         Tools::agree,
         Tools::differ,
         oneCopy},
        {"a copy removed on one side, the line before it changed with the other copy",
         "x\nb\nb\ny\n",
         "x\nb\ny\n",
         "W\nb\ny\n",
         {"W\nb\ny\n", false}},
        {"repeated lines added on both sides",
         "c\nc\na\nc\nc\n",
         "c\nc\nx\na\nc\nc\nc\n",
         "c\nc\na\na\nc\nc\nc\n",
         {"c\nc\na\na\nc\nc\nc\n", false},
         Tools::differ,
         Tools::differ,
         "common prefix and suffix are taken before comparing: the local \"c\" and the "
         "remote \"a\", \"c\" become insertions at one spot, which differ"},
        {"a changed block of 1,999 lines (4,000,000 cells)",
         block1999.base,
         block1999.local,
         block1999.remote,
         {"TOP\nmiddle\n" + numberedLines("local ", 1999) + "end\n", true}},
        {"a changed block of 2,000 lines (4,004,001 cells)",
         block2000.base,
         block2000.local,
         block2000.remote,
         {block2000.remote, false},
         Tools::differ,
         Tools::differ,
         "a comparison table above 4,000,000 cells is not built; the text counts as not "
         "mergeable"},
    };
}

}  // namespace

// Each case's verdict and clean text are compared with `git merge-file -p` and
// `diff3 -m` (local, base, remote). Where a tool disagrees the case says so, with the
// rule of our merge that makes the difference, and the test checks that the difference
// is still there, so the table stays true.
TEST(TextMerge, AgreesWithGitAndDiff3ExceptWhereItsRulesDiffer) {
    // The three paths are used again for each row, so a row's files must all be written before
    // either tool runs.
    testsupport::TempDir dir;
    const std::string base = (dir / "base").string();
    const std::string local = (dir / "local").string();
    const std::string remote = (dir / "remote").string();
    for (const auto& c : toolCases()) {
        // Adds the row's name to the failures reported in this pass of the loop; the checks
        // themselves don't tell which row they belong to.
        SCOPED_TRACE(c.name);
        const TextMergeResult ours = TextMerge::merge(c.base, c.local, c.remote);
        EXPECT_EQ(ours, c.expected) << shown(ours.merged);

        testsupport::writeFile(base, c.base);
        testsupport::writeFile(local, c.local);
        testsupport::writeFile(remote, c.remote);
        // Both tools take the files in the order local, base, remote. With -p git prints the
        // result instead of writing it over the local file, which diff3 reads next.
        const auto git = testsupport::runTool({"git", "merge-file", "-p", local, base, remote});
        const auto diff3 = testsupport::runTool({"diff3", "-m", local, base, remote});
        // These are assertions because a tool without a verdict leaves nothing to compare; a
        // failure here ends the test, and the remaining rows don't run. A status above 0 from git
        // merge-file can be a count of conflicts, while diff3 uses 1 for conflicts and 2 for
        // trouble.
        ASSERT_GE(git.status, 0);
        ASSERT_TRUE(diff3.status == 0 || diff3.status == 1) << "diff3 failed";
        // The texts are compared only when both merges are clean. After a conflict the tools print
        // markers around both versions while this merge returns the remote text, so there the
        // verdict alone has to match.
        auto sameAs = [&](const testsupport::ToolOutput& tool) {
            const bool clean = tool.status == 0;
            return clean == ours.clean && (!clean || tool.out == ours.merged);
        };
        EXPECT_EQ(sameAs(git), c.git == Tools::agree)
            << "git " << git.status << ": " << shown(git.out) << "\n"
            << c.reason;
        EXPECT_EQ(sameAs(diff3), c.diff3 == Tools::agree)
            << "diff3 " << diff3.status << ": " << shown(diff3.out) << "\n"
            << c.reason;
    }
}

// Without a base nothing shows which side changed, so only equal texts are clean, and differing
// ones give the remote text with a false verdict. With a base, a side equal to it gives way to the
// other side.
TEST(TextMerge, RulesBeforeTheLineMerge) {
    EXPECT_EQ(TextMerge::merge(std::nullopt, "same", "same"), (TextMergeResult{"same", true}));
    EXPECT_EQ(TextMerge::merge(std::nullopt, "mine", "theirs"), (TextMergeResult{"theirs", false}));
    EXPECT_EQ(TextMerge::merge("old", "old", "theirs"), (TextMergeResult{"theirs", true}));
    EXPECT_EQ(TextMerge::merge("old", "mine", "old"), (TextMergeResult{"mine", true}));
    // An empty base differs from a missing one: it is a text both sides have changed, here by
    // different insertions at the same spot.
    EXPECT_EQ(TextMerge::merge("", "a\n", "b\n"), (TextMergeResult{"b\n", false}));
}

TEST(TextMerge, LinesAndHunks) {
    // Splitting keeps the text after the last line feed as a line, even when it is empty, and
    // leaves a carriage return on its line. Joining the lines with "\n" thus gives back the same
    // text.
    EXPECT_EQ(TextMerge::splitLines(""), TextMerge::Lines{""});
    EXPECT_EQ(TextMerge::splitLines("a\r\nb\n"), (TextMerge::Lines{"a\r", "b", ""}));

    const TextMerge::Lines base{"a", "b", "c", "d"};
    const auto hunks = TextMerge::hunks(base, {"a", "X", "c", "d", "e"});
    ASSERT_TRUE(hunks);
    // A hunk replaces the base lines from its first number up to, but not including, its second.
    // {1, 2} replaces "b" with "X"; {4, 4} covers no base line and inserts "e" after the last one.
    EXPECT_EQ(*hunks, (std::vector<TextMerge::Hunk>{{1, 2, {"X"}}, {4, 4, {"e"}}}));
    // Equal lists give a result that holds no hunks, which is not the same as the missing result
    // of a comparison that is too large.
    EXPECT_EQ(TextMerge::hunks(base, base), std::vector<TextMerge::Hunk>{});
    EXPECT_EQ(*TextMerge::hunks(base, {}), (std::vector<TextMerge::Hunk>{{0, 4, {}}}));
}

// The "b" and "o" lines never match, so no common prefix or suffix reduces the table. 1,999 lines
// a side need 2,000 x 2,000 = 4,000,000 cells, exactly the limit and still allowed; one more line
// a side is refused.
TEST(TextMerge, ComparisonSizeLimit) {
    std::vector<std::string> storage;
    auto lines = [&](const std::string& prefix, int count) {
        TextMerge::Lines out;
        for (int k = 0; k < count; ++k)
            out.push_back(storage.emplace_back(prefix + std::to_string(k)));
        return out;
    };
    // Must come before the first list is built: the four lists add 1,999 + 1,999 + 2,000 + 2,000 =
    // 7,998 strings, so the vector never reallocates and no string moves while the lists made from
    // them are in use.
    storage.reserve(8000);
    const auto base1999 = lines("b", 1999);
    const auto other1999 = lines("o", 1999);
    EXPECT_TRUE(TextMerge::hunks(base1999, other1999));
    const auto base2000 = lines("b", 2000);
    const auto other2000 = lines("o", 2000);
    EXPECT_FALSE(TextMerge::hunks(base2000, other2000));
}
