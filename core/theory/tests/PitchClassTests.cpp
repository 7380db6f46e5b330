#include <gtest/gtest.h>

#include "core/theory/ChordShape.h"
#include "core/theory/ChordSheet.h"
#include "core/theory/ChordSymbol.h"
#include "core/theory/KeyFinder.h"
#include "core/theory/MusicalKey.h"
#include "core/theory/PitchClass.h"
#include "core/theory/RecentTunings.h"
#include "core/theory/Tuning.h"

using namespace cadrillo;

TEST(PitchClass, MadeFromAnyWholeNumber) {
    EXPECT_EQ(PitchClass(-1).value(), 11);
    EXPECT_EQ(PitchClass(24).value(), 0);
    EXPECT_EQ(PitchClass(-13).value(), 11);
}
