/*
 * Covers notes and the part record that refers to a MIDI file. PartNote is tested for its played
 * values, its hash, its rounding to ticks and its strict JSON form. InstrumentPart reads
 * leniently: apart from the file name, bad fields fall back to defaults, and foreign preset text,
 * unread links and unknown keys are carried through to the next write. The last test sends a
 * filled part through the encoder, a real file and the decoder to show that nothing is lost on the
 * way.
 */
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "core/model/InstrumentPart.h"
#include "core/model/LibraryJSON.h"
#include "core/model/PartNote.h"
#include "core/model/RecordCoding.h"
#include "core/testing/TempDir.h"

using namespace cadrillo;

namespace {

JSONValue json(std::string_view text) {
    return JSONValue::parse(text);
}

InstrumentPart part(std::string_view text) {
    return InstrumentPart::fromJSON(json(text));
}

// Collects the top-level keys, sorted. The value must be an object, since the result of asObject
// is dereferenced unchecked.
std::set<std::string> keys(const JSONValue& v) {
    std::set<std::string> out;
    for (const auto& [k, _] : *v.asObject())
        out.insert(k);
    return out;
}

// One tick in quarter notes, with 960 ticks to a quarter. It is also the shortest length that
// rounding leaves.
constexpr double tick = 1.0 / 960;

}  // namespace

TEST(PartNote, PlayedValues) {
    PartNote n{60, QuarterNotes(1.0), QuarterNotes(0.5), 90};
    EXPECT_FALSE(n.muted);
    EXPECT_EQ(n.playedStart(), QuarterNotes(1.0));
    n.quantizeOffset = QuarterNotes(-0.25);
    n.gateOffset = QuarterNotes(0.5);
    n.velocityOffset = -10;
    n.pitchOffset = 2;
    EXPECT_EQ(n.playedStart(), QuarterNotes(0.75));
    EXPECT_EQ(n.playedLength(), QuarterNotes(1.0));
    EXPECT_EQ(n.playedVelocity(), 80);
    EXPECT_EQ(n.playedPitch(), 62);
}

TEST(PartNote, HashesLikeItCompares) {
    // Zero and minus zero compare equal but differ in their bits, so a hash taken over the raw
    // bits would give equal notes different hashes and break hashed containers.
    const std::hash<PartNote> hash;
    PartNote a{60, QuarterNotes(0.0), QuarterNotes(1.0), 100};
    PartNote b{60, QuarterNotes(-0.0), QuarterNotes(1.0), 100};
    a.quantizeOffset = QuarterNotes(0.0);
    b.quantizeOffset = QuarterNotes(-0.0);
    ASSERT_EQ(a, b);
    EXPECT_EQ(hash(a), hash(b)) << "a zero hashes alike whatever its sign";

    // Every field takes part: notes differing in one field, and an absent offset against
    // a present zero, should not all collide.
    std::vector<PartNote> variants(10, PartNote{60, QuarterNotes(1.0), QuarterNotes(0.5), 90});
    variants[1].pitch = 61;
    variants[2].start = QuarterNotes(1.5);
    variants[3].length = QuarterNotes(0.25);
    variants[4].velocity = 91;
    variants[5].muted = true;
    variants[6].quantizeOffset = QuarterNotes(0.0);
    variants[7].gateOffset = QuarterNotes(0.0);
    variants[8].velocityOffset = 0;
    variants[9].pitchOffset = 0;
    std::set<std::size_t> hashes;
    for (const auto& v : variants)
        hashes.insert(hash(v));
    // This asks for ten distinct hashes, which is more than a hash has to promise; a change to the
    // mixing may fail here by plain collision.
    EXPECT_EQ(hashes.size(), variants.size());
}

