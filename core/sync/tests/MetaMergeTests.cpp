/*
 * Checks the three-way merge of JSON records at three levels: parsed values through mergeValues,
 * JSON text through merge, and a whole song record through SyncMergeStep. A change made on one
 * side is taken over; where both sides changed the same thing differently, one side's value is
 * used and the path is reported as a conflict. Tables of small documents fix these rules for
 * object members and for arrays matched by id, and the last test applies them to a real SongMeta.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "core/model/LibraryJSON.h"
#include "core/model/SongMeta.h"
#include "core/model/UserError.h"
#include "core/sync/MetaMerge.h"
#include "core/sync/SyncMergeStep.h"

using namespace cadrillo;

namespace {

JSONValue json(const char* text) {
    return JSONValue::parse(text);
}

struct Merged {
    // Optional as mergeValues returns it, so the tests assert that it is there before they
    // dereference it.
    std::optional<JSONValue> value;
    std::vector<std::string> conflicts;
};

// A null base pointer means there is no base at all, which differs from an empty object. The empty
// path passed on is the root, so a top-level member is reported as "title". Conflicts are sorted
// because the tests compare whole lists and don't depend on the order in which the merge finds
// them.
Merged mergeJSON(const char* base, const char* local, const char* remote, bool preferLocal) {
    Merged out;
    std::optional<JSONValue> b;
    if (base) b = json(base);
    out.value =
        MetaMerge::mergeValues(b, json(local), json(remote), "", preferLocal, out.conflicts);
    std::sort(out.conflicts.begin(), out.conflicts.end());
    return out;
}

}  // namespace

TEST(MetaMerge, MembersAndConflicts) {
    struct Case {
        const char* name;
        const char* base;
        const char* local;
        const char* remote;
        // Decides only between two differing values. When one side removed a member and the other
        // changed it, the change wins either way; the two cases for this set the preference
        // against the expected result to prove it.
        bool preferLocal;
        const char* expected;
        // Paths in sorted order, to match what mergeJSON returns.
        std::vector<std::string> conflicts;
    };
    // Equality is by meaning, not by spelling: 1 and 1.0, or the two Unicode forms of one string,
    // added on both sides are no conflict. A null is a value and not a removal, so null against
    // "b" is settled by the preference. Plain arrays are not merged by element: [1,2,3] against
    // [0,1,2] is one conflict on "a". Without a base nothing can count as removed, so members
    // found on one side only are kept.
    const Case cases[] = {
        {"changes on each side",
         R"({"title":"A","bpm":90})",
         R"({"title":"B","bpm":90})",
         R"({"title":"A","bpm":120})",
         false,
         R"({"title":"B","bpm":120})",
         {}},
        {"both change a member, local preferred",
         R"({"title":"A"})",
         R"({"title":"L"})",
         R"({"title":"R"})",
         true,
         R"({"title":"L"})",
         {"title"}},
        {"both change a member, remote preferred",
         R"({"title":"A"})",
         R"({"title":"L"})",
         R"({"title":"R"})",
         false,
         R"({"title":"R"})",
         {"title"}},
        {"removed here, unchanged there",
         R"({"a":1,"b":2})",
         R"({"a":1})",
         R"({"a":1,"b":2})",
         false,
         R"({"a":1})",
         {}},
        {"removed there, unchanged here",
         R"({"a":1,"b":2})",
         R"({"a":1,"b":2})",
         R"({"a":1})",
         true,
         R"({"a":1})",
         {}},
        {"removed here, changed there: the change wins",
         R"({"a":1,"b":2})",
         R"({"a":1})",
         R"({"a":1,"b":3})",
         true,
         R"({"a":1,"b":3})",
         {"b"}},
        {"removed there, changed here: the change wins",
         R"({"a":1,"b":2})",
         R"({"a":1,"b":3})",
         R"({"a":1})",
         false,
         R"({"a":1,"b":3})",
         {"b"}},
        {"added on both sides alike",
         R"({})",
         R"({"n":1})",
         R"({"n":1.0})",
         false,
         R"({"n":1})",
         {}},
        {"added on both sides differently",
         R"({})",
         R"({"n":1})",
         R"({"n":2})",
         true,
         R"({"n":1})",
         {"n"}},
        {"nested objects merge member by member",
         R"({"o":{"x":1,"y":1}})",
         R"({"o":{"x":2,"y":1}})",
         R"({"o":{"x":1,"y":2}})",
         false,
         R"({"o":{"x":2,"y":2}})",
         {}},
        {"null against a value",
         R"({"k":"a"})",
         R"({"k":null})",
         R"({"k":"b"})",
         true,
         R"({"k":null})",
         {"k"}},
        {"strings equal under canonical equivalence",
         R"({"t":"x"})",
         "{\"t\":\"Caf\xC3\xA9\"}",
         "{\"t\":\"Cafe\xCC\x81\"}",
         false,
         "{\"t\":\"Caf\xC3\xA9\"}",
         {}},
        {"plain arrays changed on both sides",
         R"({"a":[1,2]})",
         R"({"a":[1,2,3]})",
         R"({"a":[0,1,2]})",
         true,
         R"({"a":[1,2,3]})",
         {"a"}},
        {"no base: equal sides", nullptr, R"({"a":1})", R"({"a":1})", false, R"({"a":1})", {}},
        {"no base: objects merge without one",
         nullptr,
         R"({"a":1,"b":1})",
         R"({"a":1,"c":1})",
         false,
         R"({"a":1,"b":1,"c":1})",
         {}},
        {"no base: a member on both sides differs",
         nullptr,
         R"({"a":1})",
         R"({"a":2})",
         false,
         R"({"a":2})",
         {"a"}},
    };
    for (const auto& c : cases) {
        const auto got = mergeJSON(c.base, c.local, c.remote, c.preferLocal);
        ASSERT_TRUE(got.value) << c.name;
        // Both sides are compared as parsed values, so the layout of the expected text doesn't
        // matter.
        EXPECT_EQ(*got.value, json(c.expected)) << c.name;
        EXPECT_EQ(got.conflicts, c.conflicts) << c.name;
    }
}

// Elements are matched by their string id, not by position. The result follows the remote's order,
// with elements only the local side has at the end: when the remote dropped A and the local side
// retitled it, the result is B, then A. Unlike a removed object member, an element removed on one
// side and changed on the other is kept without a conflict being reported.
TEST(MetaMerge, ArraysOfIdentifiedElements) {
    const char* base = R"({"takes":[{"id":"A","title":"a","bpm":90},{"id":"B","title":"b"}]})";
    struct Case {
        const char* name;
        const char* local;
        const char* remote;
        const char* expected;
        // A conflict inside an element carries its id in brackets, as in takes[A].title; one over
        // the whole array is just takes.
        std::vector<std::string> conflicts;
    };
    // In the last three cases the local array can't be indexed by id, and both sides differ from
    // the base. The array is then treated as a single value, and the remote one stands whole.
    const Case cases[] = {
        {"added on each side: the remote's first, then the local's",
         R"({"takes":[{"id":"A","title":"a","bpm":90},{"id":"B","title":"b"},{"id":"L","title":"l"}]})",
         R"({"takes":[{"id":"A","title":"a","bpm":90},{"id":"B","title":"b"},{"id":"R","title":"r"}]})",
         R"({"takes":[{"id":"A","title":"a","bpm":90},{"id":"B","title":"b"},{"id":"R","title":"r"},{"id":"L","title":"l"}]})",
         {}},
        {"removed here, untouched there",
         R"({"takes":[{"id":"A","title":"a","bpm":90}]})",
         R"({"takes":[{"id":"A","title":"a","bpm":91},{"id":"B","title":"b"}]})",
         R"({"takes":[{"id":"A","title":"a","bpm":91}]})",
         {}},
        {"removed there, untouched here",
         R"({"takes":[{"id":"A","title":"a","bpm":90},{"id":"B","title":"b2"}]})",
         R"({"takes":[{"id":"B","title":"b"}]})",
         R"({"takes":[{"id":"B","title":"b2"}]})",
         {}},
        {"removed there, changed here: kept with the change",
         R"({"takes":[{"id":"A","title":"A!","bpm":90},{"id":"B","title":"b"}]})",
         R"({"takes":[{"id":"B","title":"b"}]})",
         R"({"takes":[{"id":"B","title":"b"},{"id":"A","title":"A!","bpm":90}]})",
         {}},
        {"removed here, changed there: kept with the change",
         R"({"takes":[{"id":"A","title":"a","bpm":90}]})",
         R"({"takes":[{"id":"A","title":"a","bpm":90},{"id":"B","title":"b2"}]})",
         R"({"takes":[{"id":"A","title":"a","bpm":90},{"id":"B","title":"b2"}]})",
         {}},
        {"one element edited in different members",
         R"({"takes":[{"id":"A","title":"new","bpm":90},{"id":"B","title":"b"}]})",
         R"({"takes":[{"id":"A","title":"a","bpm":100},{"id":"B","title":"b"}]})",
         R"({"takes":[{"id":"A","title":"new","bpm":100},{"id":"B","title":"b"}]})",
         {}},
        {"one element's title changed on both sides",
         R"({"takes":[{"id":"A","title":"mine","bpm":90},{"id":"B","title":"b"}]})",
         R"({"takes":[{"id":"A","title":"theirs","bpm":90},{"id":"B","title":"b"}]})",
         R"({"takes":[{"id":"A","title":"theirs","bpm":90},{"id":"B","title":"b"}]})",
         {"takes[A].title"}},
        {"a duplicate id makes the array one conflict",
         R"({"takes":[{"id":"A","title":"a"},{"id":"A","title":"x"}]})",
         R"({"takes":[{"id":"A","title":"a","bpm":90}]})",
         R"({"takes":[{"id":"A","title":"a","bpm":90}]})",
         {"takes"}},
        {"an empty object makes the array one conflict",
         R"({"takes":[{"id":"A","title":"a","bpm":90},{}]})",
         R"({"takes":[{"id":"A","title":"a","bpm":91}]})",
         R"({"takes":[{"id":"A","title":"a","bpm":91}]})",
         {"takes"}},
        {"a number id makes the array one conflict",
         R"({"takes":[{"id":1,"title":"a"}]})",
         R"({"takes":[{"id":"A","title":"a","bpm":91}]})",
         R"({"takes":[{"id":"A","title":"a","bpm":91}]})",
         {"takes"}},
    };
    for (const auto& c : cases) {
        // The remote is preferred throughout, which is why "theirs" wins over "mine".
        const auto got = mergeJSON(base, c.local, c.remote, false);
        ASSERT_TRUE(got.value) << c.name;
        EXPECT_EQ(*got.value, json(c.expected))
            << c.name << ": " << makeLibraryJSONEncoder().encode(*got.value);
        EXPECT_EQ(got.conflicts, c.conflicts) << c.name;
    }
}

TEST(MetaMerge, IndexByID) {
    // An empty array has an index with no entries, which is not the same as having none.
    EXPECT_TRUE(MetaMerge::indexByID(JSONArray{}));
    // asArray() gives a pointer, so [0] is the array itself and not its first element.
    const auto index = MetaMerge::indexByID(json(R"([{"id":"b"},{"id":"a","x":1}])").asArray()[0]);
    ASSERT_TRUE(index);
    ASSERT_EQ(index->order.size(), 2u);
    // The order is that of the array, not sorted by id: b stays ahead of a.
    EXPECT_EQ(index->order[0].first, "b");
    // One element without a usable id is enough to refuse the index: values that aren't objects, a
    // repeated id, a missing id and an id that is a number.
    for (const char* array : {R"([1,2])", R"([{"id":"a"},{"id":"a"}])", R"([{}])", R"([{"id":1}])",
                              R"([{"title":"x"}])"})
        EXPECT_FALSE(MetaMerge::indexByID(*json(array).asArray())) << array;
}

TEST(MetaMerge, MergeEncodesAsTheLibraryWritesAndThrowsOnBadJSON) {
    // Only the local side changed b and only the remote changed a, so the result takes 3 and 7.0.
    // The latter must be written exactly as 7 would be.
    const auto result = MetaMerge::merge(std::string(R"({"a":1,"b":2})"), R"({"a":1,"b":3})",
                                         R"({"a":7.0,"b":2})", false);
    EXPECT_EQ(result.merged, makeLibraryJSONEncoder().encode(json(R"({"a":7,"b":3})")));
    EXPECT_TRUE(result.conflicts.empty());
    // Unreadable input throws instead of counting as an empty or missing side.
    EXPECT_THROW(MetaMerge::merge(std::nullopt, "{", "{}", false), DecodingError);
}

// A real song record: the tempo changed here, a take's title there.
TEST(MetaMerge, SongRecordMergesBothChanges) {
    SongMeta song(UUID::random(), "Harbour Lights");
    song.bpm = MeterBPM(96);
    const Date date = ISO8601::parse("2024-05-01T12:00:00Z").value();
    song.takes.emplace_back(UUID::random(), "Take 1.m4a", "Take 1", date);
    song.takes.emplace_back(UUID::random(), "Take 2.m4a", "Take 2", date);
    const auto encode = [](const SongMeta& meta) {
        return makeLibraryJSONEncoder().encode(meta.toJSON());
    };
    const std::string base = encode(song);
    // Both sides are copies of the same song, so the takes keep their random ids and can be
    // matched in the merge.
    SongMeta local = song;
    local.bpm = MeterBPM(120);
    SongMeta remote = song;
    remote.takes[1].title = "Chorus idea";

    const auto outcome = SyncMergeStep::merge("meta", base, encode(local), encode(remote), false);
    ASSERT_TRUE(outcome.asMerged());
    // With no conflict there is no losing version to set aside.
    EXPECT_EQ(outcome.asMerged()->losing, std::nullopt);
    const std::string& merged = outcome.asMerged()->bytes;
    EXPECT_NE(merged.find("\"bpm\": 120"), std::string::npos) << merged;
    // The search above would also match 120.0, so this one makes sure the tempo is written as a
    // whole number.
    EXPECT_EQ(merged.find("120.0"), std::string::npos) << merged;
    const SongMeta read = SongMeta::fromJSON(json(merged.c_str()));
    EXPECT_EQ(read.bpm, MeterBPM(120));
    EXPECT_EQ(read.takes[1].title, "Chorus idea");
    EXPECT_EQ(read.takes[0], song.takes[0]);

    // The same take retitled on both sides is one conflict, named by the take's id.
    SongMeta other = song;
    other.takes[1].title = "Bridge";
    // The record called remote is passed as the local side here, so with the local side preferred
    // its title "Chorus idea" beats "Bridge". Both differ from "Take 2" in the base.
    const auto clash = MetaMerge::merge(base, encode(remote), encode(other), true);
    EXPECT_EQ(clash.conflicts,
              std::vector<std::string>{"takes[" + song.takes[1].id.text() + "].title"});
    EXPECT_EQ(SongMeta::fromJSON(json(clash.merged.c_str())).takes[1].title, "Chorus idea");
}
