/*
 * Checks where cards lie on a song's corkboard, from pure geometry up to the stored record and
 * file dates. The layout functions take frames and return new ones: packing in rows, finding a
 * free spot, completing, tidying and sorting, with 20 points between cards. The SongCorkboard
 * operations apply them to a song and create the board when it has none. Dates read from the
 * song's folder are of the kind the last-edited order sorts by.
 */
#include <gtest/gtest.h>

#include <thread>

#include "core/model/CorkboardFiles.h"
#include "core/model/CorkboardLayout.h"
#include "core/model/SongCorkboard.h"
#include "core/testing/TempDir.h"

using namespace cadrillo;
using namespace cadrillo::CorkboardLayout;

namespace {

CardFrame frame(double x, double y, double w, double h) {
    return CardFrame{x, y, w, h};
}

const std::vector<std::string> lct = {"lyrics", "checklist", "takes"};

}  // namespace

TEST(CorkboardLayout, DefaultFramesPackInRows) {
    auto three = defaultFrames(lct);
    // The checklist starts at 380 + 20 = 400 and ends at 700. Takes would run from 720 to 1240,
    // past the row's end, so it begins a new row at 460 + 20 = 480, below the tallest card.
    EXPECT_EQ(three, (CardFrames{{"lyrics", frame(0, 0, 380, 460)},
                                 {"checklist", frame(400, 0, 300, 340)},
                                 {"takes", frame(0, 480, 520, 320)}}));
    // Each row is as high as its tallest card: the third starts at 960 because a card 460 high
    // stands in the second.
    auto all = defaultFrames(
        {"lyrics", "checklist", "takes", "chords", "notes", "chordShapes", "parts", "tabs"});
    struct Case {
        const char* id;
        double x, y;
    };
    for (auto c : {Case{"lyrics", 0, 0}, Case{"checklist", 400, 0}, Case{"takes", 0, 480},
                   Case{"chords", 540, 480}, Case{"notes", 0, 960}, Case{"chordShapes", 340, 960},
                   Case{"parts", 0, 1260}, Case{"tabs", 540, 1260}}) {
        auto s = defaultSize(c.id);
        EXPECT_EQ(all.at(c.id), frame(c.x, c.y, s.width, s.height)) << c.id;
    }
    EXPECT_EQ(defaultSize("custom-1"), (Size{320, 280}));
    // A card wider than a row that begins one stays in it.
    auto wide = pack({{"a", 1500, 100}, {"b", 100, 100}});
    EXPECT_EQ(wide.at("a"), frame(0, 0, 1500, 100));
    EXPECT_EQ(wide.at("b"), frame(0, 120, 100, 100));
}

TEST(CorkboardLayout, FreeSpot) {
    CardFrames one{{"lyrics", frame(0, 0, 380, 460)}};
    EXPECT_EQ(freeSpot(one, 300, 340), (Point{400, 0}));
    // Beside lyrics the card would end at 400 + 900 = 1300, too far right, so it goes below. The
    // next one is wider than a whole row and still gets a place at the left edge.
    EXPECT_EQ(freeSpot(one, 900, 280), (Point{0, 480}));
    EXPECT_EQ(freeSpot(one, 1300, 280), (Point{0, 480}));
    EXPECT_EQ(freeSpot({}, 300, 300), (Point{0, 0}));
}

TEST(CorkboardLayout, CompletedPlacesOnlyMissingCards) {
    // Takes fits under the checklist, at 340 + 20 = 360, beside lyrics. Free spots fill such gaps,
    // whereas row packing puts the same card at 480.
    EXPECT_EQ(completed(lct, {}), (CardFrames{{"lyrics", frame(0, 0, 380, 460)},
                                              {"checklist", frame(400, 0, 300, 340)},
                                              {"takes", frame(400, 360, 520, 320)}}));
    // The hidden frame belongs to no listed card. It is kept all the same, and new cards must stay
    // clear of it.
    CardFrames kept{{"takes", frame(700, 700, 300, 200)}, {"hidden", frame(0, 0, 300, 300)}};
    auto done = completed(lct, kept);
    EXPECT_EQ(done.at("takes"), kept.at("takes"));
    EXPECT_EQ(done.at("hidden"), kept.at("hidden"));
    EXPECT_FALSE(done.at("lyrics").intersects(kept.at("hidden")));
}

