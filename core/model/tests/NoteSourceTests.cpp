/*
 * Checks a fixed table of note sources, one row for each stem kind used here and one for the whole
 * recording. Each row is turned into text and back, then compared with its musical flags, its
 * title built from a take name, and its instrument preset. A new source needs a row of its own,
 * since nothing here walks the sources by itself.
 */
#include <gtest/gtest.h>

#include "core/model/NoteSource.h"

using namespace cadrillo;

TEST(NoteSource, FactsTitleAndSoundOfEverySource) {
    struct Case {
        NoteSource source;
        const char* text;
        bool pitched, monophonic, bends, quantizes;
        const char* title;
        InstrumentPreset preset;
    };
    using P = InstrumentPreset;
    const Case cases[] = {
        {NoteSource::ofStem(StemPart::drums), "drums", false, false, false, true,
         "Notes from Take 1", P::grandPiano},
        {NoteSource::ofStem(StemPart::bass), "bass", true, true, false, true, "Bass from Take 1",
         P::bass},
        {NoteSource::ofStem(StemPart::other), "other", true, false, false, true,
         "Notes from Take 1", P::grandPiano},
        {NoteSource::ofStem(StemPart::vocals), "vocals", true, true, true, false,
         "Vocals from Take 1", P::synthLead},
        {NoteSource::ofStem(StemPart::guitar), "guitar", true, false, false, true,
         "Guitar from Take 1", P::cleanGuitar},
        {NoteSource::ofStem(StemPart::piano), "piano", true, false, false, true,
         "Piano from Take 1", P::grandPiano},
        {NoteSource::whole(), "whole", true, false, false, true, "Notes from Take 1",
         P::grandPiano},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.source.text(), c.text);
        EXPECT_EQ(NoteSource::fromText(c.text), c.source);
        // A failed comparison of two booleans does not tell which row it came from, so the
        // source's text is added to the message.
        EXPECT_EQ(c.source.isPitched(), c.pitched) << c.text;
        EXPECT_EQ(c.source.isMonophonic(), c.monophonic) << c.text;
        EXPECT_EQ(c.source.wantsBends(), c.bends) << c.text;
        EXPECT_EQ(c.source.quantizes(), c.quantizes) << c.text;
        EXPECT_EQ(c.source.title("Take 1"), c.title);
        EXPECT_EQ(c.source.preset(), c.preset) << c.text;
    }
    // Matching is exact and case-sensitive, and an unknown name gives no source instead of falling
    // back to the whole recording.
    for (const char* other : {"", "Whole", "Bass", "voice"})
        EXPECT_EQ(NoteSource::fromText(other), std::nullopt) << other;
}
