/*
 * Pins the JSON form of session edits, which other code must be able to write and read without
 * loss. Edits made by the DAWEdit factories are encoded to text, decoded and compared with the
 * original, then the exact keys and values are checked, and last the hand-written inputs that must
 * be read or refused. A thread through all of it is the difference between a field left alone, a
 * field cleared and a field set, since mixing them up would change a session in ways nobody asked
 * for.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/drums/DrummerSettings.h"
#include "core/model/LibraryJSON.h"
#include "core/multitrack/DAWEdit.h"
#include "core/multitrack/tests/DAWTestSession.h"

namespace cadrillo {
namespace {

using testsupport::clip;
using testsupport::lane;
using testsupport::uuidFrom;

constexpr const char* laneID = "AAAAAAAA-0000-0000-0000-000000000001";
constexpr const char* clipID = "CCCCCCCC-0000-0000-0000-000000000001";

JSONValue parse(const std::string& text) {
    return makeLibraryJSONDecoder().decode(text);
}

std::string written(const DAWEdit& edit) {
    return makeLibraryJSONEncoder().encode(edit.toJSON());
}

// Goes through the encoded text and not just the JSON tree, so escaping and number formatting are
// tested too.
DAWEdit roundTrip(const DAWEdit& edit) {
    return DAWEdit::fromJSON(parse(written(edit)));
}

// An input that is wrongly accepted returns "(read)", which then shows up as a plain mismatch with
// the expected message. Exceptions other than DecodingError pass through and fail the test.
std::string readFailure(const std::string& text) {
    try {
        DAWEdit::fromJSON(parse(text));
    } catch (const DecodingError& e) {
        return e.what();
    }
    return "(read)";
}

TEST(DAWEdit, EveryOperationReadsBackEqual) {
    const UUID id = uuidFrom(clipID);
    DAWLane drums = lane(laneID, DAWLaneKind::drummer, InstrumentPreset::roomKit, "Drums");
    drums.kit = KitMix{{{KitPiece::kick, KitPieceMix{-2, 10, 0}}}};
    DAWLaneFields laneFields;
    laneFields.name = "Keys";
    laneFields.sound = InstrumentPreset::organ;
    laneFields.volumeDB = -6.5;
    laneFields.muted = true;
    // False, like the empty KitMix below, is a value that was set; it must not come back as a
    // field that was never given.
    laneFields.solo = false;
    laneFields.kit = KitMix{};
    laneFields.pan = -0.25;
    laneFields.eq = ChannelEQ{};
    laneFields.eq->highShelf.gainDB = 4;
    laneFields.input = std::vector<std::int64_t>{3, 4};
    DAWClipFields clipFields;
    clipFields.lane = uuidFrom(laneID);
    clipFields.start = QuarterNotes(1.5);
    clipFields.length = QuarterNotes(3);
    clipFields.offset = QuarterNotes(0.125);
    clipFields.loops = 4;
    clipFields.top = 9;
    DAWSessionFields sessionFields;
    sessionFields.bpm = QuarterBPM(97);
    sessionFields.timeSignature = TimeSignature{7, 8};
    // The loop is an optional inside an optional: the outer one says whether the edit touches the
    // loop, the inner one whether there is a range. The inner type is spelled out so that the
    // outer one is certainly filled.
    sessionFields.loop = std::optional<DAWRange>(DAWRange{QuarterNotes(2), QuarterNotes(6)});
    DAWDrummerJSON settings(DrummerSettings(DrummerStyle::rock, 42));
    settings.complexity = 7;
    // Holds each byte value from 0 to 255, including zero and bytes that are not valid UTF-8, so
    // file data can't be carried as plain JSON text.
    std::string bytes;
    for (int b = 0; b < 256; ++b)
        bytes.push_back(static_cast<char>(b));

    // Many entries are near twins, such as an edit with and without its optional last argument, or
    // empty bytes beside none. The pairwise comparison below relies on them to show that equality
    // looks at each of these parts.
    const std::vector<DAWEdit> edits{
        DAWEdit::addLane(drums, 3, {clip(clipID, laneID, 0, 8, "beat.drums")}),
        DAWEdit::addLane(drums, 0, {clip(clipID, laneID, 0, 8, "beat.drums")},
                         std::vector<std::int64_t>{4}),
        DAWEdit::removeLane(uuidFrom(laneID)),
        DAWEdit::setLane(uuidFrom(laneID), laneFields),
        DAWEdit::setLane(uuidFrom(laneID), {}),
        DAWEdit::addClip(clip(clipID, laneID, 2, 4, "Take 1.m4a", uuidFrom(laneID))),
        DAWEdit::addClip(clip(clipID, laneID, 2, 4, "a.mid"), 2),
        DAWEdit::removeClip(id),
        DAWEdit::setClip(id, clipFields),
        DAWEdit::setClip(id, {}),
        DAWEdit::splitClip(id, QuarterNotes(6.75), uuidFrom(laneID)),
        DAWEdit::duplicateClip(id, uuidFrom(laneID), QuarterNotes(12)),
        DAWEdit::duplicateClip(id, uuidFrom(laneID), QuarterNotes(12), uuidFrom(laneID)),
        DAWEdit::setSession(sessionFields),
        DAWEdit::setSession({}),
        DAWEdit::setNotes(id, {PartNote(60, QuarterNotes(0.5), QuarterNotes(1.25), 90),
                               PartNote(64, QuarterNotes(2), QuarterNotes(1), 1)}),
        DAWEdit::setDrummer(id, settings),
        DAWEdit::fileWrite("a.mid", bytes),
        DAWEdit::fileWrite("a.mid", std::string()),
        DAWEdit::fileWrite("a.mid", std::nullopt),
    };
    for (const auto& edit : edits) {
        SCOPED_TRACE(written(edit));
        EXPECT_EQ(roundTrip(edit), edit);
        // The "op" key must hold the same name that op() gives, since reading chooses the
        // operation by it.
        EXPECT_EQ(*edit.toJSON().find("op"), JSONValue(std::string(edit.op())));
    }
    // Every edit differs from every other.
    for (std::size_t i = 0; i < edits.size(); ++i)
        for (std::size_t j = i + 1; j < edits.size(); ++j)
            EXPECT_FALSE(edits[i] == edits[j]) << i << " " << j;
}

TEST(DAWEdit, WritesTheDocumentedKeys) {
    const UUID id = uuidFrom(clipID);
    const auto keysOf = [](const DAWEdit& e) {
        std::vector<std::string> keys;
        // Naming the value keeps it alive for the whole loop, which walks an object held inside
        // it.
        const JSONValue json = e.toJSON();
        for (const auto& [k, v] : *json.asObject())
            keys.push_back(k);
        return keys;
    };
    // An empty clip list is still written, as an empty array, although reading accepts an edit
    // without the key.
    EXPECT_EQ(
        *DAWEdit::addLane(lane(laneID, DAWLaneKind::audio, InstrumentPreset::grandPiano), 0, {})
             .toJSON()
             .find("clips"),
        JSONArray{});
    // The optional lane isn't given here, so no "lane" key appears, not even as null.
    EXPECT_EQ(keysOf(DAWEdit::duplicateClip(id, id, QuarterNotes(1))),
              (std::vector<std::string>{"id", "newID", "op", "start"}));
    // Null stands for no data at all and "" for a file of zero bytes; the two must stay apart on
    // disk as in memory.
    EXPECT_EQ(*DAWEdit::fileWrite("a.mid", std::nullopt).toJSON().find("data"), JSONValue(nullptr));
    EXPECT_EQ(*DAWEdit::fileWrite("a.mid", std::string()).toJSON().find("data"), JSONValue(""));
    // Base64 takes three bytes at a time: "NHW" becomes "TkhX", and the single "C" left over
    // becomes "Qw" padded with "==".
    EXPECT_EQ(*DAWEdit::fileWrite("a.mid", "NHWC").toJSON().find("data"), JSONValue("TkhXQw=="));

    // Only fields that were set are written, and false counts as set.
    DAWLaneFields onlyMuted;
    onlyMuted.muted = false;
    EXPECT_EQ(*DAWEdit::setLane(id, onlyMuted).toJSON().find("fields"),
              (JSONObject{{"muted", false}}));
    // An untouched loop writes no key, a cleared one writes null and a set one writes both ends.
    // Merging the first two would make an edit that only changes the tempo clear the loop as well.
    DAWSessionFields unchanged, cleared, set;
    cleared.loop = std::optional<DAWRange>();
    set.loop = std::optional<DAWRange>(DAWRange{QuarterNotes(1), QuarterNotes(2)});
    EXPECT_EQ(unchanged.toJSON(), JSONObject{});
    EXPECT_EQ(cleared.toJSON(), (JSONObject{{"loop", nullptr}}));
    EXPECT_EQ(*set.toJSON().find("loop"), (JSONObject{{"end", 2}, {"start", 1}}));
    EXPECT_FALSE(DAWEdit::setSession(unchanged) == DAWEdit::setSession(cleared));
    EXPECT_FALSE(DAWEdit::setSession(cleared) == DAWEdit::setSession(set));
    EXPECT_FALSE(DAWEdit::setSession(unchanged) == DAWEdit::setSession(set));
    // The old index of an undone removal is written only when there is one.
    EXPECT_EQ(DAWEdit::addClip(clip(clipID, laneID, 0, 1, "a.mid")).toJSON().find("index"),
              nullptr);
}

TEST(DAWEdit, ReadsLenientlyWhereAllowedAndFailsElsewhere) {
    const std::string id = std::string("\"") + clipID + "\"";
    // Gives only the id, kind and name; the other lane fields must take defaults that equal those
    // of the lane() helper.
    const std::string laneObject =
        std::string(R"({"id": ")") + laneID + R"(", "kind": "audio", "name": "A"})";
    // Reads.
    EXPECT_EQ(
        DAWEdit::fromJSON(parse(R"({"op": "addLane", "index": 2, "lane": )" + laneObject + "}")),
        DAWEdit::addLane(lane(laneID, DAWLaneKind::audio, InstrumentPreset::grandPiano, "A"), 2,
                         {}));
    // A null clip list reads like a missing one.
    EXPECT_EQ(DAWEdit::fromJSON(parse(R"({"op": "addLane", "index": 2, "clips": null, "lane": )" +
                                      laneObject + "}")),
              DAWEdit::addLane(lane(laneID, DAWLaneKind::audio, InstrumentPreset::grandPiano, "A"),
                               2, {}));
    // A key that the operation doesn't use is ignored, here an index on removeLane.
    EXPECT_EQ(DAWEdit::fromJSON(parse(R"({"op": "removeLane", "index": 3, "id": )" + id + "}")),
              DAWEdit::removeLane(uuidFrom(clipID)));
    EXPECT_EQ(DAWEdit::fromJSON(parse(R"({"op": "fileWrite", "file": "a.mid"})")),
              DAWEdit::fileWrite("a.mid", std::nullopt));
    // A null start means the start is left alone, unlike a null loop in setSession, which clears
    // it. The unknown field "x" is skipped.
    EXPECT_EQ(DAWEdit::fromJSON(parse(
                  R"({"op": "setClip", "fields": {"start": null, "x": 1}, "id": )" + id + "}")),
              DAWEdit::setClip(uuidFrom(clipID), {}));

    // Fails.
    EXPECT_EQ(readFailure(R"({"op": "addlane"})"), "Unknown operation addlane");
    // Operation names match by exact letters, so a wrong capital is an unknown operation and not a
    // guess at the nearest one.
    EXPECT_EQ(readFailure(R"({"op": "SetClip", "id": )" + id + "}"), "Unknown operation SetClip");
    // Optional doesn't mean loose: a lane or a loop that is present must have the right type and
    // all its parts. A required index may be neither null nor a fraction, and base64 with a space
    // in it or of a wrong length is refused, since a lenient decoder would store damaged bytes.
    for (const std::string& text : std::vector<std::string>{
             std::string(R"({"id": )") + id + "}", std::string(R"({"op": 3})"),
             R"({"op": "splitClip", "at": 2, "id": )" + id + "}",
             R"({"op": "addLane", "index": null, "lane": )" + laneObject + "}",
             R"({"op": "addLane", "index": 1.5, "lane": )" + laneObject + "}",
             R"({"op": "duplicateClip", "newID": )" + id + R"(, "start": 1, "lane": 4, "id": )" +
                 id + "}",
             R"({"op": "setSession", "fields": {"loop": 4}})",
             R"({"op": "setSession", "fields": {"loop": {"start": 1}}})",
             R"({"op": "setLane", "fields": {"muted": "yes"}, "id": )" + id + "}",
             std::string(R"({"op": "fileWrite", "file": "a.mid", "data": "TkhX Qw=="})"),
             std::string(R"({"op": "fileWrite", "file": "a.mid", "data": "T"})"),
             std::string(R"({"op": "fileWrite", "data": "TkhXQw=="})"),
             R"({"op": "setNotes", "notes": [{"pitch": "C"}], "clip": )" + id + "}"}) {
        SCOPED_TRACE(text);
        EXPECT_THROW(DAWEdit::fromJSON(parse(text)), DecodingError);
    }
}

TEST(DAWDrummerJSON, CarriesSettingsByNameAndAppliesTolerantly) {
    DrummerSettings settings(DrummerStyle::rock, 7);
    settings.complexity = 3;
    const DAWDrummerJSON json(settings);
    EXPECT_EQ(DAWDrummerJSON::fromJSON(json.toJSON()), json);
    // The target starts with seed 1 and the default complexity, so 3 and 7 can only have come from
    // the JSON.
    EXPECT_EQ(json.applied(DrummerSettings(DrummerStyle::rock, 1)).complexity, 3);
    EXPECT_EQ(json.applied(DrummerSettings(DrummerStyle::rock, 1)).seed, 7u);

    // A change to a single setting must make the whole edit unequal.
    DAWDrummerJSON other = json;
    other.loudness += 1;
    EXPECT_FALSE(DAWEdit::setDrummer(uuidFrom(clipID), json) ==
                 DAWEdit::setDrummer(uuidFrom(clipID), other));

    // An unknown style name leaves the style as it was.
    DAWDrummerJSON unknown = json;
    unknown.style = "polka";
    EXPECT_EQ(unknown.applied(settings).style, settings.style);

    // Tolerance covers values, not shape: an unknown style name is passed over when applying, but
    // a missing key already fails when reading.
    JSONObject missing = *json.toJSON().asObject();
    missing.erase("complexity");
    EXPECT_THROW(DAWDrummerJSON::fromJSON(missing), DecodingError);
}

}  // namespace
}  // namespace cadrillo