// Start and end go to the grid separately and the length is what lies between them, at least one
// tick. A note at -0.5 of length 1 ends at 0.5, so once its start is clamped to 0 its length is
// 0.5. Offsets are worked out again from the played values, and one that comes to zero is dropped.
TEST(PartNote, RoundsToTicks) {
    struct Case {
        const char* what;
        PartNote note;
        PartNote rounded;
    };
    auto note = [](double start, double length, std::optional<double> q = std::nullopt,
                   std::optional<double> g = std::nullopt) {
        PartNote n{60, QuarterNotes(start), QuarterNotes(length), 100};
        // Wrapping the optional keeps an absent offset absent; turning it into zero would blur the
        // difference the table checks.
        n.quantizeOffset = std::optional<QuarterNotes>(q);
        n.gateOffset = std::optional<QuarterNotes>(g);
        return n;
    };
    constexpr std::nullopt_t none = std::nullopt;
    // In the clamped quantize row the note was played at -0.5 + 0.25 = -0.25; with the start moved
    // to 0, the offset must become -0.25 to keep that moment. Where the gate would leave no sound,
    // 0.5 - 0.5, the played length is raised to one tick, giving a gate of tick - 0.5. A note of
    // one tick with a gate of -1 also plays one tick, so its gate vanishes.
    const Case cases[] = {
        {"before the start", note(-0.5, 1), note(0, 0.5)},
        {"zero length", note(1, 0), note(1, tick)},
        {"shorter than half a tick", note(1, tick / 3), note(1, tick)},
        {"end before a clamped start", note(-2, 1), note(0, tick)},
        {"halves away from zero", note(0.5 * tick, 1), note(tick, 1)},
        {"quantize offset rounding to nothing", note(1, 1, tick / 4), note(1, 1)},
        {"quantize offset kept", note(1, 1, 0.25), note(1, 1, 0.25)},
        {"quantize from a clamped start", note(-0.5, 1, 0.25), note(0, 0.5, -0.25)},
        {"played length rounding to zero", note(1, 0.5, none, -0.5),
         note(1, 0.5, none, tick - 0.5)},
        {"played length one tick", note(1, 0.5, none, -0.5 + tick), note(1, 0.5, none, tick - 0.5)},
        {"gate on a one-tick note", note(1, 0, none, -1), note(1, tick)},
        {"gate kept", note(1, 0.5, none, 0.25), note(1, 0.5, none, 0.25)},
        {"gate equal after rounding", note(1, 0.5, none, tick / 4), note(1, 0.5)},
    };
    for (const auto& c : cases) {
        auto r = c.note.roundedToTicks();
        EXPECT_DOUBLE_EQ(r.start.value(), c.rounded.start.value()) << c.what;
        EXPECT_DOUBLE_EQ(r.length.value(), c.rounded.length.value()) << c.what;
        // Presence is compared by itself first, because the values can be compared just when both
        // sides have one.
        EXPECT_EQ(r.quantizeOffset.has_value(), c.rounded.quantizeOffset.has_value()) << c.what;
        if (r.quantizeOffset && c.rounded.quantizeOffset) {
            EXPECT_DOUBLE_EQ(r.quantizeOffset->value(), c.rounded.quantizeOffset->value())
                << c.what;
        }
        EXPECT_EQ(r.gateOffset.has_value(), c.rounded.gateOffset.has_value()) << c.what;
        if (r.gateOffset && c.rounded.gateOffset) {
            EXPECT_DOUBLE_EQ(r.gateOffset->value(), c.rounded.gateOffset->value()) << c.what;
        }
        EXPECT_GE(r.length, QuarterNotes(tick)) << c.what;
        // The second rounding is compared exactly, not approximately, so a value already on the
        // grid must come out unchanged.
        EXPECT_EQ(r.roundedToTicks(), r) << c.what << ": rounding twice changes nothing";
    }
    // Quantize: the played start lands where it was played, on the grid.
    auto r = note(1.0001, 1, 0.2).roundedToTicks();
    EXPECT_DOUBLE_EQ(r.playedStart().value(), std::round(1.2001 * 960) / 960);
}

