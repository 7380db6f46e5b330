/*
 * Checks how a drum note becomes a level, a damping and a pan, and how a kit of per-piece settings
 * is cleaned, read and written. A note first maps to a piece; the kit's entry for that piece, or
 * the defaults when it has none, is then combined with a pan offset belonging to the note.
 * Normalising clamps settings and drops entries that change nothing. Reading JSON yields a
 * normalised kit, while writing leaves values as they are, so a round trip is checked on a
 * normalised kit.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/drums/KitMix.h"
#include "core/model/RecordCoding.h"
#include "core/model/UserError.h"

namespace cadrillo {
namespace {

using K = KitPiece;

TEST(KitPiece, NamesPansAndNotes) {
    EXPECT_EQ(displayName(K::hiHat), "Hi-Hat");
    EXPECT_EQ(enumName(K::percussion), "percussion");
    EXPECT_EQ(defaultPan(K::hiHat), -35);
    EXPECT_EQ(defaultPan(K::ride), 40);
    EXPECT_EQ(defaultPan(K::percussion), 15);
    EXPECT_EQ(defaultPan(K::kick), 0);
    struct Case {
        int note;
        K piece;
        // The note's own offset within its piece, not the piece's default pan: note 70 expects 0
        // here although percussion defaults to 15.
        std::int64_t pan;
    };
    // Numbers far outside the drum notes, such as 0 and 255, fall back to percussion, and so does
    // 58 although it lies between a crash and a ride note.
    const Case cases[] = {{34, K::percussion, 0}, {35, K::kick, 0},      {37, K::snare, 0},
                          {40, K::snare, 0},      {41, K::toms, 35},     {43, K::toms, 22},
                          {44, K::hiHat, 0},      {47, K::toms, -12},    {48, K::toms, -25},
                          {49, K::crash, -45},    {50, K::toms, -35},    {52, K::crash, 30},
                          {53, K::ride, 0},       {55, K::crash, -25},   {57, K::crash, 45},
                          {58, K::percussion, 0}, {59, K::ride, 0},      {60, K::percussion, 0},
                          {70, K::percussion, 0}, {0, K::percussion, 0}, {255, K::percussion, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(kitPieceForNote(c.note), c.piece) << c.note;
        EXPECT_EQ(KitMix::notePan(c.note), c.pan) << c.note;
    }
}

TEST(KitMix, NoteMix) {
    struct Case {
        const char* what;
        KitMix kit;
        int note;
        // Level is a linear factor; damping and pan are the kit's numbers divided by 100.
        double level, dampen, pan;
    };
    const KitMix empty;
    KitMix quietHats;
    quietHats.pieces[K::hiHat] = {-6, 0, std::nullopt};
    KitMix crashRight;
    crashRight.pieces[K::crash] = {0, 0, 80};
    KitMix dampedToms;
    dampedToms.pieces[K::toms] = {3, 40, -90};
    // The note's offset is added to the piece's pan before clamping: with the crash at 80, note 57
    // gives 80 + 45 = 125, held to 100, while note 55 gives 80 - 25 = 55.
    const Case cases[] = {
        {"closed hat", empty, 42, 1, 0, -0.35},
        {"crash", empty, 49, 1, 0, -0.45},
        {"ride", empty, 51, 1, 0, 0.40},
        {"high tom", empty, 50, 1, 0, -0.35},
        {"shaker", empty, 70, 1, 0, 0.15},
        {"kick", empty, 36, 1, 0, 0},
        {"open hat 6 dB down", quietHats, 46, std::pow(10.0, -0.3), 0, -0.35},
        {"crash 2 pan forced to 100", crashRight, 57, 1, 0, 1.0},
        {"splash", crashRight, 55, 1, 0, 0.55},
        {"low floor tom", dampedToms, 41, std::pow(10.0, 0.15), 0.4, -0.55},
        {"high tom forced to -100", dampedToms, 50, std::pow(10.0, 0.15), 0.4, -1.0},
    };
    for (const auto& c : cases) {
        const auto m = c.kit.noteMix(c.note);
        EXPECT_NEAR(m.level, c.level, 1e-12) << c.what;
        EXPECT_DOUBLE_EQ(m.dampen, c.dampen) << c.what;
        EXPECT_NEAR(m.pan, c.pan, 1e-12) << c.what;
    }
    // Pins the decibel formula to a plain number: 10^(-6/20) is about 0.501, an amplitude ratio
    // rather than a power ratio.
    EXPECT_NEAR(quietHats.noteMix(46).level, 0.501, 0.001);
    EXPECT_EQ(quietHats.gainDB(K::hiHat), -6);
    EXPECT_EQ(quietHats.gainDB(K::kick), 0);
}

TEST(KitMix, NormalisedClampsAndDropsNeutralEntries) {
    KitMix kit;
    kit.pieces[K::kick] = {-0.0, 0, std::nullopt};
    kit.pieces[K::snare] = {std::numeric_limits<double>::quiet_NaN(), 5, std::nullopt};
    // Infinity reads as 0, not as the upper limit, which leaves this entry neutral and therefore
    // dropped. The NaN gain above also becomes 0, but its damping of 5 keeps the snare.
    kit.pieces[K::toms] = {std::numeric_limits<double>::infinity(), 0, std::nullopt};
    kit.pieces[K::ride] = {-40, 300, -150};
    const auto n = kit.normalised();
    ASSERT_EQ(n.pieces.size(), 2u);
    EXPECT_EQ(n.pieces.at(K::snare), (KitPieceMix{0, 5, std::nullopt}));
    EXPECT_EQ(n.pieces.at(K::ride), (KitPieceMix{-24, 100, -100}));
    EXPECT_TRUE((KitPieceMix{0, 0, std::nullopt}).isNeutral());
    // An explicit pan of 0 is a setting in its own right, distinct from no pan, so it must survive
    // normalising.
    EXPECT_FALSE((KitPieceMix{0, 0, 0}).isNeutral());
}

TEST(KitMix, ReadsLenientlyAndNormalises) {
    // An unknown piece or key is skipped, null reads as a missing value and 5.0 counts as a whole
    // number. The snare's zeros make a neutral entry, which is dropped.
    const auto kit = KitMix::fromJSON(JSONValue::parse(
        R"({"ride": {"gainDB": 30, "dampen": -5}, "cowbell": {"gainDB": 1},
            "snare": {"gainDB": 0, "dampen": 0}, "toms": {"pan": 20, "colour": "red"},
            "kick": {"gainDB": null, "dampen": 5.0}})"));
    KitMix expected;
    expected.pieces[K::ride] = {12, 0, std::nullopt};
    expected.pieces[K::toms] = {0, 0, 20};
    expected.pieces[K::kick] = {0, 5, std::nullopt};
    EXPECT_EQ(kit, expected);
    EXPECT_EQ(KitMix::fromJSON(JSONValue::parse("{}")), KitMix());
}

TEST(KitMix, WrongTypesFailTheWholeKit) {
    // A number as large as 1e30 is refused, whereas a merely out-of-range one, such as the gain of
    // 30 above, is clamped.
    const char* bad[] = {
        R"({"ride": {"gainDB": "loud"}})",
        R"({"ride": {"dampen": 2.5}})",
        R"({"ride": {"pan": "left"}})",
        R"({"ride": 3})",
        R"([])",
        R"({"ride": {"dampen": 1e30}})",
    };
    for (const char* text : bad)
        EXPECT_THROW(KitMix::fromJSON(JSONValue::parse(text)), DecodingError) << text;
}

TEST(KitMix, WritesEveryEntryAsItIs) {
    KitMix kit;
    kit.pieces[K::toms] = {-3.5, 20, std::nullopt};
    kit.pieces[K::hiHat] = {0, 0, -10};
    kit.pieces[K::kick] = {40, 0, std::nullopt};  // out of range: written unchanged
    EXPECT_EQ(kit.toJSON(), JSONValue::parse(R"({"toms": {"dampen": 20, "gainDB": -3.5},
                                                 "hiHat": {"dampen": 0, "gainDB": 0, "pan": -10},
                                                 "kick": {"dampen": 0, "gainDB": 40}})"));
    // Normalising first matters: the kick's 40 would be read back as 12 and differ from the kit
    // that was written.
    EXPECT_EQ(KitMix::fromJSON(kit.normalised().toJSON()), kit.normalised());
}

}  // namespace
}  // namespace cadrillo

namespace cadrillo {
namespace {

// A lane keeps its kit under "kit" and reads it leniently: a kit that fails is no kit.
TEST(KitMix, AsAFieldOfARecord) {
    const auto lane =
        JSONValue::parse(R"({"kit": {"snare": {"gainDB": -2}}, "bad": {"ride": {"dampen": "x"}}})");
    const RecordReader r(lane);
    KitMix expected;
    expected.pieces[KitPiece::snare] = {-2, 0, std::nullopt};
    EXPECT_EQ(r.optional<KitMix>("kit"), expected);
    // The type error that makes fromJSON throw becomes an empty optional here, and the good kit
    // beside it still reads.
    EXPECT_EQ(r.optional<KitMix>("bad"), std::nullopt);
    RecordWriter w;
    w.set("kit", expected);
    EXPECT_EQ(std::move(w).finish(),
              JSONValue::parse(R"({"kit": {"snare": {"dampen": 0, "gainDB": -2}}})"));
}

}  // namespace
}  // namespace cadrillo
