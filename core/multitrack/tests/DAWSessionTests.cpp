/*
 * Pins down the JSON form of a session: what reading repairs, what it refuses and what writing
 * leaves out. Small text helpers put a session together from fragments, decode and encode take it
 * through the JSON coder and DAWSession, and the tests then look at the fields or at the JSON
 * written again. Numbers out of range are mostly repaired, while wrong types and missing required
 * keys throw DecodingError. The last tests cover the end of a session, the counting of bars and
 * the error messages.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "core/model/LibraryJSON.h"
#include "core/multitrack/DAWSession.h"
#include "core/multitrack/tests/DAWTestSession.h"

namespace cadrillo {
namespace {

using testsupport::uuidFrom;

constexpr const char* sessionID = "11111111-2222-3333-4444-555555555555";
// laneText gives its lane this id and clipText points its clip at it, so the two fit together in
// one session.
constexpr const char* laneID = "AAAAAAAA-0000-0000-0000-000000000001";
constexpr const char* clipID = "CCCCCCCC-0000-0000-0000-000000000001";
constexpr const char* takeID = "DDDDDDDD-0000-0000-0000-000000000001";

// A session file around the given top-level keys, lanes and clips (JSON texts).
std::string sessionText(const std::string& top, const std::string& lanes = "[]",
                        const std::string& clips = "[]") {
    // `top` is a run of key and value pairs without braces. When it is empty no comma is added, as
    // a trailing one would spoil the JSON.
    return std::string(R"({"id": ")") + sessionID + R"(", "name": "Mix", "lanes": )" + lanes +
           R"(, "clips": )" + clips + (top.empty() ? "" : ", " + top) + "}";
}

std::string laneText(const std::string& kind, const std::string& more) {
    return std::string(R"([{"id": ")") + laneID + R"(", "kind": ")" + kind + R"(", "name": "L")" +
           (more.empty() ? "" : ", " + more) + "}]";
}

// Start and length are fixed here, so a case about those two writes its clip out in full and does
// not repeat a key.
std::string clipText(const std::string& more) {
    return std::string(R"([{"id": ")") + clipID + R"(", "lane": ")" + laneID +
           R"(", "start": 0, "length": 4)" + (more.empty() ? "" : ", " + more) + "}]";
}

// The decoder parses the text and fromJSON applies the session's rules. A case meant to test those
// rules must therefore be valid JSON.
DAWSession decode(const std::string& text) {
    return DAWSession::fromJSON(makeLibraryJSONDecoder().decode(text));
}

std::string encode(const DAWSession& session) {
    return makeLibraryJSONEncoder().encode(session.toJSON());
}

// The value must hold an object. The reference points into it, so when a temporary is passed the
// result has to be used within the same statement.
const JSONObject& writtenObject(const JSONValue& v) {
    return *v.asObject();
}

// The cases show where reading draws its line. A value that can be put right is clamped, replaced
// by a default or dropped, and the file still reads; a lane of unknown kind, a missing sound on an
// instrument lane or text in place of a number refuses the whole file. Settings without effect
// read as absent: an EQ with its low cut off and no gain, or a kit without pieces.
TEST(DAWSessionFile, ReadsLenientlyAndRefusesWhatItCannotRepair) {
    const std::string instrument = laneText("instrument", R"("sound": "organ")");
    const std::string audio = laneText("audio", "");
    struct Case {
        const char* what;
        std::string text;
        std::function<void(const DAWSession&)> check;  // none: the file does not read
    };
    // The range 20 to 400 includes both ends. A whole number outside it falls back to 120, not to
    // the nearer limit, and 120.5 is refused, not rounded.
    const auto bpm = [](std::int64_t expected) {
        return [expected](const DAWSession& s) { EXPECT_EQ(s.bpm, QuarterBPM(expected)); };
    };
    // Pan goes to the nearer limit, unlike bpm: 2.5 becomes 1 and -7 becomes -1.
    const auto lanePan = [](double expected) {
        return [expected](const DAWSession& s) { EXPECT_EQ(s.lanes.at(0).pan, expected); };
    };
    // An input is one channel or two different ones, each from 1 to 64. With a repeated channel,
    // 0, 65, three entries or none, the input is dropped and the lane still reads.
    const auto noInput = [](const DAWSession& s) { EXPECT_EQ(s.lanes.at(0).input, std::nullopt); };
    const auto clipIs = [](std::function<void(const DAWClip&)> f) {
        // f is captured by value, because the case keeps this function long after clipIs has
        // returned.
        return [f](const DAWSession& s) { f(s.clips.at(0)); };
    };
    const std::vector<Case> cases{
        {"bpm 19", sessionText(R"("bpm": 19)"), bpm(120)},
        {"bpm 401", sessionText(R"("bpm": 401)"), bpm(120)},
        {"bpm 20", sessionText(R"("bpm": 20)"), bpm(20)},
        {"bpm 400", sessionText(R"("bpm": 400)"), bpm(400)},
        {"no bpm", sessionText(""), bpm(120)},
        {"bpm 120.5", sessionText(R"("bpm": 120.5)"), nullptr},
        {"revision -3", sessionText(R"("revision": -3)"),
         [](const DAWSession& s) { EXPECT_EQ(s.revision, 0); }},
        {"no revision", sessionText(""), [](const DAWSession& s) { EXPECT_EQ(s.revision, 0); }},
        {"loop 8 to 8", sessionText(R"("loop": {"start": 8, "end": 8})"),
         [](const DAWSession& s) {
             // A loop needs its end after its start. One of no length reads as no loop, and its
             // key is not written back either.
             EXPECT_EQ(s.loop, std::nullopt);
             EXPECT_FALSE(writtenObject(s.toJSON()).contains("loop"));
         }},
        {"loop 8 to 4", sessionText(R"("loop": {"start": 8, "end": 4})"),
         [](const DAWSession& s) { EXPECT_EQ(s.loop, std::nullopt); }},
        {"loop 2 to 6", sessionText(R"("loop": {"start": 2, "end": 6})"),
         [](const DAWSession& s) {
             EXPECT_EQ(s.loop, (DAWRange{QuarterNotes(2), QuarterNotes(6)}));
         }},
        {"formatVersion 7", sessionText(R"("formatVersion": 7)"),
         [](const DAWSession& s) {
             // The number read is not kept: 7 goes out as 1, and it is not put among the unknown
             // fields either.
             EXPECT_EQ(writtenObject(s.toJSON()).at("formatVersion"), JSONValue(1));
             EXPECT_TRUE(s.unknownFields.empty());
         }},
        {"meter taken unchanged", sessionText(R"("timeSignature": {"beats": 0, "unit": 3})"),
         [](const DAWSession& s) {
             // An odd meter is not repaired on reading, so code that computes with it has to cope
             // with 0 beats, as the bar functions tested below do.
             EXPECT_EQ(s.timeSignature, (TimeSignature{0, 3}));
         }},
        {"lane of kind bass", sessionText("", laneText("bass", R"("sound": "bass")")), nullptr},
        {"instrument lane without sound", sessionText("", laneText("instrument", "")), nullptr},
        {"audio lane without sound", sessionText("", audio),
         [](const DAWSession& s) { EXPECT_EQ(s.lanes.at(0).sound, InstrumentPreset::grandPiano); }},
        {"audio lane with organ", sessionText("", laneText("audio", R"("sound": "organ")")),
         [](const DAWSession& s) {
             // An audio lane's sound is ignored: organ reads as the default, and the key is left
             // out on writing. That is also why an audio lane may lack the key while an instrument
             // lane may not.
             EXPECT_EQ(s.lanes.at(0).sound, InstrumentPreset::grandPiano);
             EXPECT_FALSE(writtenObject(s.lanes.at(0).toJSON()).contains("sound"));
         }},
        {"instrument lane with organ", sessionText("", instrument),
         [](const DAWSession& s) { EXPECT_EQ(s.lanes.at(0).sound, InstrumentPreset::organ); }},
        {"an unknown sound kept in soundName",
         sessionText("", laneText("instrument", R"("sound": "harpsichord")")),
         [](const DAWSession& s) {
             // A copy, since setSound changes the lane and s is const.
             DAWLane lane = s.lanes.at(0);
             EXPECT_EQ(lane.sound, InstrumentPreset::grandPiano);
             // The file's own word is kept beside the fallback, so saving the session does not
             // lose a sound that this code does not know.
             EXPECT_EQ(lane.soundName, "harpsichord");
             EXPECT_EQ(writtenObject(lane.toJSON()).at("sound"), JSONValue("harpsichord"));
             lane.setSound(InstrumentPreset::cello);
             // Choosing a sound has to replace the kept word as well, or harpsichord would be
             // written over the choice.
             EXPECT_EQ(writtenObject(lane.toJSON()).at("sound"), JSONValue("cello"));
         }},
        {"pan 2.5", sessionText("", laneText("audio", R"("pan": 2.5)")), lanePan(1)},
        {"pan -7", sessionText("", laneText("audio", R"("pan": -7)")), lanePan(-1)},
        {"pan 0 not written", sessionText("", laneText("audio", R"("pan": 0)")),
         [](const DAWSession& s) {
             // 0 is the default, so its key is left out.
             EXPECT_FALSE(writtenObject(s.lanes.at(0).toJSON()).contains("pan"));
         }},
        {"pan as text", sessionText("", laneText("audio", R"("pan": "left")")), nullptr},
        {"input [2]", sessionText("", laneText("audio", R"("input": [2])")),
         [](const DAWSession& s) {
             EXPECT_EQ(s.lanes.at(0).input, (std::vector<std::int64_t>{2}));
         }},
        {"input [64, 63]", sessionText("", laneText("audio", R"("input": [64, 63])")),
         [](const DAWSession& s) {
             // The order of the pair is kept and not sorted.
             EXPECT_EQ(s.lanes.at(0).input, (std::vector<std::int64_t>{64, 63}));
         }},
        {"input [1, 1]", sessionText("", laneText("audio", R"("input": [1, 1])")), noInput},
        {"input [0]", sessionText("", laneText("audio", R"("input": [0])")), noInput},
        {"input [65]", sessionText("", laneText("audio", R"("input": [65])")), noInput},
        {"input [1, 2, 3]", sessionText("", laneText("audio", R"("input": [1, 2, 3])")), noInput},
        {"input []", sessionText("", laneText("audio", R"("input": [])")), noInput},
        {"a flat EQ",
         sessionText(
             "",
             laneText(
                 "audio",
                 R"("eq": {"lowCut": {"on": false, "freq": 300}, "mid": {"gainDB": 0, "freq": 500}})")),
         [](const DAWSession& s) { EXPECT_EQ(s.lanes.at(0).eq, std::nullopt); }},
        {"a kit without pieces",
         sessionText("", laneText("drummer", R"("sound": "standardKit", "kit": {})")),
         [](const DAWSession& s) { EXPECT_EQ(s.lanes.at(0).kit, std::nullopt); }},
        {"clip values clamped",
         sessionText(
             "", instrument,
             R"([{"id": ")" + std::string(clipID) + R"(", "lane": ")" + laneID +
                 R"(", "start": -4, "length": 2000000, "loops": 0, "top": -1, "file": "a.mid"}])"),
         clipIs([](const DAWClip& c) {
             // Start and top are raised to 0, loops to 1, and the length is cut to 1,000,000. The
             // case after this one shows 999 as the upper limit of loops. The missing offset reads
             // as 0.
             EXPECT_EQ(c.start, QuarterNotes(0));
             EXPECT_EQ(c.length, QuarterNotes(1'000'000));
             EXPECT_EQ(c.loops, 1);
             EXPECT_EQ(c.top, 0);
             EXPECT_EQ(c.offset, QuarterNotes(0));
         })},
        {"loops 1000", sessionText("", instrument, clipText(R"("file": "a.mid", "loops": 1000)")),
         clipIs([](const DAWClip& c) { EXPECT_EQ(c.loops, 999); })},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (!c.check) {
            // A case without a check must fail with this error type; another exception would fail
            // the test.
            EXPECT_THROW(decode(c.text), DecodingError);
            continue;
        }
        c.check(decode(c.text));
    }
}

TEST(DAWSessionFile, ClipFileNamesFollowTheClipKind) {
    const std::string lane = laneText("instrument", R"("sound": "organ")");
    // Besides wrong extensions these cover a leading dot, both kinds of slash, two dots in a row,
    // a control character and an empty name.
    for (const char* unsafe : {"notes.MID", ".a.mid", "a/b.mid", "x..mid", "session.json",
                               "clip.txt", "a\\b.mid", "tab\there.mid", ""}) {
        // The encoder escapes the backslash and the tab, so the text stays valid JSON and the
        // refusal comes from the name check, as the message below confirms.
        const std::string file = R"("file": )" + makeLibraryJSONEncoder().encode(JSONValue(unsafe));
        try {
            decode(sessionText("", lane, clipText(file)));
            // Reached only when decode did not throw. Without this line a name accepted by mistake
            // would pass unnoticed.
            ADD_FAILURE() << unsafe << " read";
        } catch (const DecodingError& e) {
            EXPECT_STREQ(e.what(), "Unsafe clip file name") << unsafe;
        }
    }
    for (const char* safe : {"clip 1.mid", "beat.drums"})
        EXPECT_EQ(decode(sessionText("", lane, clipText(R"("file": ")" + std::string(safe) + "\"")))
                      .clips.at(0)
                      .file,
                  safe);

    const std::string take = std::string(R"("take": ")") + takeID + "\"";
    EXPECT_EQ(decode(sessionText("", lane, clipText(R"("file": "Take 1.m4a", )" + take)))
                  .clips.at(0)
                  .take,
              uuidFrom(takeID));
    // Audio names are freer about the extension, as the last check of this test shows, but may
    // still not be empty or begin with a dot.
    for (const char* unsafe : {"", "../Take 1.m4a", ".hidden.m4a"})
        EXPECT_THROW(decode(sessionText(
                         "", lane, clipText(R"("file": ")" + std::string(unsafe) + "\", " + take))),
                     DecodingError)
            << unsafe;

    EXPECT_TRUE(containsControlCharacter("a\x1f"));
    // 0x7f does not count as a control character here, while 0x1f does. The space ends the hex
    // escape, which would otherwise take the b as one more digit.
    EXPECT_FALSE(containsControlCharacter("a\x7f b"));
    // Only the last extension counts, so a .mid in the middle does not help.
    EXPECT_FALSE(DAWClip::isSafeFileName("clip.mid.txt"));
    EXPECT_TRUE(DAWClip::isSafeAudioFileName("Take 1"));
}

// Keys that a record does not know are kept in its unknownFields, for the session, each lane and
// each clip, and are written back beside its own keys. On a clash the record's own field wins.
TEST(DAWSessionFile, UnknownKeysSurviveAtEveryLevelAndNeverReplaceOwnKeys) {
    const std::string text =
        sessionText(R"("mixer": {"tape": true}, "formatVersion": 1)",
                    laneText("instrument", R"("sound": "organ", "color": [1, 2], "pan": 0.5)"),
                    clipText(R"("file": "a.mid", "fade": {"in": 0.5}, "gain": null)"));
    const DAWSession read = decode(text);
    // formatVersion is one of the session's own keys and must not turn up here, although the text
    // has it.
    EXPECT_EQ(read.unknownFields, (JSONObject{{"mixer", JSONObject{{"tape", true}}}}));
    EXPECT_EQ(read.lanes.at(0).unknownFields, (JSONObject{{"color", JSONArray{1, 2}}}));
    // A null is kept as an entry of its own and not treated as a missing key.
    EXPECT_EQ(read.clips.at(0).unknownFields,
              (JSONObject{{"fade", JSONObject{{"in", 0.5}}}, {"gain", nullptr}}));

    const JSONValue written = read.toJSON();
    EXPECT_EQ(*written.find("mixer"), (JSONObject{{"tape", true}}));
    EXPECT_EQ(*written.find("lanes")->asArray()->at(0).find("color"), (JSONArray{1, 2}));
    EXPECT_EQ(*written.find("clips")->asArray()->at(0).find("fade"), (JSONObject{{"in", 0.5}}));

    // An entry under one of the record's own keys is never written over its field.
    DAWSession edited = read;
    // The harder clash: a pan of 0 is not written, which leaves the key free, and the unknown 5
    // must still not take its place.
    edited.lanes.at(0).unknownFields["pan"] = JSONValue(5);
    edited.lanes.at(0).pan = 0;
    edited.clips.at(0).unknownFields["start"] = JSONValue(99);
    edited.unknownFields["bpm"] = JSONValue(33);
    const JSONValue again = edited.toJSON();
    // find gives a null pointer for a key that is not there.
    EXPECT_EQ(again.find("lanes")->asArray()->at(0).find("pan"), nullptr);
    EXPECT_EQ(*again.find("clips")->asArray()->at(0).find("start"), JSONValue(0));
    // The text had no bpm, so the default of 120 is the field's value and wins over the 33.
    EXPECT_EQ(*again.find("bpm"), JSONValue(120));
}

// The values are chosen so that reading has nothing to repair; otherwise the session read back
// could not equal the one written.
TEST(DAWSessionFile, WriteReadWriteGivesTheSameBytes) {
    DAWSession s(uuidFrom(sessionID), "Mix “two”", QuarterBPM(97), {6, 8});
    s.revision = 12;
    s.loop = DAWRange{QuarterNotes(1.5), QuarterNotes(9.25)};
    s.unknownFields["later"] = JSONArray{JSONValue("x"), JSONValue(2.5)};
    DAWLane drums = testsupport::lane("AAAAAAAA-0000-0000-0000-000000000001", DAWLaneKind::drummer,
                                      InstrumentPreset::jazzKit, "Drums");
    // The kit needs at least one piece, since an empty one reads back as none.
    drums.kit = KitMix{{{KitPiece::snare, KitPieceMix{-3.5, 20, -10}}}};
    drums.volumeDB = -4.25;
    drums.solo = true;
    DAWLane keys = testsupport::lane("AAAAAAAA-0000-0000-0000-000000000002",
                                     DAWLaneKind::instrument, InstrumentPreset::grandPiano, "Keys");
    // This pairs with grandPiano because that is the fallback which reading gives for a sound it
    // does not know. Another preset here would not come back equal.
    keys.soundName = "harpsichord";
    keys.eq = ChannelEQ{};
    // A gain other than 0 keeps the EQ from being flat, and a flat one reads back as absent.
    keys.eq->mid.gainDB = 3;
    // Like the take's length of 30.000001, this has no exact binary form, so the writer must put
    // out enough digits to get the same double back.
    keys.pan = -0.3;
    keys.unknownFields["colour"] = "teal";
    DAWLane vox = testsupport::lane("AAAAAAAA-0000-0000-0000-000000000003", DAWLaneKind::audio,
                                    InstrumentPreset::grandPiano, "Vox");
    vox.input = std::vector<std::int64_t>{3, 4};
    vox.muted = true;
    s.lanes = {drums, keys, vox};
    DAWClip beat = testsupport::clip("CCCCCCCC-0000-0000-0000-000000000001",
                                     "AAAAAAAA-0000-0000-0000-000000000001", 0, 24, "beat.drums");
    beat.loops = 3;
    beat.top = 2;
    DAWClip chords =
        testsupport::clip("CCCCCCCC-0000-0000-0000-000000000002",
                          "AAAAAAAA-0000-0000-0000-000000000002", 3.125, 6, "Chords.mid");
    chords.offset = QuarterNotes(0.5);
    chords.unknownFields["fade"] = JSONObject{{"in", 0.25}};
    const DAWClip take = testsupport::clip("CCCCCCCC-0000-0000-0000-000000000003",
                                           "AAAAAAAA-0000-0000-0000-000000000003", 12, 30.000001,
                                           "Take 1.m4a", uuidFrom(takeID));
    s.clips = {beat, chords, take};

    const std::string first = encode(s);
    const DAWSession read = decode(first);
    // Compared as well as the bytes, since a field that writing left out would be missing from
    // both texts and they would still match.
    EXPECT_EQ(read, s);
    EXPECT_EQ(encode(read), first);
    // The drum clip ends last: 24 * 3 loops = 72, against 42.000001 for the take.
    EXPECT_EQ(read.end(), QuarterNotes(72));
}

TEST(DAWSessionFile, EndAndBarMeasures) {
    DAWSession s;
    EXPECT_EQ(s.end(), QuarterNotes(0));
    DAWClip a;
    a.length = QuarterNotes(4);
    a.loops = 3;
    DAWClip b;
    b.start = QuarterNotes(10);
    b.length = QuarterNotes(1);
    s.clips = {a, b};
    // The end is the latest end of the clips, not that of the last in the list or the last to
    // start: a ends at 4 * 3 = 12 and b at 10 + 1 = 11.
    EXPECT_EQ(s.end(), QuarterNotes(12));

    struct Bars {
        std::int64_t beats, unit;
        double start, length;
        std::int64_t expected;
    };
    // Counts begun bars, from 1 up to 999. A bar of 6/8 is 3 quarters, so 13 quarters need 5 bars.
    // 16.01 quarters begin a fifth bar of 4/4, but 16.0000000001 is taken for rounding noise and
    // stays at 4. A 0/0 meter counts as bars of 4 quarters, and a length that is not a number
    // gives 1.
    for (const auto& c : {Bars{4, 4, 0, 16, 4}, Bars{4, 4, 0, 16.01, 5}, Bars{4, 4, 0, 0, 1},
                          Bars{6, 8, 0, 13, 5}, Bars{0, 0, 0, 8, 2}, Bars{4, 4, 0, 1e12, 999},
                          Bars{4, 4, 0, NAN, 1}, Bars{4, 4, 0, 16.0000000001, 4}})
        EXPECT_EQ(barsToEnd(c.beats, c.unit, QuarterNotes(c.start), QuarterNotes(c.length)),
                  c.expected)
            << c.beats << "/" << c.unit << " " << c.length;
    // Here an empty length gives 0 bars and the upper limit is 100000, which infinity reaches too.
    // With a unit of -2 a bar comes out longer than in 4/4: 8 quarters take 1 bar and not 2.
    for (const auto& c : {Bars{4, 4, 0, 0, 0}, Bars{3, 4, 0, 13, 5}, Bars{4, 4, 0, 1e12, 100000},
                          Bars{4, -2, 0, 8, 1}, Bars{4, 4, 0, INFINITY, 100000}})
        EXPECT_EQ(barsCovering(c.beats, c.unit, QuarterNotes(c.length)), c.expected) << c.length;
}

// The texts are compared word for word, so a change of wording has to be made here too.
TEST(DAWSessionFile, ErrorsCarryTheirMessages) {
    const UUID id = uuidFrom(clipID);
    EXPECT_STREQ(DAWError::unreadableClip(id).what(), "This clip's file couldn't be read.");
    EXPECT_STREQ(DAWError::unreadable().what(),
                 "This session couldn't be read, so Cadrillo won't change it.");
    EXPECT_STREQ(DAWError::missing().what(), "This session isn't there any more.");
    EXPECT_STREQ(DAWError::tooMany().what(), "There are too many lanes or clips in this session.");
    EXPECT_STREQ(DAWError::refused("No.").what(), "No.");
    EXPECT_EQ(DAWError::refused("No."), DAWError::refused("No."));
    // Equality covers what an error carries and not only its kind: another text or another clip id
    // makes two errors differ.
    EXPECT_FALSE(DAWError::refused("No.") == DAWError::refused("Yes."));
    EXPECT_FALSE(DAWError::unreadableClip(id) == DAWError::unreadableClip(UUID{}));
    EXPECT_EQ(DAWError::unreadableClip(id).clip(), id);
}

}  // namespace
}  // namespace cadrillo