TEST(PartNote, JSONForm) {
    // A pitch of 200 is accepted although MIDI notes end at 127; the refused 256 below marks the
    // bound. A missing velocity becomes 100 and is written out from then on.
    auto n = PartNote::fromJSON(json(R"({"pitch":200,"start":1.5,"length":0.25})"));
    EXPECT_EQ(n, (PartNote{200, QuarterNotes(1.5), QuarterNotes(0.25), 100}));
    EXPECT_EQ(n.toJSON(), json(R"({"pitch":200,"start":1.5,"length":0.25,"velocity":100})"));
    // Optional offsets that do not read, here a text and a fraction for a whole number, are
    // dropped without refusing the note. Unlike a part, a note does not keep unknown keys.
    auto full = PartNote::fromJSON(json(
        R"({"pitch":1,"start":0,"length":1,"velocity":0,"muted":true,"quantizeOffset":-0.5,
            "gateOffset":"x","velocityOffset":-3,"pitchOffset":2.5,"other":1})"));
    EXPECT_TRUE(full.muted);
    EXPECT_EQ(full.quantizeOffset, QuarterNotes(-0.5));
    EXPECT_FALSE(full.gateOffset);
    EXPECT_EQ(full.velocityOffset, -3);
    EXPECT_FALSE(full.pitchOffset);
    EXPECT_EQ(full.toJSON(), json(R"({"pitch":1,"start":0,"length":1,"velocity":0,"muted":true,
                       "quantizeOffset":-0.5,"velocityOffset":-3})"));
    // Null counts as absent for velocity and muted, so the defaults apply.
    EXPECT_EQ(PartNote::fromJSON(
                  json(R"({"pitch":1,"start":0,"length":1,"velocity":null,"muted":null})")),
              (PartNote{1, QuarterNotes(0), QuarterNotes(1), 100}));
    // For velocity and muted a wrong kind is an error, not a reason to use the default, in
    // contrast to the offsets.
    for (const char* bad :
         {R"({"start":0,"length":1})", R"({"pitch":256,"start":0,"length":1})",
          R"({"pitch":-1,"start":0,"length":1})", R"({"pitch":60.5,"start":0,"length":1})",
          R"({"pitch":60,"length":1})", R"({"pitch":60,"start":"0","length":1})",
          R"({"pitch":60,"start":0,"length":1,"velocity":300})",
          R"({"pitch":60,"start":0,"length":1,"velocity":"90"})",
          R"({"pitch":60,"start":0,"length":1,"muted":"yes"})", "[]"})
        EXPECT_THROW(PartNote::fromJSON(json(bad)), DecodingError) << bad;
}

// With nothing but a file name, the id is derived from the text "part:" plus that name, so reading
// the same record again gives the same id. The title is the file name without its extension.
TEST(InstrumentPart, OnlyAFile) {
    auto p = part(R"({"file":"Bass line.mid"})");
    EXPECT_EQ(p, InstrumentPart(stableUUID("part:Bass line.mid"), "Bass line", "Bass line.mid"));
    EXPECT_EQ(p.preset(), InstrumentPreset::grandPiano);
    EXPECT_EQ(p.bars, 4);
    auto out = p.toJSON();
    // muted is written even when false, while asClick and madeFrom are left out.
    EXPECT_EQ(keys(out), (std::set<std::string>{"bars", "file", "id", "muted", "preset", "title"}));
    EXPECT_EQ(*out.find("muted"), JSONValue(false));
    for (const char* bad : {R"({})", R"({"file":3})", R"({"file":null})", "[]"})
        EXPECT_THROW(part(bad), DecodingError) << bad;
}

