/*
 * Checks how metronome settings are read, limited, written and exchanged with a song, and two
 * small calculations built around them: the brightness of a beat pulse and the click plan for a
 * recording. Reading is lenient inside the object, where a bad value costs only its own key, but
 * anything other than an object is refused. Limits are applied on reading and when taking a song's
 * values, not on writing.
 */
#include <gtest/gtest.h>

#include "core/model/RecordCoding.h"
#include "core/render/MetronomeSettings.h"
#include "core/render/RecordingClickPlan.h"

using namespace cadrillo;

namespace {

MetronomeSettings read(std::string_view json) {
    return MetronomeSettings::fromJSON(JSONValue::parse(json));
}

// Builds an expected value as the defaults plus one edit. The lambdas passed in capture nothing,
// which is what lets them convert to a plain function pointer.
MetronomeSettings with(void (*change)(MetronomeSettings&)) {
    MetronomeSettings s;
    change(s);
    return s;
}

}  // namespace

TEST(MetronomeSettings, ReadsEachKeyOnItsOwnAndClamps) {
    struct Case {
        const char* json;
        MetronomeSettings expected;
    };
    // A wrong type, a fractional tempo, an incomplete meter or an unknown name falls back to the
    // default, while a number out of range moves to the nearest limit: 20 to 400 bpm, 0 to 2
    // count-in bars, volume 0 to 1. One unknown accent discards the whole list.
    const Case cases[] = {
        {"{}", MetronomeSettings{}},
        {R"({"bpm":999})", with([](auto& s) { s.bpm = MeterBPM(400); })},
        {R"({"bpm":"fast","volume":0.5})", with([](auto& s) { s.volume = 0.5; })},
        {R"({"bpm":96.5})", MetronomeSettings{}},
        {R"({"timeSignature":{"beats":7,"unit":6}})", MetronomeSettings{}},
        {R"({"timeSignature":{"beats":3}})", MetronomeSettings{}},
        {R"({"timeSignature":{"beats":6,"unit":8}})", with([](auto& s) {
             s.timeSignature = {6, 8};
         })},
        {R"({"accents":["accent","bogus","mute"]})", MetronomeSettings{}},
        {R"({"accents":["mute","normal"]})", with([](auto& s) {
             // Two accents for four beats are accepted as they are; the list need not match the
             // meter.
             s.accents = {BeatAccent::mute, BeatAccent::normal};
         })},
        {R"({"sound":"bell"})", MetronomeSettings{}},
        {R"({"sound":"wood","subdivision":"triplets"})", with([](auto& s) {
             s.sound = ClickSound::wood;
             s.subdivision = Subdivision::triplets;
         })},
        {R"({"countInBars":5})", with([](auto& s) { s.countInBars = 2; })},
        {R"({"countInBars":-1})", with([](auto& s) { s.countInBars = 0; })},
        {R"({"volume":-1})", with([](auto& s) { s.volume = 0; })},
        {R"({"volume":3})", with([](auto& s) { s.volume = 1; })},
        {R"({"muted":true,"clickWhileRecording":true,"unknown":1})", with([](auto& s) {
             // The unknown key is passed over without affecting the others.
             s.muted = true;
             s.clickWhileRecording = true;
         })},
        {R"({"bpm":null,"muted":"yes"})", MetronomeSettings{}},
        {R"({"bpm":5})", with([](auto& s) { s.bpm = MeterBPM(20); })},
    };
    for (const auto& c : cases)
        EXPECT_EQ(read(c.json), c.expected) << c.json;
}

TEST(MetronomeSettings, OnlyANonObjectFailsToRead) {
    // Null fails here as a whole document, although a null under a single key only brings back
    // that key's default.
    for (const char* json : {"[]", "3", "\"settings\"", "null"})
        EXPECT_THROW(read(json), DecodingError) << json;
}

TEST(MetronomeSettings, WritesAllNineKeysAsTheyStandAndReadsThemBack) {
    MetronomeSettings s;
    s.bpm = MeterBPM(999);  // written unclamped
    s.timeSignature = {6, 8};
    s.subdivision = Subdivision::sixteenths;
    s.accents = {BeatAccent::accent, BeatAccent::mute};
    s.countInBars = 2;
    s.clickWhileRecording = true;
    s.sound = ClickSound::beep;
    s.volume = 0.25;
    s.muted = true;
    const auto json = s.toJSON();
    EXPECT_EQ(json.asObject()->size(), 9u);
    EXPECT_EQ(*json.find("bpm"), JSONValue(999));
    EXPECT_EQ(*json.find("sound"), JSONValue("beep"));
    EXPECT_EQ(*json.find("accents"), JSONValue(JSONArray{"accent", "mute"}));
    EXPECT_EQ(*json.find("timeSignature"), JSONValue(JSONObject{{"beats", 6}, {"unit", 8}}));
    // Reading applies the limits that writing left out, so the 999 comes back as 400 and the match
    // is with the clamped settings.
    EXPECT_EQ(MetronomeSettings::fromJSON(json), s.clamped());
}

