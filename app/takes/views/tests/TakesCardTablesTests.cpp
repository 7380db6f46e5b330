// The Takes card's pure rules: the level meter's scale, minutes and seconds, the waveform's
// columns and bar marks, the stored unfolded takes and the split row's percentage.

#include <gtest/gtest.h>

#include <QRectF>

#include "app/audio/views/OutputPicker.h"
#include "app/song/views/TakesSection.h"
#include "app/takes/views/LevelMeter.h"
#include "app/takes/views/TakeTime.h"
#include "app/takes/views/WaveformView.h"

namespace cadrillo {
namespace {

TEST(LevelMeterScale, FillsSixtyDecibelsAndTurnsRedAboveMinusSix) {
    struct Case {
        float level;
        float fraction;
        bool red;
    };
    for (const Case& c :
         {Case{0.5f, 0.8997f, false}, Case{0.502f, 0.9002f, true}, Case{1.0f, 1.0f, true},
          Case{4.0f, 1.0f, true}, Case{0.001f, 0.0f, false}, Case{0.0005f, 0.0f, false},
          Case{0.0f, 0.0f, false}, Case{-1.0f, 0.0f, false}}) {
        const float fraction = LevelMeter::fraction(c.level);
        EXPECT_NEAR(fraction, c.fraction, 1e-4) << c.level;
        EXPECT_EQ(LevelMeter::isWarning(fraction), c.red) << c.level;
    }
}

TEST(MinutesAndSeconds, DropTheFractionAndNeverWrapIntoHours) {
    const std::vector<std::pair<double, const char*>> cases{
        {0, "0:00"}, {59.9, "0:59"}, {61, "1:01"}, {3725, "62:05"}, {3603, "60:03"}};
    for (const auto& [seconds, text] : cases) {
        EXPECT_EQ(formatTime(seconds), text) << seconds;
        EXPECT_EQ(minutesAndSeconds(seconds), text) << seconds;
    }
}

TEST(WaveformColumns, OneColumnPerDevicePixelAtMostAndSilenceOnePixelHigh) {
    // Fewer peaks than pixels: one column per peak.
    auto columns = WaveformView::columns({0.5f, 1.0f}, 100, 30, 2);
    ASSERT_EQ(columns.size(), 2u);
    EXPECT_EQ(columns[0], QRectF(0, 7.5, 50, 15));
    EXPECT_EQ(columns[1], QRectF(50, 0, 50, 30));
    // More peaks than pixels: each column takes the largest of its share.
    columns = WaveformView::columns({0.1f, 0.9f, 0.2f, 0.3f, 0.4f, 0.0f}, 1.5, 30, 2);
    ASSERT_EQ(columns.size(), 3u);
    EXPECT_FLOAT_EQ(static_cast<float>(columns[0].height()), 27.0f);
    EXPECT_FLOAT_EQ(static_cast<float>(columns[1].height()), 9.0f);
    EXPECT_FLOAT_EQ(static_cast<float>(columns[2].height()), 12.0f);
    // W·s below 1: one column with the loudest peak of all.
    columns = WaveformView::columns({0.1f, 0.7f, 0.2f}, 0.4, 30, 2);
    ASSERT_EQ(columns.size(), 1u);
    EXPECT_FLOAT_EQ(static_cast<float>(columns[0].height()), 21.0f);
    // Silence: a band one device pixel high through the middle.
    columns = WaveformView::columns(std::vector<float>(50, 0.0f), 100, 30, 2);
    ASSERT_EQ(columns.size(), 50u);
    for (const QRectF& column : columns)
        EXPECT_EQ(column, QRectF(column.x(), 14.75, 2, 0.5));
    EXPECT_TRUE(WaveformView::columns({}, 100, 30, 2).empty());
}

BeatMap beatsEvery(double seconds, int count, std::int64_t barOne) {
    BeatMap map;
    for (int i = 0; i < count; ++i)
        map.times.push_back(Seconds{0.5 + i * seconds});
    map.barOne = barOne;
    return map;
}

TEST(WaveformBarMarks, SkipTheCountInAndBarsUnderFourPoints) {
    using Mark = WaveformView::BarMark;
    // Bars of 4 beats at 0.5 s on a 10 s take 100 pt wide: a bar every 20 pt from bar 1.
    EXPECT_EQ(WaveformView::barMarks(beatsEvery(0.5, 12, 4), 4, 10, 100),
              (std::vector<Mark>{{25, true}, {45, false}}));
    // At 3 pt a bar only every other bar is drawn, measured from the last one drawn.
    const auto tight = WaveformView::barMarks(beatsEvery(0.1, 17, 0), 4, 100, 750);
    ASSERT_EQ(tight.size(), 3u);
    EXPECT_TRUE(tight[0].barOne);
    EXPECT_NEAR(tight[1].x - tight[0].x, 6, 1e-9);
    EXPECT_NEAR(tight[2].x - tight[1].x, 6, 1e-9);
    // A bar one beyond the beats leaves nothing; no duration draws nothing.
    EXPECT_TRUE(WaveformView::barMarks(beatsEvery(0.5, 4, 9), 4, 10, 100).empty());
    EXPECT_TRUE(WaveformView::barMarks(beatsEvery(0.5, 12, 0), 4, 0, 100).empty());
}

TEST(WaveformSeek, ClampsTheClickToTheStrip) {
    const std::vector<std::tuple<double, double, double>> cases{
        {50, 200, 0.25}, {-10, 200, 0}, {250, 200, 1}, {0.5, 0.5, 0.5}, {3, 1, 1}};
    for (const auto& [x, width, fraction] : cases)
        EXPECT_DOUBLE_EQ(WaveformView::seekFraction(x, width), fraction) << x << " " << width;
}

TEST(OpenSplitTakes, ToggleKeepsASortedListWithoutEmptyPieces) {
    EXPECT_TRUE(TakesSection::openSplits(",,,").empty());
    EXPECT_EQ(TakesSection::openSplits(",B,,A,"), (std::set<QString>{"A", "B"}));
    EXPECT_EQ(TakesSection::toggled("", "B"), "B");
    EXPECT_EQ(TakesSection::toggled("B", "A"), "A,B");
    EXPECT_EQ(TakesSection::toggled(",A,,B,", "A"), "B");
    EXPECT_EQ(TakesSection::toggled("B", "B"), "");
}

TEST(SplitRowText, DropsTheFractionOfThePercentage) {
    const std::vector<std::pair<double, const char*>> cases{
        {0.429, "42%"}, {0.999, "99%"}, {0, "0%"}, {1, "100%"}};
    for (const auto& [progress, ending] : cases)
        EXPECT_EQ(TakesSection::splitText("Take 3", progress),
                  QString::fromUtf8("Splitting “Take 3” into parts… ") + ending);
}

TEST(OutputDescription, NamesTheChoiceOrSaysItIsMissing) {
    const std::vector<AudioOutputDevice> devices{{0, "a", "Speakers"}, {1, "b", "Speakers"}};
    EXPECT_EQ(OutputPicker::description(std::nullopt, devices),
              QString::fromUtf8("the computer's default output (Settings › Sound)"));
    EXPECT_EQ(OutputPicker::description("b", devices), "Speakers");
    EXPECT_EQ(OutputPicker::description("c", devices),
              "an output that isn't plugged in (using the default)");
    EXPECT_EQ(OutputPicker::description("a", {}),
              "an output that isn't plugged in (using the default)");
}

}  // namespace
}  // namespace cadrillo
