/*
 * Checks how stored phrases become the drum hits of a region. A picker built from settings and a
 * meter grid ranks the phrases by their distance from the wanted playing, picks one for each group
 * of bars, and splits its hits into kick and snare on one side and the hand on the other. Those
 * hits are then fitted to the meter and to half or double time, and the hand's voices are
 * exchanged to suit the lead. The last tests run the whole path through grooveHits, including
 * ghost notes, pedal hats and the removal of duplicates. Random choices depend on the seed, so the
 * tests can repeat the draws and predict the result.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "core/drums/GrooveLibrary.h"
#include "core/drums/GroovePath.h"
#include "core/drums/GroovePicker.h"
#include "core/drums/tests/DrummerTestNames.h"

namespace cadrillo {
namespace {

using namespace drummertest;

using Picker = Drummer::GroovePicker;

Picker pickerFor(const DrummerSettings& s, std::int64_t beats = 4, std::int64_t unit = 4) {
    return Picker(s, Drummer::grid(s.style, beats, unit));
}

std::vector<std::int64_t> range(std::int64_t from, std::int64_t to) {
    std::vector<std::int64_t> out;
    for (auto i = from; i < to; ++i)
        out.push_back(i);
    return out;
}

std::vector<std::int64_t> joined(std::vector<std::int64_t> a, const std::vector<std::int64_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// source gives, for each step of the played bar, the groove step it takes. Bars of other lengths
// still end with the groove's fourth beat: 3/4 has 12 steps, 0 to 7 and then 12 to 15, and 5/4
// plays 12 to 15 again after the full bar. 7/8 has 14 steps, ten from the start and the last four,
// and a bar of one sixteenth keeps only step 15.
TEST(GroovePicker, SourceStepsForEachMeter) {
    struct Case {
        S style;
        std::int64_t beats, unit;
        std::vector<std::int64_t> source;
    };
    const Case cases[] = {
        {S::funk, 4, 4, range(0, 16)},
        {S::funk, 3, 4, joined(range(0, 8), range(12, 16))},
        {S::funk, 5, 4, joined(range(0, 16), range(12, 16))},
        {S::lofi, 4, 4, range(0, 12)},
        {S::funk, 7, 8, joined(range(0, 10), range(12, 16))},
        {S::funk, 1, 16, {15}},
    };
    for (const auto& c : cases) {
        DrummerSettings s(c.style, 1);
        EXPECT_EQ(pickerFor(s, c.beats, c.unit).source, c.source) << c.beats << "/" << c.unit;
    }
}

// A score is a distance and the lowest comes first: the complexity difference, plus 0.7 per point
// of intensity, plus 20 per octave of tempo. At tempo 120 the phrase at 100 costs 20 * log2(1.2) =
// 5.26, while 60 and 240 are an octave away and cost 20. A phrase with tempo 0 pays nothing for
// tempo, so it leads here.
TEST(GroovePicker, RankingByComplexityLoudnessAndTempo) {
    auto phrase = [](std::int64_t complexity, std::int64_t intensity, std::int64_t bpm) {
        GroovePhrase p;
        p.complexity = complexity;
        p.intensity = intensity;
        p.bpm = MeterBPM(bpm);
        p.bars = {{}};
        return p;
    };
    const std::vector<GroovePhrase> phrases{phrase(50, 80, 60),  phrase(50, 80, 240),
                                            phrase(50, 80, 100), phrase(50, 80, 0),
                                            phrase(60, 80, 120), phrase(50, 70, 120)};
    std::vector<const GroovePhrase*> all;
    for (const auto& p : phrases)
        all.push_back(&p);
    // Turns pointers back into indexes by subtraction, which works only because rank returns
    // pointers to the elements of phrases and not to copies.
    auto order = [&](const std::vector<const GroovePhrase*>& ranked) {
        std::vector<std::int64_t> out;
        for (const auto* p : ranked)
            out.push_back(p - phrases.data());
        return out;
    };
    // Scores at tempo 120: 20, 20, 5.26, 0, 10, 7.
    EXPECT_EQ(order(Picker::rank(all, MeterTempo(120.0), 50, 80)),
              (std::vector<std::int64_t>{3, 2, 5, 4, 0, 1}));
    // Without a tempo only complexity and loudness count; ties keep library order.
    EXPECT_EQ(order(Picker::rank(all, std::nullopt, 50, 80)),
              (std::vector<std::int64_t>{0, 1, 2, 3, 5, 4}));
    // At most 8.
    std::vector<const GroovePhrase*> twelve;
    for (int i = 0; i < 12; ++i)
        twelve.push_back(&phrases[static_cast<std::size_t>(i % 6)]);
    EXPECT_EQ(Picker::rank(twelve, std::nullopt, 0, 0).size(), 8u);
    // By the hand's percentile instead of complexity.
    const std::vector<std::int64_t> percentiles{0, 20, 40, 60, 80, 100};
    EXPECT_EQ(order(Picker::rankByHand(all, percentiles, 80, std::nullopt, 80)).front(), 4);
}

TEST(GroovePicker, TempoIsClampedAndPhrasesFollowTheLead) {
    // Tempos are limited to the range 30 to 300 before ranking, so 20 ranks like 30 and 400 like
    // 300. The check that slow and fast differ is needed because a ranking that ignored tempo
    // would pass the others.
    DrummerSettings s(S::funk, 3);
    s.tempo = MeterBPM(20);
    const auto slow = pickerFor(s).ranked;
    s.tempo = MeterBPM(30);
    EXPECT_EQ(pickerFor(s).ranked, slow);
    s.tempo = MeterBPM(400);
    const auto fast = pickerFor(s).ranked;
    s.tempo = MeterBPM(300);
    EXPECT_EQ(pickerFor(s).ranked, fast);
    EXPECT_NE(slow, fast);

    // R&B has three phrases led on the cymbals: they are all that is ranked.
    DrummerSettings r(S::rnb, 3);
    r.lead = HandLead::cymbals;
    const auto cymbals = pickerFor(r).ranked;
    ASSERT_EQ(cymbals.size(), 3u);
    for (const auto* p : cymbals)
        EXPECT_EQ(p->lead, HandLead::cymbals);
    // Lo-fi has one: fewer than three, so every lo-fi phrase is ranked.
    r.setStyle(S::lofi);
    r.lead = HandLead::cymbals;
    const auto lofi = pickerFor(r).ranked;
    // Lo-fi has 16 phrases, cut to the ranking limit of eight. Only one is led on the cymbals, so
    // a hi-hat phrase in the list shows that the lead filter was given up.
    EXPECT_EQ(lofi.size(), 8u);
    EXPECT_TRUE(std::any_of(lofi.begin(), lofi.end(),
                            [](const GroovePhrase* p) { return p->lead == HandLead::hiHat; }));
    // A hand ranking only with a busyness.
    EXPECT_FALSE(pickerFor(r).handRanked);
    r.busy[P::cymbals] = 50;
    EXPECT_TRUE(pickerFor(r).handRanked);
    r.busy = {{P::kickSnare, 50}};
    EXPECT_TRUE(pickerFor(r).handRanked);
    r.generator = 2;
    EXPECT_FALSE(pickerFor(r).handRanked);
}

TEST(GroovePicker, PhrasePerGroup) {
    DrummerSettings s(S::rnb, 77);
    s.lead = HandLead::cymbals;
    auto picker = pickerFor(s);
    ASSERT_EQ(picker.ranked.size(), 3u);
    // A chosen index: 5 mod 3.
    for (std::int64_t g = 0; g < 5; ++g)
        EXPECT_EQ(&picker.phrase(g, 5, false, false), picker.ranked[2]);
    // Random: the nearest earlier-or-same group whose change draw is 0.5 or more decides.
    for (std::int64_t g = 0; g < 40; ++g) {
        // A change draw below 0.5 keeps the previous group's phrase, and group 0 decides for
        // itself. If groups 5 and 4 draw below 0.5 and group 3 does not, all three play the phrase
        // of group 3. The phrase comes from a second draw: u = 0.7 gives 0.7 * 3 = 2.1, so index
        // 2.
        auto decider = g;
        while (decider >= 1 && Drummer::unitRandom(s.seed, {8, 31, decider}) < 0.5)
            --decider;
        const double u = Drummer::unitRandom(s.seed, {8, 32, decider});
        const auto index = static_cast<std::size_t>(u * 3);
        EXPECT_EQ(&picker.phrase(g, 0, true, false), picker.ranked[index]) << g;
    }
    // Two ranked phrases: only those two.
    picker.ranked.resize(2);
    std::set<const GroovePhrase*> seen;
    for (std::int64_t g = 0; g < 60; ++g)
        seen.insert(&picker.phrase(g, 0, true, false));
    EXPECT_EQ(seen, (std::set<const GroovePhrase*>{picker.ranked[0], picker.ranked[1]}));
}

TEST(GroovePicker, BarHitsSplitKickSnareAndHand) {
    DrummerSettings s(S::funk, 5);
    s.pieces[P::kickSnare] = PieceChoice::pattern(1);
    const auto picker = pickerFor(s);
    const auto& phrase = *picker.ranked[1];
    for (std::int64_t bar = 0; bar < 8; ++bar) {
        // The groove repeats every four bars, and a phrase with fewer bars wraps within them: bar
        // 6 gives 6 % 4 = 2, which with two bars becomes 0. In 4/4 the source steps run 0 to 15 in
        // order, so hit.step is also the step in the bar.
        const auto& groove = phrase.bars[static_cast<std::size_t>(bar % 4) % phrase.bars.size()];
        std::vector<Picker::BarHit> kickSnare, hand;
        for (const auto& hit : groove)
            (Drummer::isKickSnareVoice(hit.voice) ? kickSnare : hand).push_back({hit.step, hit});
        EXPECT_EQ(picker.barHits(bar, true), kickSnare) << bar;
        // The hand plays the kick and snare's phrase index without a busyness of its own.
        EXPECT_EQ(picker.barHits(bar, false), hand) << bar;
    }
    // With the lead's piece chosen, the hand keeps everything but its time voices.
    s.pieces[P::hiHat] = PieceChoice::pattern(0);
    for (const auto& [step, hit] : pickerFor(s).barHits(0, false)) {
        EXPECT_FALSE(Drummer::isTimeVoice(hit.voice));
        EXPECT_FALSE(Drummer::isKickSnareVoice(hit.voice));
    }
}

TEST(GroovePicker, ShortAndLongBarsEndWithTheFourthBeat) {
    DrummerSettings s(S::funk, 5);
    s.pieces[P::kickSnare] = PieceChoice::pattern(0);
    const auto four = pickerFor(s).barHits(0, true);
    const auto three = pickerFor(s, 3, 4).barHits(0, true);
    for (const auto& [step, hit] : three) {
        EXPECT_LT(step, 12);
        // A BarHit carries two steps: step is the place in the played bar, while hit.step stays
        // the one in the groove. Bar step 9 in 3/4 plays groove step 13, and groove steps 8 to 11
        // are not heard.
        EXPECT_EQ(hit.step, step < 8 ? step : step + 4);
    }
    EXPECT_EQ(three.size(), static_cast<std::size_t>(std::count_if(
                                four.begin(), four.end(), [](const Picker::BarHit& h) {
                                    return h.step < 8 || h.step >= 12;
                                })));
    // In 5/4 the fourth beat plays twice.
    const auto five = pickerFor(s, 5, 4).barHits(0, true);
    const auto lastBeat = std::count_if(four.begin(), four.end(),
                                        [](const Picker::BarHit& h) { return h.step >= 12; });
    EXPECT_EQ(static_cast<std::int64_t>(five.size()),
              static_cast<std::int64_t>(four.size()) + lastBeat);
}

TEST(GroovePicker, HalfAndDoubleTime) {
    DrummerSettings s(S::funk, 5);
    s.pieces[P::kickSnare] = PieceChoice::pattern(0);
    const auto normal = pickerFor(s);
    s.time = DrummerTime::half;
    const auto half = pickerFor(s);
    // Region bar 1 plays bar 0's steps 8 to 15 on its even steps.
    std::vector<Picker::BarHit> expected;
    const auto bar0 = normal.barHits(0, true);
    // At half time one groove bar fills two region bars, so bar 1 starts in the middle of it: d =
    // 6 plays groove step 8 + 3 = 11. The outer loop runs over the region steps because the
    // comparison needs the hits in that order.
    for (std::int64_t d = 0; d < 16; d += 2)
        for (const auto& h : bar0)
            if (h.step == 8 + d / 2) expected.push_back({d, h.hit});
    EXPECT_EQ(half.timedBarHits(1, true), expected);

    s.time = DrummerTime::double_;
    auto steps = [](const std::vector<Picker::BarHit>& hits) {
        std::set<std::int64_t> out;
        for (const auto& h : hits)
            out.insert(h.step);
        return out;
    };
    auto hasOdd = [&](const std::vector<Picker::BarHit>& hits) {
        const auto st = steps(hits);
        return std::any_of(st.begin(), st.end(), [](std::int64_t x) { return x % 2 == 1; });
    };
    // The hand on sixteenths without a tempo plays even steps only; with tempo 100 all.
    bool any = false;
    // A single bar may lack odd hits even with a tempo, so any collects over four bars. The tempo
    // has to be reset at the end of each pass, or the next check without a tempo would run at 100.
    for (std::int64_t bar = 0; bar < 4; ++bar) {
        EXPECT_FALSE(hasOdd(pickerFor(s).timedBarHits(bar, false)));
        s.tempo = MeterBPM(100);
        any = any || hasOdd(pickerFor(s).timedBarHits(bar, false));
        s.tempo.reset();
    }
    EXPECT_TRUE(any);
    // Every region step i plays the hits of groove step 2i mod 16.
    const auto doubled = pickerFor(s).timedBarHits(0, true);
    // The step wraps, so the second half of the bar plays the same groove bar again: steps 3 and
    // 11 both take groove step 6. Hits on odd groove steps drop out.
    for (const auto& [step, hit] : doubled) {
        const auto& from = bar0;
        EXPECT_TRUE(std::any_of(from.begin(), from.end(), [&](const Picker::BarHit& h) {
            return h.step == (2 * step) % 16 && h.hit == hit;
        }));
    }
    // Older generators keep the hand's own time.
    s.generator = 2;
    EXPECT_EQ(pickerFor(s).timedBarHits(2, false), pickerFor(s).barHits(2, false));
}

// The hand's voice follows the lead and its sound setting, but a snare stays as it is. Some rows
// differ in one field to show what decides: heavy cymbals at loudness 85 become a crash, at 79 a
// ride, and at 85 with generator 2 a ride again. Accents already in the groove survive, such as an
// open hat under a half-open setting or a ride bell.
TEST(GroovePicker, HandVoices) {
    struct Case {
        HandLead lead;
        HiHatPosition hat;
        CymbalSound cymbal;
        S style;
        std::int64_t loudness, generator;
        V from, to;
    };
    const Case cases[] = {
        {HandLead::hiHat, HiHatPosition::halfOpen, CymbalSound::auto_, S::funk, 80, 3, V::ride,
         V::closedHat},
        {HandLead::hiHat, HiHatPosition::halfOpen, CymbalSound::auto_, S::funk, 80, 3, V::openHat,
         V::openHat},
        {HandLead::hiHat, HiHatPosition::closed, CymbalSound::auto_, S::funk, 80, 3, V::openHat,
         V::closedHat},
        {HandLead::hiHat, HiHatPosition::wideOpen, CymbalSound::auto_, S::funk, 80, 3, V::ride,
         V::openHat},
        {HandLead::toms, HiHatPosition::auto_, CymbalSound::auto_, S::funk, 80, 3, V::closedHat,
         V::floorTom},
        {HandLead::cymbals, HiHatPosition::auto_, CymbalSound::rideBell, S::funk, 80, 3,
         V::closedHat, V::rideBell},
        {HandLead::cymbals, HiHatPosition::auto_, CymbalSound::auto_, S::heavy, 85, 3, V::closedHat,
         V::crash},
        {HandLead::cymbals, HiHatPosition::auto_, CymbalSound::auto_, S::heavy, 79, 3, V::closedHat,
         V::ride},
        {HandLead::cymbals, HiHatPosition::auto_, CymbalSound::auto_, S::heavy, 79, 3, V::rideBell,
         V::rideBell},
        {HandLead::cymbals, HiHatPosition::auto_, CymbalSound::auto_, S::heavy, 85, 2, V::closedHat,
         V::ride},
        {HandLead::cymbals, HiHatPosition::auto_, CymbalSound::auto_, S::funk, 95, 3, V::rideCrash,
         V::rideCrash},
        {HandLead::hiHat, HiHatPosition::wideOpen, CymbalSound::auto_, S::funk, 80, 3, V::snare,
         V::snare},
    };
    for (const auto& c : cases) {
        DrummerSettings s(c.style, 1);
        s.lead = c.lead;
        s.hiHat = c.hat;
        s.cymbalSound = c.cymbal;
        s.loudness = c.loudness;
        s.generator = c.generator;
        EXPECT_EQ(Drummer::handVoice(c.from, s), c.to)
            << enumName(c.from) << " with lead " << enumName(c.lead);
    }
}

// ---- The groove path ----

std::vector<Slot> grooves(const DrummerSettings& s, std::int64_t bars = 8) {
    const auto g = Drummer::grid(s.style, 4, 4);
    return Drummer::grooveHits(s, g.perBeat, g.perBar, false, bars, 4, 4, g.quartersPerBar);
}

TEST(GroovePath, KickAndSnareFromTheGroovesUnlessOff) {
    DrummerSettings s(S::funk, 8);
    const auto all = grooves(s);
    EXPECT_TRUE(
        std::any_of(all.begin(), all.end(), [](const Slot& x) { return x.piece == P::kickSnare; }));
    for (const auto& slot : all) {
        EXPECT_TRUE(slot.velocity.has_value());
        EXPECT_EQ(slot.offset, QuarterNotes(0));
    }
    s.pieces[P::kickSnare] = PieceChoice::off();
    // A follow is set as well, to show that the grooves give no kick or snare for a piece that is
    // off even then, while the hand plays on.
    s.follow = DrummerFollow(stableUUID("t"), std::nullopt, {0, 8}, {}, 4);
    const auto off = grooves(s);
    EXPECT_TRUE(std::none_of(off.begin(), off.end(),
                             [](const Slot& x) { return Drummer::isKickSnareVoice(x.voice); }));
    EXPECT_TRUE(std::any_of(off.begin(), off.end(),
                            [](const Slot& x) { return Drummer::isTimeVoice(x.voice); }));
    // Both manual rows muted: no kick and no snare from the grooves either.
    s.pieces.clear();
    s.follow.reset();
    s.manual = ManualPattern();
    s.manual->kickMuted = s.manual->snareMuted = true;
    const auto muted = grooves(s);
    EXPECT_TRUE(std::none_of(muted.begin(), muted.end(),
                             [](const Slot& x) { return Drummer::isKickSnareVoice(x.voice); }));
}

TEST(GroovePath, GhostNotesByAmount) {
    DrummerSettings s(S::funk, 8);
    s.pieces[P::kickSnare] = PieceChoice::pattern(0);
    // Each call changes s and sets the amount for itself. An optional without a value also
    // compares as at most 49, so the filter relies on groove slots carrying a velocity, as the
    // test above checks.
    auto ghosts = [&](std::int64_t amount) {
        s.ghostNotes = amount;
        std::vector<Slot> out;
        for (const auto& slot : grooves(s))
            if (slot.voice == V::snare && slot.velocity <= 49) out.push_back(slot);
        return out;
    };
    const auto kept = ghosts(50);
    ASSERT_FALSE(kept.empty());
    for (const auto& g : kept)
        EXPECT_EQ(g.role.kind(), Kind::ghost);
    EXPECT_TRUE(ghosts(0).empty());
    // Amount 50 is the baseline, and at 100 the velocities grow by half: 30 becomes 45, but 40
    // stops at 49 instead of 60. The cap keeps the notes within the range this filter counts as
    // ghosts.
    const auto louder = ghosts(100);
    ASSERT_EQ(louder.size(), kept.size());
    for (std::size_t i = 0; i < kept.size(); ++i)
        EXPECT_DOUBLE_EQ(*louder[i].velocity, std::min(49.0, *kept[i].velocity * 1.5));
    // Below 50 the ghosts are thinned out: at 25 a note stays when its draw is under 25 / 50 =
    // 0.5. The draw depends on seed, bar and step, so it can be repeated here.
    const auto some = ghosts(25);
    std::size_t expected = 0;
    for (const auto& g : kept)
        expected += Drummer::unitRandom(s.seed, {2, g.bar, g.step}) < 0.5 ? 1 : 0;
    EXPECT_EQ(some.size(), expected);
    EXPECT_LT(expected, kept.size());
}

TEST(GroovePath, CrashesInTheHandKeepTimeAndRecordedTiming) {
    DrummerSettings s(S::funk, 8);
    for (std::uint32_t seed = 1; seed < 12; ++seed) {
        s.seed = seed;
        for (const auto& slot : grooves(s)) {
            EXPECT_FALSE(Drummer::isCrashVoice(slot.voice));
            // Stored offsets reach at most half a step, and a funk step is a quarter of a beat, so
            // the limit is 0.5 * 0.25 = 0.125.
            EXPECT_LE(std::abs(slot.recorded.value()), 0.125);
        }
    }
    s.lead = HandLead::cymbals;
    s.cymbalSound = CymbalSound::ride;
    for (const auto& slot : grooves(s))
        if (Drummer::isTimeVoice(slot.voice)) {
            EXPECT_EQ(slot.voice, V::ride);
            EXPECT_EQ(slot.piece, P::cymbals);
        }
}

// pedalHats adds a pedal on the second and fourth beat of bars that have none. With three steps to
// a beat these are steps 3 and 9, and a bar of nine steps has no step 9, so only step 3 remains.
// Nothing is added when the hi-hat leads or its piece is off.
TEST(GroovePath, PedalHatsOnTwoAndFour) {
    DrummerSettings s(S::brushes, 1);
    s.setStyle(S::brushes);
    auto pedals = [](const std::vector<Slot>& slots) {
        std::set<std::pair<std::int64_t, std::int64_t>> out;
        for (const auto& x : slots)
            if (x.voice == V::pedalHat) out.insert({x.bar, x.step});
        return out;
    };
    EXPECT_EQ(pedals(Drummer::pedalHats({}, s, 3, 9, 2)),
              (std::set<std::pair<std::int64_t, std::int64_t>>{{0, 3}, {1, 3}}));
    EXPECT_EQ(pedals(Drummer::pedalHats({}, s, 3, 12, 1)),
              (std::set<std::pair<std::int64_t, std::int64_t>>{{0, 3}, {0, 9}}));
    const auto one = Drummer::pedalHats({}, s, 3, 12, 1);
    EXPECT_EQ(one.front().velocity, 72);
    EXPECT_EQ(one.front().piece, P::hiHat);
    // A bar with a pedal hit keeps it alone.
    const std::vector<Slot> own{Slot::make(V::pedalHat, 0, 5, Slot::Role::main())};
    EXPECT_EQ(Drummer::pedalHats(own, s, 3, 12, 1), own);
    s.lead = HandLead::hiHat;
    EXPECT_TRUE(Drummer::pedalHats({}, s, 3, 12, 1).empty());
    s.lead = HandLead::cymbals;
    s.pieces[P::hiHat] = PieceChoice::off();
    EXPECT_TRUE(Drummer::pedalHats({}, s, 3, 12, 1).empty());
}

// Duplicates are judged by place and offset, not by role, and the first one wins: c differs from a
// only in its role and is dropped. An offset of 0.05 makes b a separate slot, and so does the
// negative zero of d, so the comparison is stricter than numeric equality.
TEST(GroovePath, UniqueSlots) {
    Slot a = Slot::make(V::snare, 1, 4, Slot::Role::main());
    Slot b = a;
    b.offset = QuarterNotes(0.05);
    Slot c = a;
    c.role = Slot::Role::ghost();
    Slot d = a;
    d.offset = QuarterNotes(-0.0);
    EXPECT_EQ(Drummer::uniqueSlots({a, b, c, d}), (std::vector<Slot>{a, b, d}));
}

}  // namespace
}  // namespace cadrillo
