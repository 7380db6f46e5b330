/*
 * Checks a playback queue that keeps its items in place and plays them through `order`, a list of
 * item indices, with `position` pointing into that list. Shuffling rewrites the order, and moving
 * changes only the position. Randomness comes in as a function, so scripted words make a shuffle
 * exact and also prove when nothing is drawn. Other tests use the system's source and check only
 * what holds for each shuffle, or how often each order appears.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <deque>
#include <map>
#include <numeric>

#include "core/model/PlaybackQueue.h"
#include "core/model/QueueItem.h"

namespace cadrillo {
namespace {

using Queue = PlaybackQueue<int>;
using Repeat = Queue::Repeat;
using Order = std::vector<std::int64_t>;

// Hands out the given words, then fails the test if asked for more.
RandomWords scripted(std::vector<std::uint64_t> words) {
    // The words sit behind a shared pointer, so copies of the returned function continue one
    // script and do not each start over.
    auto left = std::make_shared<std::deque<std::uint64_t>>(words.begin(), words.end());
    return [left] {
        EXPECT_FALSE(left->empty()) << "drew more often than expected";
        // The expectation above does not stop the test, and reading the front of an empty deque
        // would be undefined.
        if (left->empty()) return std::uint64_t{0};
        const auto word = left->front();
        left->pop_front();
        return word;
    };
}

RandomWords neverDraws() {
    return scripted({});
}

// A word that maps to `value` below `bound` by multiply-and-shift.
std::uint64_t wordFor(std::uint64_t value, std::uint64_t bound) {
    // The high half of word * bound is the result. For value 2 below 3 the product is 2 * 2^64 +
    // 1, so the high half is 2. Without the + 1 it would fall just short and give 1.
    return (std::numeric_limits<std::uint64_t>::max() / bound) * value + 1;
}

// Each item equals its own index, so an order can be compared directly with the items played.
std::vector<int> items(int count) {
    std::vector<int> out(static_cast<std::size_t>(count));
    std::iota(out.begin(), out.end(), 0);
    return out;
}

TEST(PlaybackQueue, StartsWhereAskedOrAtTheFirstItem) {
    struct Case {
        int count;
        std::int64_t start;
        std::int64_t position;
    };
    // A start outside the items falls back to position 0, and so does an empty queue.
    for (const Case c : {Case{3, 1, 1}, Case{3, 5, 0}, Case{3, -1, 0}, Case{0, 0, 0}}) {
        const Queue q(items(c.count), c.start, false, neverDraws());
        EXPECT_EQ(q.position, c.position) << c.count << " items from " << c.start;
        Order identity(q.items.size());
        std::iota(identity.begin(), identity.end(), 0);
        EXPECT_EQ(q.order, identity);
        EXPECT_FALSE(q.isShuffled);
        EXPECT_EQ(q.repeatMode, Repeat::off);
    }
}

TEST(PlaybackQueue, ShuffledFromTheFirstDrawsTheStartOtherwiseTheStartPlaysFirst) {
    // From 0: the start is drawn (2 of 3), then the rest shuffled behind it.
    const Queue drawn(items(3), 0, true, scripted({wordFor(2, 3), wordFor(1, 2)}));
    // The first draw picks item 2 as the start, leaving 0 and 1. The second draw, 1 of 2, swaps
    // them. In the last case of this test a draw of 0 leaves its pair in place.
    EXPECT_EQ(drawn.order, (Order{2, 1, 0}));
    EXPECT_EQ(drawn.position, 0);
    EXPECT_TRUE(drawn.isShuffled);
    EXPECT_EQ(drawn.current(), 2);

    // This uses the real random source, so it checks only what each shuffle must keep: the chosen
    // start comes first and no item is lost or repeated.
    for (int run = 0; run < 20; ++run) {
        const Queue second(items(3), 2, true);
        ASSERT_EQ(second.order.front(), 2);
        Order sorted = second.order;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(sorted, (Order{0, 1, 2}));
    }
    // A start past the end plays item 0 first and never draws for the start.
    const Queue past(items(3), 7, true, scripted({wordFor(0, 2)}));
    EXPECT_EQ(past.order, (Order{0, 1, 2}));
}

TEST(PlaybackQueue, AnEmptyQueueHasNothingUnderEveryMode) {
    Queue q({}, 0, false, neverDraws());
    for (const Repeat mode : allCases<Repeat>()) {
        q.repeatMode = mode;
        EXPECT_FALSE(q.current());
        EXPECT_TRUE(q.upNext().empty());
        EXPECT_FALSE(q.advance(true));
        EXPECT_FALSE(q.advance(false));
        EXPECT_FALSE(q.hasNext());
        q.stepBack();
        EXPECT_EQ(q.position, 0);
    }
    // The flag is set even without items, and the script shows that no random word is drawn for
    // them.
    q.setShuffled(true);
    EXPECT_TRUE(q.isShuffled);
    EXPECT_TRUE(q.order.empty());
}

TEST(PlaybackQueue, MovesAtTheEndsByRepeatMode) {
    struct Case {
        Repeat mode;
        // True when the listener skips, false when an item ends by itself. At the last item under
        // repeat-one a skip goes to 0, while a natural end stays at 2 and still counts as a move.
        bool user;
        std::int64_t from;
        bool moved;
        std::int64_t to;
    };
    const Case cases[] = {
        {Repeat::off, true, 2, false, 2}, {Repeat::off, false, 2, false, 2},
        {Repeat::all, false, 2, true, 0}, {Repeat::all, true, 2, true, 0},
        {Repeat::one, true, 2, true, 0},  {Repeat::one, false, 2, true, 2},
        {Repeat::one, false, 0, true, 0}, {Repeat::one, true, 0, true, 1},
        {Repeat::off, false, 0, true, 1},
    };
    for (const Case& c : cases) {
        Queue q(items(3), c.from, false, neverDraws());
        q.repeatMode = c.mode;
        EXPECT_EQ(q.advance(c.user), c.moved) << enumName(c.mode) << " user " << c.user;
        EXPECT_EQ(q.position, c.to) << enumName(c.mode) << " user " << c.user;
    }
}

TEST(PlaybackQueue, StepsBackAndWrapsOnlyUnderRepeatAll) {
    for (const Repeat mode : allCases<Repeat>()) {
        Queue q(items(3), 0, false, neverDraws());
        q.repeatMode = mode;
        q.stepBack();
        // At the first item only repeat-all wraps, here to position 2. The other modes stay at 0.
        EXPECT_EQ(q.position, mode == Repeat::all ? 2 : 0) << enumName(mode);
        q.position = 2;
        q.stepBack();
        EXPECT_EQ(q.position, 1);
    }
}

TEST(PlaybackQueue, UpNextNeverWrapsAndJumpsStayInside) {
    Queue q(items(4), 1, false, neverDraws());
    EXPECT_EQ(q.upNext(), (std::vector<int>{2, 3}));
    // A jump counts from the start of the up-next list. From position 1, jump 5 lies past its two
    // entries and does nothing, while jump 1 takes the second entry, position 3.
    q.jump(5);
    EXPECT_EQ(q.position, 1);
    q.jump(1);
    EXPECT_EQ(q.current(), 3);
    q.repeatMode = Repeat::all;
    // At the last item under repeat-all the list is empty although a next item exists, so
    // `hasNext` must not be derived from it.
    EXPECT_TRUE(q.upNext().empty());
    EXPECT_TRUE(q.hasNext());
    q.repeatMode = Repeat::off;
    EXPECT_FALSE(q.hasNext());
    // The position can be set from outside, so reading past the end must give nothing instead of
    // indexing the order.
    q.position = 9;
    EXPECT_FALSE(q.current());
    EXPECT_TRUE(q.upNext().empty());
}

TEST(PlaybackQueue, ShuffleKeepsTheCurrentItemCurrentBothWays) {
    Queue q(items(6), 4, false);
    q.setShuffled(true);
    EXPECT_EQ(q.order.front(), 4);
    EXPECT_EQ(q.position, 0);
    EXPECT_EQ(q.current(), 4);
    // Turning shuffle off restores the natural order, and the position has to move from 0 to 4 to
    // keep the same item playing.
    q.setShuffled(false);
    EXPECT_EQ(q.order, (Order{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(q.position, 4);
}

TEST(PlaybackQueue, RepeatModesReadTheirStoredNames) {
    EXPECT_EQ(enumFromName<Repeat>("all"), Repeat::all);
    EXPECT_EQ(enumFromName<Repeat>("one"), Repeat::one);
    EXPECT_EQ(enumFromName<Repeat>("off"), Repeat::off);
    // Stored names are matched with exact case.
    EXPECT_FALSE(enumFromName<Repeat>("All"));
    EXPECT_EQ(allCases<Repeat>(), (std::array{Repeat::off, Repeat::all, Repeat::one}));
}

TEST(PlaybackQueue, ShufflesEveryOrderEquallyOften) {
    // Four items behind a fifth, from the system's random source: 24 orders.
    constexpr int runs = 48000;
    std::map<Order, int> seen;
    for (int run = 0; run < runs; ++run)
        ++seen[Queue(items(5), 4, true).order];
    ASSERT_EQ(seen.size(), 24u);
    for (const auto& [order, times] : seen) {
        EXPECT_EQ(order.front(), 4);
        // Each order is expected 48000 / 24 = 2000 times and may differ by 300. The standard
        // deviation is about 44, so chance alone will hardly ever fail this.
        EXPECT_NEAR(times, runs / 24.0, runs / 24.0 * 0.15);
    }
}

TEST(RandomDraw, RejectsTheUnevenRemainder) {
    // Bound 3: 2^64 mod 3 = 1, so the word whose low product is 0 is drawn again.
    const auto words = scripted({0, wordFor(1, 3)});
    EXPECT_EQ(RandomDraw::below(3, words), 1u);
    // With one possible result there is nothing to choose, so no random word may be used up.
    EXPECT_EQ(RandomDraw::below(1, neverDraws()), 0u);
}

TEST(QueueItem, EqualWhenBothIdsAre) {
    const UUID song = UUID::random(), take = UUID::random();
    EXPECT_EQ((QueueItem{song, take}), (QueueItem{song, take}));
    EXPECT_NE((QueueItem{song, take}), (QueueItem{song, UUID::random()}));
    // Equal items must hash alike to work as keys. Different items are not compared by hash,
    // because collisions are allowed.
    EXPECT_EQ(std::hash<QueueItem>{}(QueueItem{song, take}),
              std::hash<QueueItem>{}(QueueItem{song, take}));
}

}  // namespace
}  // namespace cadrillo
