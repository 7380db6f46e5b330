/*
 * Checks the settings stored with a part: quantize grids, quantize settings, and expression with
 * its dynamics. Values out of range are clamped, while values of the wrong type fall back to the
 * default for that field alone. Only a top level that is not an object throws. Each settings value
 * is also written and read again, which must give an equal value, so limits applied on reading
 * stay stable.
 */
#include <gtest/gtest.h>

#include <set>

#include "core/model/PartExpression.h"
#include "core/model/QuantizeSettings.h"
#include "core/model/RecordCoding.h"

using namespace cadrillo;

namespace {

JSONValue json(std::string_view text) {
    return JSONValue::parse(text);
}

}  // namespace

TEST(QuantizeGrid, LabelsStepsAndSwing) {
    auto grids = QuantizeGrid::allCases();
    EXPECT_EQ(grids.size(), 31u);
    // A set drops duplicates, so 31 labels for 31 grids proves that no two grids share a label.
    // That matters because a grid is looked up by its label.
    std::set<std::string> labels;
    for (const auto& g : grids) {
        labels.insert(g.label());
        EXPECT_EQ(QuantizeGrid::named(g.label()), g) << g.label();
    }
    EXPECT_EQ(labels.size(), 31u);
    using K = QuantizeGrid::Kind;
    using S = QuantizeGrid::Swing;
    struct Case {
        QuantizeGrid grid;
        const char* label;
        // Steps are in quarter notes, so "1/96" is 4 / 96 = 1/24 and "1/3" is 4/3. Only the
        // combined grids have a second step, and only the swing grids a percentage.
        double step;
        std::optional<double> alternative;
        std::optional<double> swing;
    };
    const Case cases[] = {
        {{K::whole}, "1/1", 4, {}, {}},
        {{K::third}, "1/3", 4.0 / 3, {}, {}},
        {{K::ninetySixth}, "1/96", 1.0 / 24, {}, {}},
        {{K::eighthSwing, S::f}, "1/8 Swing F", 0.5, {}, 71},
        {{K::sixteenthSwing, S::b}, "1/16 Swing B", 0.25, {}, 54},
        {{K::septuplet}, "7-Tuplet", 1.0 / 7, {}, {}},
        {{K::eighthAndTwelfth}, "1/8 & 1/12", 0.5, 1.0 / 3, {}},
        {{K::sixteenthAndTwentyFourth}, "1/16 & 1/24", 0.25, 1.0 / 6, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.grid.label(), c.label);
        EXPECT_EQ(c.grid.step(), QuarterNotes(c.step)) << c.label;
        EXPECT_EQ(c.grid.alternativeStep(),
                  c.alternative ? std::optional(QuarterNotes(*c.alternative)) : std::nullopt)
            << c.label;
        EXPECT_EQ(c.grid.swingPercent(), c.swing) << c.label;
    }
    // Labels must match exactly, including capitals and trailing spaces.
    for (const char* bad : {"1/8 swing a", "1/8 Swing G", "1/16 ", "", "1/5"})
        EXPECT_FALSE(QuantizeGrid::named(bad)) << bad;
    // The swing letter counts only for kinds that have swing. Two half-note grids with different
    // letters are equal, while two eighth-swing grids are not.
    EXPECT_EQ((QuantizeGrid{K::half, S::c}), (QuantizeGrid{K::half, S::a}));
    EXPECT_NE((QuantizeGrid{K::eighthSwing, S::c}), (QuantizeGrid{K::eighthSwing, S::a}));
}

