/*
 * Two questions are checked: which recordings of a song should supply its words, chords and bass,
 * and how chord spans taken from one recording are moved onto the time of another. The choice
 * works from the links between a take and its separated stems. Moving is done either by a constant
 * offset or beat by beat through two beat maps, and both cut off what would fall before 0. One
 * test also sends shifted spans through a small library, since a span has to be readable again
 * after it was saved.
 */
#include <gtest/gtest.h>

#include "core/follow/FollowSources.h"
#include "core/library/SongTakes.h"
#include "core/library/tests/SmallLibrary.h"
#include "core/model/UserError.h"
#include "core/testing/TestNames.h"

namespace cadrillo {
namespace {

// The id comes from the file name and the date is constant, so takes in a test differ by file name
// alone and can be compared by it.
Take takeNamed(const char* file) {
    return Take(Take::defaultID(file), file, file, distantPast);
}

// A stem belongs to its recording through that recording's id. This is how the guitar of another
// take can be told from one of this take.
Take stemOf(const Take& source, StemPart part, const char* file) {
    Take t = takeNamed(file);
    t.stemOf = source.id;
    t.stemPart = part;
    return t;
}

TEST(FollowSources, PicksTheClearestStems) {
    const Take main = takeNamed("main.m4a");
    const Take other = takeNamed("other.m4a");
    const Take vocals = stemOf(main, StemPart::vocals, "v.wav");
    const Take bass = stemOf(main, StemPart::bass, "b.wav");
    const Take guitar = stemOf(main, StemPart::guitar, "g.wav");
    const Take piano1 = stemOf(main, StemPart::piano, "p1.wav");
    const Take piano2 = stemOf(main, StemPart::piano, "p2.wav");
    const Take foreignGuitar = stemOf(other, StemPart::guitar, "og.wav");
    const Take otherStem = stemOf(main, StemPart::other, "o.wav");

    // The slash bass defaults to none, so a case names it just where the bass has that role.
    struct Case {
        const char* name;
        Take followed;
        std::vector<Take> takes;
        Take words, chords;
        std::optional<Take> bassTake;
        std::optional<Take> slashBass = std::nullopt;
    };
    // The bass stem has one of two roles. When a guitar or piano stem supplies the chords it is
    // listed as the bass, and when the chords come from the full take it serves the slash instead.
    // A guitar stem of another recording is ignored, and the stem marked as other is not picked
    // for chords. With two piano stems the order of the list decides, so the second one made wins
    // because it is listed first.
    const Case cases[] = {
        {"vocals, bass and guitar",
         main,
         {foreignGuitar, main, bass, vocals, guitar},
         vocals,
         guitar,
         bass},
        {"vocals and bass only: chords from the take, the bass for its slash",
         main,
         {main, vocals, bass},
         vocals,
         main,
         std::nullopt,
         bass},
        {"two piano stems: the first in take order",
         main,
         {piano2, piano1, bass},
         main,
         piano2,
         bass},
        {"no stems", main, {main, other, foreignGuitar}, main, main, std::nullopt},
        {"a split's other stem: chords from the take, the bass for its slash",
         main,
         {main, vocals, bass, otherStem},
         vocals,
         main,
         std::nullopt,
         bass},
        {"a guitar stem before the other stem",
         main,
         {otherStem, guitar, bass},
         main,
         guitar,
         bass},
        {"a stem followed: itself for both, its siblings unused",
         vocals,
         {main, vocals, guitar, bass},
         vocals,
         vocals,
         std::nullopt},
    };
    for (const auto& c : cases) {
        const auto sources = FollowSources::takes(c.followed, c.takes);
        EXPECT_EQ(sources.words.file, c.words.file) << c.name;
        EXPECT_EQ(sources.chords.file, c.chords.file) << c.name;
        // A missing take is compared as an empty name, so an unexpected bass fails as clearly as a
        // missing one.
        EXPECT_EQ(sources.bass ? sources.bass->file : "", c.bassTake ? c.bassTake->file : "")
            << c.name;
        EXPECT_EQ(sources.slashBass ? sources.slashBass->file : "",
                  c.slashBass ? c.slashBass->file : "")
            << c.name;
        // The shorter call has to give the same choice as the full one, or two callers could work
        // from different recordings.
        const auto [words, chords] = FollowSources::wordAndChordTakes(c.followed, c.takes);
        EXPECT_EQ(words, sources.words) << c.name;
        EXPECT_EQ(chords, sources.chords) << c.name;
    }
    EXPECT_FALSE(FollowSources::stem(StemPart::drums, {main, vocals}));
    EXPECT_EQ(FollowSources::stem(StemPart::vocals, {main, vocals})->file, "v.wav");
}

TEST(FollowSources, ChordsTakeIsAnotherRecording) {
    const Take main = takeNamed("main.m4a");
    const Take second = takeNamed("second.m4a");
    const Take guitar = stemOf(main, StemPart::guitar, "g.wav");
    const std::vector<Take> takes{main, second, guitar};
    // The arguments are the followed take, the list to search and the id that was chosen for the
    // chords.
    EXPECT_EQ(FollowSources::chordsTake(main.id, takes, second.id)->file, "second.m4a");
    EXPECT_FALSE(FollowSources::chordsTake(main.id, takes, std::nullopt));
    // The take itself is no second recording, so choosing it counts as no choice. The same holds
    // below for an id that is not in the list and for a stem of the followed take.
    EXPECT_FALSE(FollowSources::chordsTake(main.id, takes, main.id));
    EXPECT_FALSE(FollowSources::chordsTake(main.id, takes, UUID::random()));
    EXPECT_FALSE(FollowSources::chordsTake(main.id, takes, guitar.id));
}

ChordSpan span(double start, double end, const char* chord) {
    return {Seconds(start), Seconds(end), chord, std::nullopt, false};
}

TEST(FollowSources, ShiftedSpansStayInsideTheTake) {
    // The second span carries a shape and the fixed mark, to show that both survive the move. The
    // third ends a tiny step past 2, to show what happens to such remainders.
    const std::vector<ChordSpan> spans{span(0.05, 0.2, "C"),
                                       {Seconds(0.1), Seconds(1.0), "G", "320003", true},
                                       span(1.0, 2.0000004, "D")};
    const auto shifted = FollowSources::shifted(spans, Seconds(-0.25));
    // The first span ends before the take starts and goes; the next one starts at 0.
    ASSERT_EQ(shifted.size(), 2u);
    // 0.1 to 1.0 moved by -0.25 would be -0.15 to 0.75, and the start is cut to 0. The end is not
    // moved along, so the span gets shorter.
    EXPECT_EQ(shifted[0], (ChordSpan{Seconds(0), Seconds(0.75), "G", "320003", true}));
    // 2.0000004 minus 0.25 has to equal 1.75, so the small remainder must not come through.
    EXPECT_EQ(shifted[1], span(0.75, 1.75, "D"));
    EXPECT_EQ(FollowSources::shifted(spans, Seconds(1.5))[0], span(1.55, 1.7, "C"));
    EXPECT_TRUE(FollowSources::shifted({}, Seconds(1)).empty());
    // A span that ends exactly at 0 goes too.
    EXPECT_TRUE(FollowSources::shifted({span(0.5, 1, "C")}, Seconds(-1)).empty());
}

TEST(FollowSources, AShiftedSpanSurvivesSavingAndReadingTheTake) {
    testsupport::SmallLibrary lib;
    writeFile(lib.song / "takes" / "main.m4a", "audio");
    Take main = takeNamed("main.m4a");
    SongTakes takes(lib.library);
    // The take has to be recorded before it can be updated, because the update below finds it by
    // its id.
    takes.recordTake(main, lib.song);

    // The offset would put the first start at -0.15. The cut to 0 matters here because a span with
    // a negative start is refused when it is decoded.
    const auto shifted =
        FollowSources::shifted({span(0.1, 1.0, "G"), span(1.0, 2.5, "D")}, Seconds(-0.25));
    takes.updateTake(main.id, lib.song, [&](Take& t) { t.chordTimeline = shifted; });
    const auto read = takes.takes(lib.song);
    ASSERT_EQ(read.size(), 1u);
    ASSERT_TRUE(read[0].chordTimeline);
    EXPECT_EQ(*read[0].chordTimeline,
              (std::vector<ChordSpan>{span(0, 0.75, "G"), span(0.75, 2.25, "D")}));
    // Unclamped, the first span would not read back.
    EXPECT_THROW(ChordSpan::fromJSON(span(-0.15, 0.75, "G").toJSON()), DecodingError);
}

// Bar one is an index into the times, counted from 0. The result is dereferenced without a check,
// so pass beat times that the map accepts.
BeatMap beats(std::vector<Seconds> times, std::int64_t barOne) {
    return *BeatMap::make(std::move(times), barOne);
}

TEST(FollowSources, MappedThroughTheBeatGrids) {
    // Source beats every 0.5 s with bar one at beat 2; target every 0.4 s from 0.5, bar one
    // at its first beat.
    const auto source = beats(
        {Seconds(0), Seconds(0.5), Seconds(1.0), Seconds(1.5), Seconds(2.0), Seconds(2.5)}, 2);
    const auto target = beats({Seconds(0.5), Seconds(0.9), Seconds(1.3), Seconds(1.7)}, 0);
    const auto mapped =
        FollowSources::mapped({span(1.0, 1.25, "C"), span(1.25, 3.0, "G")}, source, target);
    // Bar one is at 1.0 in the source and 0.5 in the target. 1.25 is half a beat later, which is
    // 0.2 s in the target, so C ends at 0.7. The end of G at 3.0 is four beats after bar one and
    // past both lists, giving 0.5 + 4 * 0.4 = 2.1.
    ASSERT_EQ(mapped.size(), 2u);
    EXPECT_EQ(mapped[0], span(0.5, 0.7, "C"));  // bar one onto the first beat
    EXPECT_EQ(mapped[1], span(0.7, 2.1, "G"));  // extrapolated past the last beat
    // Before the target's first beat: mapped onto negative time, clamped or dropped.
    const auto early =
        FollowSources::mapped({span(0.0, 0.25, "A"), span(0.25, 1.0, "B")}, source, target);
    // A lies 2 to 1.5 beats before bar one, which maps to -0.3 to -0.1, so it is dropped. B starts
    // at -0.1, is cut to 0 and ends on bar one at 0.5.
    ASSERT_EQ(early.size(), 1u);
    EXPECT_EQ(early[0], span(0.0, 0.5, "B"));
    // Without both grids nothing moves.
    const std::vector<ChordSpan> spans{span(1, 2, "C")};
    // Either map missing leaves the spans as they are, with no fallback to a constant offset.
    EXPECT_EQ(FollowSources::mapped(spans, std::nullopt, target), spans);
    EXPECT_EQ(FollowSources::mapped(spans, source, std::nullopt), spans);
}

}  // namespace
}  // namespace cadrillo
