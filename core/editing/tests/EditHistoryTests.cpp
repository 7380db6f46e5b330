/*
 * Drives an EditHistory, mostly of plain ints, through recording, undo, redo and jumps, and checks
 * both the returned states and the list of entries. A helper builds a chain of numbered edits, so
 * as long as nothing has been trimmed a state's number equals the count of applied edits, and an
 * expected value can be read off the position. The tests then look at the edges: an empty history,
 * unchanged edits, dropped redo entries and the limit.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/editing/EditHistory.h"

using namespace cadrillo;

namespace {

// States are plain numbers: step k goes from k - 1 to k.
EditHistory<int> historyOf(std::int64_t limit, int steps) {
    EditHistory<int> h(limit);
    for (int k = 1; k <= steps; ++k)
        h.record("Edit " + std::to_string(k), k - 1, k);
    return h;
}

}  // namespace

TEST(EditHistory, StartsEmpty) {
    EditHistory<int> h;
    EXPECT_EQ(h.limit(), 200u);
    EXPECT_FALSE(h.canUndo());
    EXPECT_FALSE(h.canRedo());
    EXPECT_EQ(h.undoName(), std::nullopt);
    EXPECT_EQ(h.redoName(), std::nullopt);
    EXPECT_EQ(h.undo(), std::nullopt);
    EXPECT_EQ(h.redo(), std::nullopt);
    // Position 0 is already the current one in an empty history, so there is no state to return.
    EXPECT_EQ(h.jump(0), std::nullopt);
}

TEST(EditHistory, UndoesAndRedoesWholeStates) {
    auto h = historyOf(200, 3);
    EXPECT_EQ(h.undoName(), "Edit 3");
    EXPECT_EQ(h.undo(), 2);
    EXPECT_EQ(h.undo(), 1);
    EXPECT_EQ(h.applied(), 1u);
    EXPECT_EQ(h.undoName(), "Edit 1");
    EXPECT_EQ(h.redoName(), "Edit 2");
    EXPECT_EQ(h.redo(), 2);
    EXPECT_EQ(h.redo(), 3);
    EXPECT_EQ(h.redo(), std::nullopt) << "nothing left to redo";
    EXPECT_EQ(h.applied(), 3u);
}

TEST(EditHistory, AnEditThatChangedNothingIsNotRecorded) {
    auto h = historyOf(200, 3);
    h.undo();
    // One entry is redoable at this point, which a recorded edit would drop; comparing whole
    // histories catches that.
    const auto before = h;
    h.record("Nothing", 7, 7);
    EXPECT_EQ(h, before) << "entries, position and redoable entries untouched";
    EXPECT_TRUE(h.canRedo());
}

TEST(EditHistory, RecordingDropsWhatCouldBeRedone) {
    auto h = historyOf(200, 3);
    h.undo();
    h.undo();
    // Two undos leave state 1, so Edit 2 and Edit 3 are redoable; recording removes both and
    // leaves Edit 1 and New.
    h.record("New", 1, 10);
    ASSERT_EQ(h.entries().size(), 2u);
    EXPECT_EQ(h.entries().back().name, "New");
    EXPECT_EQ(h.redo(), std::nullopt);
    EXPECT_EQ(h.undo(), 1);
}

TEST(EditHistory, KeepsTheNewestEntriesUpToTheLimit) {
    // Four edits against a limit of 3 push out Edit 1, so applied() is 3 while the state is 4, and
    // state 0 can't be reached any more.
    auto h = historyOf(3, 4);
    ASSERT_EQ(h.entries().size(), 3u);
    EXPECT_EQ(h.applied(), 3u);
    EXPECT_EQ(h.entries().front().name, "Edit 2");
    EXPECT_EQ(h.undo(), 3);
    EXPECT_EQ(h.undo(), 2);
    EXPECT_EQ(h.undo(), 1) << "the before state of the second recorded edit";
    EXPECT_EQ(h.undo(), std::nullopt);
}

TEST(EditHistory, ALimitBelowOneKeepsOneEntry) {
    for (std::int64_t limit : {std::int64_t{0}, std::int64_t{-5}, INT64_MIN}) {
        auto h = historyOf(limit, 3);
        EXPECT_EQ(h.limit(), 1u);
        ASSERT_EQ(h.entries().size(), 1u) << limit;
        EXPECT_EQ(h.entries().front().name, "Edit 3");
    }
}

TEST(EditHistory, JumpsToAPositionOfTheList) {
    auto h = historyOf(200, 4);
    EXPECT_EQ(h.jump(4), std::nullopt) << "the current position";
    EXPECT_EQ(h.jump(-1), std::nullopt);
    EXPECT_EQ(h.jump(5), std::nullopt);
    EXPECT_EQ(h.jump(INT64_MIN), std::nullopt);
    EXPECT_EQ(h.jump(INT64_MAX), std::nullopt);
    EXPECT_EQ(h.applied(), 4u);

    EXPECT_EQ(h.jump(0), 0) << "the before state of the first entry";
    EXPECT_EQ(h.applied(), 0u);
    for (const auto& item : h.items())
        EXPECT_TRUE(item.undone);
    EXPECT_EQ(h.jump(2), 2);
    EXPECT_EQ(h.jump(4), 4) << "the after state of the last entry";
}

TEST(EditHistory, ItemsMarkTheUndoneEntries) {
    auto h = historyOf(200, 5);
    h.undo();
    h.undo();
    const std::vector<EditHistory<int>::Item> expected{{"Edit 1", false},
                                                       {"Edit 2", false},
                                                       {"Edit 3", false},
                                                       {"Edit 4", true},
                                                       {"Edit 5", true}};
    EXPECT_EQ(h.items(), expected);
}

TEST(EditHistory, ClearKeepsTheLimit) {
    auto h = historyOf(2, 2);
    h.clear();
    EXPECT_TRUE(h.entries().empty());
    EXPECT_EQ(h.applied(), 0u);
    EXPECT_FALSE(h.canUndo());
    // Before and after differ (10 and 11, 20 and 21, 30 and 31), so each call records; the third
    // pushes out the first, which shows that the limit of 2 outlived clear().
    for (int k = 1; k <= 3; ++k)
        h.record("Again", k * 10, k * 10 + 1);
    EXPECT_EQ(h.entries().size(), 2u);
}

TEST(EditHistory, WorksOverAnyStateWithEquality) {
    EditHistory<std::vector<std::string>> h(200);
    h.record("Add", {}, {"a"});
    h.record("Add", {"a"}, {"a", "b"});
    EXPECT_EQ(h.undo(), (std::vector<std::string>{"a"}));
}