TEST(InstrumentPart, LenientFields) {
    struct Case {
        const char* fields;
        std::function<bool(const InstrumentPart&)> holds;
    };
    // Whole numbers of bars are clamped to 1 to 999, even 1e30, which would not fit an integer. A
    // fraction or a text is not a bar count and gives the default 4. An empty title is a title and
    // is kept.
    const Case cases[] = {
        {R"("bars":0)", [](const auto& p) { return p.bars == 1; }},
        {R"("bars":5000)", [](const auto& p) { return p.bars == 999; }},
        {R"("bars":1e30)", [](const auto& p) { return p.bars == 999; }},
        {R"("bars":-1e30)", [](const auto& p) { return p.bars == 1; }},
        {R"("bars":2.5)", [](const auto& p) { return p.bars == 4; }},
        {R"("bars":"8")", [](const auto& p) { return p.bars == 4; }},
        {R"("id":"x")", [](const auto& p) { return p.id == stableUUID("part:p.mid"); }},
        {R"("title":7)", [](const auto& p) { return p.title == "p"; }},
        {R"("title":"")", [](const auto& p) { return p.title.empty(); }},
        {R"("muted":"true","asClick":1)", [](const auto& p) { return !p.muted && !p.asClick; }},
        {R"("muted":true,"asClick":true)", [](const auto& p) { return p.muted && p.asClick; }},
        {R"("preset":"jazzKit")",
         [](const auto& p) { return p.preset() == InstrumentPreset::jazzKit && !p.presetName(); }},
        {R"("preset":7)",
         [](const auto& p) {
             return p.preset() == InstrumentPreset::grandPiano && !p.presetName();
         }},
    };
    for (const auto& c : cases) {
        auto p = part(std::string(R"({"file":"p.mid",)") + c.fields + "}");
        EXPECT_TRUE(c.holds(p)) << c.fields;
        // A known key with an unusable value must not slip into the unknown fields, or the bad
        // value would be carried along with the part.
        EXPECT_TRUE(p.unknownFields.empty()) << c.fields;
    }
    // A preset that is not text is replaced by the default's name on writing, whereas an
    // unfamiliar text is kept, as the next test shows.
    EXPECT_EQ(*part(R"({"file":"p.mid","preset":7})").toJSON().find("preset"),
              JSONValue("grandPiano"));
    EXPECT_EQ(*part(R"({"file":"p.mid","asClick":true})").toJSON().find("asClick"),
              JSONValue(true));
}

TEST(InstrumentPart, ForeignPresetTextIsKeptUntilAPresetIsSet) {
    auto p = part(R"({"file":"p.mid","preset":"theremin"})");
    EXPECT_EQ(p.preset(), InstrumentPreset::grandPiano);
    EXPECT_EQ(p.presetName(), "theremin");
    EXPECT_EQ(*p.toJSON().find("preset"), JSONValue("theremin"));
    // Both parts answer grandPiano, but p does so as a fallback and still holds the foreign text.
    // Setting a preset, even the same one, discards that text, so the two compare unequal and
    // write different JSON.
    auto q = p;
    q.setPreset(InstrumentPreset::grandPiano);
    EXPECT_FALSE(q.presetName());
    EXPECT_NE(p, q);
    EXPECT_EQ(*q.toJSON().find("preset"), JSONValue("grandPiano"));
}