TEST(MetronomeSettings, AccentsDefaultAndCycle) {
    MetronomeSettings s;
    // Without a list of its own, the first beat is accented and the others are normal; an index
    // before the bar is normal too.
    EXPECT_EQ(s.accent(0), BeatAccent::accent);
    EXPECT_EQ(s.accent(3), BeatAccent::normal);
    EXPECT_EQ(s.accent(-1), BeatAccent::normal);

    // Cycling runs accent, normal, mute and back to accent. It also writes out one entry per beat,
    // so the empty list becomes four entries with only the third changed.
    const auto cycled = s.cyclingAccent(2);
    EXPECT_EQ(cycled.accents, (std::vector{BeatAccent::accent, BeatAccent::normal, BeatAccent::mute,
                                           BeatAccent::normal}));
    EXPECT_EQ(cycled.cyclingAccent(2).cyclingAccent(2).accents[2], BeatAccent::normal);
    EXPECT_EQ(cycled.cyclingAccent(0).accents[0], BeatAccent::normal);
    // A beat outside the bar changes nothing, not even filling in the list.
    EXPECT_EQ(s.cyclingAccent(4), s);
    EXPECT_EQ(s.cyclingAccent(-1), s);

    // A list longer than the bar keeps its extra entries until a beat is cycled.
    MetronomeSettings longer;
    longer.timeSignature = {3, 4};
    longer.accents = {BeatAccent::mute, BeatAccent::mute, BeatAccent::mute, BeatAccent::accent};
    EXPECT_EQ(longer.clamped().accents.size(), 4u);
    EXPECT_EQ(longer.cyclingAccent(1).accents,
              (std::vector{BeatAccent::mute, BeatAccent::accent, BeatAccent::mute}));
}

TEST(MetronomeSettings, TakesTheSongsMusicalSettingsAndWritesThemBack) {
    SongMeta song;
    // Falls back to 4/4 when taken, instead of keeping the meter the settings had.
    song.timeSignature = {7, 9};  // invalid
    song.subdivision = Subdivision::eighths;
    song.accents = {BeatAccent::mute};
    MetronomeSettings s;
    s.bpm = MeterBPM(88);
    auto taken = s.withSong(song);
    EXPECT_EQ(taken.bpm, MeterBPM(88));  // the song has no tempo
    EXPECT_EQ(taken.timeSignature, TimeSignature::fourFour);
    EXPECT_EQ(taken.subdivision, Subdivision::eighths);
    EXPECT_EQ(taken.accents, song.accents);
    // A tempo the song does have replaces the 88, limited to 400.
    song.bpm = MeterBPM(500);
    EXPECT_EQ(s.withSong(song).bpm, MeterBPM(400));

    SongMeta target;
    target.title = "Kept";
    // Only the musical settings are written, so the title must survive.
    taken.writeToSong(target);
    EXPECT_EQ(target.bpm, MeterBPM(88));
    EXPECT_EQ(target.subdivision, Subdivision::eighths);
    EXPECT_EQ(target.title, "Kept");
}

TEST(MetronomeSettings, DisplayNames) {
    EXPECT_EQ(displayName(ClickSound::click), "Click");
    EXPECT_EQ(displayName(ClickSound::wood), "Wood");
    EXPECT_EQ(displayName(ClickSound::beep), "Beep");
}

TEST(MetronomePulse, FallsOverAShortPulseWeightedByAccent) {
    MetronomeSettings s;
    // The level is a weight times (1 - t / length)²: half way through a 0.18 s pulse that is 0.5²
    // = 0.25. It is 0 before the beat and from the end of the pulse on.
    EXPECT_DOUBLE_EQ(MetronomePulse::level(0, s, Seconds(0)), 1);
    EXPECT_DOUBLE_EQ(MetronomePulse::level(1, s, Seconds(0)), 0.45);
    EXPECT_DOUBLE_EQ(MetronomePulse::level(0, s, Seconds(0.09)), 0.25);
    EXPECT_EQ(MetronomePulse::level(0, s, Seconds(0.18)), 0);  // 120 bpm: 0.18 s
    EXPECT_EQ(MetronomePulse::level(0, s, Seconds(-0.01)), 0);
    // The pulse lasts 0.18 s or 0.6 of a beat, whichever is shorter, so that at fast tempos it
    // ends before the next beat.
    s.bpm = MeterBPM(400);  // 0.6 of a 0.15 s beat
    EXPECT_GT(MetronomePulse::level(0, s, Seconds(0.0899)), 0);
    EXPECT_EQ(MetronomePulse::level(0, s, Seconds(0.09)), 0);
    // The first beat gets full weight even when marked normal. Elsewhere an accent weighs 0.75, a
    // normal beat 0.45 and a muted one 0.
    s.accents = {BeatAccent::normal, BeatAccent::accent, BeatAccent::mute};
    EXPECT_DOUBLE_EQ(MetronomePulse::level(0, s, Seconds(0)), 1);
    EXPECT_DOUBLE_EQ(MetronomePulse::level(1, s, Seconds(0)), 0.75);
    EXPECT_EQ(MetronomePulse::level(2, s, Seconds(0)), 0);
}

TEST(RecordingClickPlan, DecidesCountInAndClick) {
    struct Case {
        bool running;
        std::int64_t countIn;
        bool whileRecording;
        RecordingClickPlan expected;
    };
    // A metronome already running needs no count-in and keeps clicking. Otherwise the bars are
    // limited to 0 to 2, so 5 gives 2 and -3 gives 0; one bar of count-in turns on the first flag
    // but not the second, which needs the click while recording.
    const Case cases[] = {
        {true, 2, false, {0, true, true}},   {false, 0, false, {0, false, false}},
        {false, 1, false, {1, true, false}}, {false, 5, true, {2, true, true}},
        {false, -3, true, {0, true, true}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RecordingClickPlan::make(c.running, c.countIn, c.whileRecording), c.expected)
            << c.running << " " << c.countIn << " " << c.whileRecording;
}