TEST(QuantizeSettings, LenientKeysAndRoundTrip) {
    EXPECT_EQ(QuantizeSettings::fromJSON(json("{}")), QuantizeSettings{});
    // Strength 150 is limited to 100 and swing -3 to 0, but the negative range is valid and kept.
    auto s = QuantizeSettings::fromJSON(json(
        R"({"grid":"1/16 Swing C","strength":150,"swing":-3,"range":-30,"flam":10,"smart":true,"x":1})"));
    EXPECT_EQ(s.grid, (QuantizeGrid{QuantizeGrid::Kind::sixteenthSwing, QuantizeGrid::Swing::c}));
    EXPECT_EQ(s.strength, 100);
    EXPECT_EQ(s.swing, 0);
    EXPECT_EQ(s.range, -30);
    EXPECT_EQ(s.flam, 10);
    EXPECT_TRUE(s.smart);
    EXPECT_EQ(QuantizeSettings::fromJSON(s.toJSON()), s);

    // Each value here is unusable in its own way: unknown label, text for a number, null,
    // fraction, the lowest 64-bit integer, number for a boolean. Each must end at its default
    // without affecting the others.
    auto bad = QuantizeSettings::fromJSON(json(
        R"({"grid":"1/7","strength":"50","swing":null,"range":1.5,"flam":-9223372036854775808,"smart":1})"));
    EXPECT_EQ(bad, QuantizeSettings{});
    // A missing grid is left out when written, not stored as null.
    EXPECT_EQ(bad.toJSON().find("grid"), nullptr);
    EXPECT_THROW(QuantizeSettings::fromJSON(json("[]")), DecodingError);
}

TEST(PartExpression, LenientKeysAndRoundTrip) {
    using D = PartExpression::Dynamics;
    struct Case {
        const char* text;
        PartExpression expression;
    };
    // Dynamics is stored as text, so the number 66 is ignored while "1000" is limited to 400. For
    // the numeric fields a whole number out of range is clamped, even 1e300, which becomes 99, but
    // the fraction 2.5 falls back to 0.
    const Case cases[] = {
        {"{}", PartExpression::neutral()},
        {R"({"dynamics":"loud"})", PartExpression::neutral()},
        {R"({"dynamics":"1000"})", {0, D::percent(400), 0}},
        {R"({"dynamics":"-5"})", {0, D::percent(0), 0}},
        {R"({"dynamics":"+150"})", {0, D::percent(150), 0}},
        {R"({"dynamics":""})", PartExpression::neutral()},
        {R"({"dynamics":"99999999999999999999999"})", {0, D::percent(400), 0}},
        {R"({"dynamics":"Fixed"})", PartExpression::neutral()},
        {R"({"dynamics":"fixed","velocityOffset":10})", {10, D::fixed(), 0}},
        {R"({"velocityOffset":500,"transpose":-100})", {99, D::percent(100), -48}},
        {R"({"velocityOffset":1e300,"transpose":2.5})", {99, D::percent(100), 0}},
        {R"({"velocityOffset":"5","dynamics":66,"transpose":12})", {0, D::percent(100), 12}},
    };
    for (const auto& c : cases) {
        auto e = PartExpression::fromJSON(json(c.text));
        EXPECT_EQ(e, c.expression) << c.text;
        EXPECT_EQ(PartExpression::fromJSON(e.toJSON()), e) << c.text;
    }
    EXPECT_EQ(PartExpression{}.toJSON(),
              json(R"({"velocityOffset":0,"dynamics":"100","transpose":0})"));
    // `asString` gives a pointer, so index 0 is the whole string and not its first letter.
    EXPECT_EQ((PartExpression{0, D::fixed(), 0}).toJSON().find("dynamics")->asString()[0], "fixed");
    EXPECT_THROW(PartExpression::fromJSON(json("7")), DecodingError);
}

TEST(PartExpression, DynamicsLabelsAndChoices) {
    using D = PartExpression::Dynamics;
    EXPECT_EQ(D::percent(150).label(), "150%");
    EXPECT_EQ(D::fixed().label(), "Fixed");
    std::vector<std::string> labels;
    for (const auto& d : D::choices())
        labels.push_back(d.label());
    // The order is part of the expectation: percentages fall from loudest to softest and "Fixed"
    // comes last.
    EXPECT_EQ(labels, (std::vector<std::string>{"400%", "300%", "200%", "150%", "125%", "100%",
                                                "88%", "75%", "66%", "50%", "25%", "Fixed"}));
}