TEST(CorkboardLayout, Tidy) {
    // The first card keeps its place and the overlapping one moves straight down to 300 + 20,
    // keeping its x.
    auto two = tidied({{"a", frame(0, 0, 400, 300)}, {"b", frame(100, 100, 300, 200)}});
    EXPECT_EQ(two.at("a"), frame(0, 0, 400, 300));
    EXPECT_EQ(two.at("b"), frame(100, 320, 300, 200));
    // Positions and sizes snap to multiples of 20: 13 goes to 20, 27 to 20, 251 to 260 and 129 to
    // 120. The next check has exact halves, which go up: 10 to 20, 30 to 40, 250 to 260.
    EXPECT_EQ(tidied({{"a", frame(13, 27, 251, 129)}}).at("a"), frame(20, 20, 260, 120));
    EXPECT_EQ(tidied({{"a", frame(10, 30, 250, 110)}}).at("a"), frame(20, 40, 260, 120));
    // A stack of cards on one spot ends with none overlapping.
    CardFrames stack;
    // Six equal cards are the hardest case, since moving one off its neighbour can put it on
    // another.
    for (int i = 0; i < 6; ++i)
        stack.emplace("c" + std::to_string(i), frame(0, 0, 300, 200));
    auto spread = tidied(stack);
    for (const auto& [a, fa] : spread)
        for (const auto& [b, fb] : spread)
            if (a != b) {
                EXPECT_FALSE(fa.intersects(fb)) << a << " " << b;
            }
}

TEST(CorkboardLayout, Arrange) {
    auto base = defaultFrames(lct);
    // Largest area first: lyrics has 174,800, takes 166,400 and the checklist 102,000.
    auto bySize = arranged(base, SortOrder::size, {}, {});
    EXPECT_EQ(bySize.at("lyrics"), frame(0, 0, 380, 460));
    EXPECT_EQ(bySize.at("takes"), frame(400, 0, 520, 320));
    EXPECT_EQ(bySize.at("checklist"), frame(0, 480, 300, 340));

    std::map<std::string, std::string, std::less<>> titles{
        {"lyrics", "Lyrics"}, {"checklist", "Checklist"}, {"takes", "Takes"}};
    auto byName = arranged(base, SortOrder::name, titles, {});
    EXPECT_EQ(byName.at("checklist"), frame(0, 0, 300, 340));
    EXPECT_EQ(byName.at("lyrics"), frame(320, 0, 380, 460));
    EXPECT_EQ(byName.at("takes"), frame(0, 480, 520, 320));

    // Digit runs by value, letter case ignored.
    CardFrames small{
        {"a", frame(0, 0, 240, 120)}, {"b", frame(0, 0, 240, 120)}, {"c", frame(0, 0, 240, 120)}};
    auto numbered =
        arranged(small, SortOrder::name, {{"a", "Set 10"}, {"b", "set 2"}, {"c", "Set 1"}}, {});
    EXPECT_EQ(numbered.at("c").x, 0);
    EXPECT_EQ(numbered.at("b").x, 260);
    EXPECT_EQ(numbered.at("a").x, 520);

    auto now = std::chrono::system_clock::now();
    LastEditedDates dates{{"b", now}};
    auto byDate = arranged(small, SortOrder::lastEdited, {}, dates);
    EXPECT_EQ(byDate.at("b").x, 0);  // dated first, then undated by id
    EXPECT_EQ(byDate.at("a").x, 260);
    EXPECT_EQ(byDate.at("c").x, 520);
}

TEST(CorkboardLayout, CanvasSize) {
    // The canvas reaches 200 past the cards, 1500 + 400 + 200 = 2100, but is never smaller than
    // 1200 by 800; the height of 300 + 200 falls below that.
    EXPECT_EQ(canvasSize({{"a", frame(1500, 0, 400, 300)}}), (Size{2100, 800}));
    EXPECT_EQ(canvasSize({}), (Size{1200, 800}));
}