TEST(InstrumentPart, MadeFromThatDoesNotReadIsWrittenBack) {
    // The first link lacks firstBar, the next two are no objects, the fourth has a bad take id and
    // the last a fractional bar. Even null is kept as an unread value here, not treated as absent.
    const char* raws[] = {
        R"({"take":"0A1B2C3D-0000-4000-8000-00000000000A","source":"whole"})", "null", R"("whole")",
        R"({"take":"x","source":"bass","firstBar":1})",
        R"({"take":"0A1B2C3D-0000-4000-8000-00000000000A","source":"bass","firstBar":1.5})"};
    for (const char* raw : raws) {
        auto p = part(std::string(R"({"file":"p.mid","madeFrom":)") + raw + "}");
        EXPECT_FALSE(p.madeFrom()) << raw;
        ASSERT_TRUE(p.unreadMadeFrom()) << raw;
        EXPECT_EQ(*p.toJSON().find("madeFrom"), json(raw)) << raw;
        // Setting a readable link replaces the unread one, so a write has one source for madeFrom.
        p.setMadeFrom(PartSource{UUID::random(), "whole", 2});
        EXPECT_FALSE(p.unreadMadeFrom());
        EXPECT_EQ(*p.toJSON().find("madeFrom"), p.madeFrom()->toJSON());
    }
    // The id is read in either letter case and written in capitals. A negative first bar is valid,
    // and an extra key inside a link that does read is dropped.
    auto linked = part(R"({"file":"p.mid","madeFrom":{"take":"0a1b2c3d-0000-4000-8000-00000000000a",
                           "source":"bass","firstBar":-2,"extra":1}})");
    ASSERT_TRUE(linked.madeFrom());
    EXPECT_EQ(*linked.madeFrom(),
              (PartSource{*UUID::parse("0A1B2C3D-0000-4000-8000-00000000000A"), "bass", -2}));
    EXPECT_EQ(
        *linked.toJSON().find("madeFrom"),
        json(R"({"take":"0A1B2C3D-0000-4000-8000-00000000000A","source":"bass","firstBar":-2})"));
}

TEST(InstrumentPart, UnknownKeysSurviveAndOwnKeysWin) {
    auto stored = json(R"({"file":"p.mid","x":{"b":[1,2],"a":null},"n":7,"unknownFields":"z"})");
    auto p = InstrumentPart::fromJSON(stored);
    // The three are x, n and unknownFields: a stored key of that last name is unknown like any
    // other and does not spread into the map.
    EXPECT_EQ(p.unknownFields.size(), 3u);
    auto back = makeLibraryJSONDecoder().decode(makeLibraryJSONEncoder().encode(p.toJSON()));
    for (const char* k : {"x", "n", "unknownFields"})
        EXPECT_EQ(*back.find(k), *stored.find(k)) << k;
    // Unknown entries named like the part's own keys lose on writing. bars keeps the real value 4,
    // and asClick, false in the part, stays out altogether instead of showing the stray true.
    p.unknownFields["bars"] = JSONValue(12);
    p.unknownFields["asClick"] = JSONValue(true);
    EXPECT_EQ(*p.toJSON().find("bars"), JSONValue(4));
    EXPECT_EQ(p.toJSON().find("asClick"), nullptr);
}

// A new part has 4 bars, so 6/8 gives 4 * 6 * 4 / 8 = 12 quarters and 4/4 gives 16. A denominator
// of zero gives length 0 in place of a division by zero.
TEST(InstrumentPart, LengthInQuarters) {
    InstrumentPart p(UUID::random(), "P", "p.mid");
    EXPECT_EQ(p.lengthInQuarters({6, 8}), QuarterNotes(12));
    EXPECT_EQ(p.lengthInQuarters({4, 4}), QuarterNotes(16));
    EXPECT_EQ(p.lengthInQuarters({4, 0}), QuarterNotes(0));
}

TEST(InstrumentPart, AFullRecordFileReadsBackEqual) {
    InstrumentPart p(UUID::random(), "Lead", "Lead.mid");
    p.setPreset(InstrumentPreset::kit808);
    p.bars = 16;
    p.muted = true;
    p.asClick = true;
    p.setMadeFrom(PartSource{UUID::random(), "vocals", 3});
    p.unknownFields["future"] = json(R"([1,{"a":"b"}])");
    testsupport::TempDir dir;
    testsupport::writeFile(dir / "part.json", makeLibraryJSONEncoder().encode(p.toJSON()));
    auto read = makeLibraryJSONDecoder().decode(testsupport::readFile(dir / "part.json"));
    // The JSON is compared before the part, so a failure tells whether the text or the reading of
    // the record lost something.
    EXPECT_EQ(read, p.toJSON());
    EXPECT_EQ(InstrumentPart::fromJSON(read), p);
}