TEST(SongCorkboard, OperationsKeepTheBoardInStepWithSections) {
    SongMeta song(UUID::random(), "Song");
    song.sectionOrder = lct;

    // Setting one frame on a song without a board creates the board, switches it on and places the
    // other sections too. The frame is sanitized first, so -5 becomes 0 and the size rises to the
    // smallest card.
    SongMeta fresh = song;
    SongCorkboard::setCardFrame(fresh, "lyrics", frame(-5, 10, 10, 10));
    ASSERT_TRUE(fresh.corkboard);
    EXPECT_TRUE(fresh.corkboard->on);
    EXPECT_EQ(fresh.corkboard->cards.at("lyrics"), frame(0, 10, 240, 120));
    EXPECT_EQ(fresh.corkboard->cards.size(), 3u);

    Corkboard board;
    board.cards = {{"notes", frame(0, 0, 380, 460)}};  // a section since hidden
    board.unknownFields.emplace("x", JSONValue(1));
    song.corkboard = board;
    // The frames handed out leave the hidden card out, though its room stays reserved, so the
    // section can come back where it was.
    auto frames = SongCorkboard::corkboardFrames(song);
    EXPECT_EQ(frames.count("notes"), 0u);
    EXPECT_EQ(frames.at("lyrics"), frame(400, 0, 380, 460));  // room kept around the hidden card

    SongMeta on = song;
    SongCorkboard::setCorkboardOn(on, true);
    EXPECT_TRUE(on.corkboard->on);
    EXPECT_EQ(on.corkboard->cards.count("notes"), 1u);
    EXPECT_EQ(on.corkboard->unknownFields.size(), 1u);

    SongMeta tidy = song;
    // Tidying lays out the current sections alone and drops the hidden card's frame, unlike
    // switching the board on, which keeps it.
    SongCorkboard::tidyCorkboard(tidy);
    EXPECT_EQ(tidy.corkboard->cards.count("notes"), 0u);
    EXPECT_EQ(tidy.corkboard->cards.size(), 3u);
    EXPECT_FALSE(tidy.corkboard->on);  // kept as it was
    EXPECT_EQ(tidy.corkboard->unknownFields.size(), 1u);

    SongMeta none(UUID::random(), "Other");
    none.sectionOrder = lct;
    // Switching off a board that does not exist still creates one, with the default frames ready.
    SongCorkboard::setCorkboardOn(none, false);
    ASSERT_TRUE(none.corkboard);
    EXPECT_FALSE(none.corkboard->on);
    EXPECT_EQ(none.corkboard->cards, defaultFrames(lct));

    SongMeta arranged = song;
    arranged.corkboard.reset();
    // Arranging creates the missing board and switches it on; tidying above left the switch alone.
    SongCorkboard::arrangeCorkboard(arranged, SortOrder::size, {});
    EXPECT_TRUE(arranged.corkboard->on);
    EXPECT_EQ(arranged.corkboard->cards.at("takes"), frame(400, 0, 520, 320));
}

TEST(CorkboardFiles, LastEditedDates) {
    testsupport::TempDir dir;
    SongMeta song(UUID::random(), "Song");
    song.sectionOrder = {"lyrics", "takes", "parts", "notes", "custom", "evil", "nothing"};
    song.customSections = {{"custom", "Custom", "custom.md"}, {"evil", "Evil", "../outside.md"}};
    testsupport::writeFile(dir / "lyrics.md", "la");
    testsupport::writeFile(dir / "custom.md", "c");
    testsupport::writeFile(dir / "outside.md", "o");
    testsupport::writeFile(dir / "takes" / ".hidden", "h");
    std::filesystem::create_directories(dir / "parts");
    auto past = std::filesystem::file_time_type::clock::now() - std::chrono::hours(24);
    // Setting the time back a day makes the comparison below certain even where file times are
    // coarse.
    std::filesystem::last_write_time(dir / "lyrics.md", past);

    auto info = CorkboardFiles::cardFileInfo(dir.path(), song);
    EXPECT_EQ(info.count("lyrics"), 1u);
    EXPECT_EQ(info.count("takes"), 1u);  // its hidden file counts
    EXPECT_EQ(info.count("parts"), 0u);  // an empty folder has no date
    EXPECT_EQ(info.count("notes"), 0u);  // no file
    EXPECT_EQ(info.count("custom"), 1u);
    EXPECT_EQ(info.count("evil"), 0u);  // never joined outside the song folder
    EXPECT_EQ(info.count("nothing"), 0u);
    EXPECT_LT(info.at("lyrics"), info.at("custom"));
    // A path that does not exist gives no date instead of throwing.
    EXPECT_FALSE(CorkboardFiles::newestModificationDate(dir / "missing"));
}
