/*
 * Tests the text form of a set list: a title line, header lines with a colon, then numbered songs,
 * dividers and other lines. SetList::parse splits a text into these parts and text() writes them
 * back, with the line break style kept in the layout. Reading may tidy a text once, but the rule
 * held throughout is that whatever text() wrote parses and writes back unchanged.
 */
#include <gtest/gtest.h>

#include <random>

#include "core/model/SetList.h"

using namespace cadrillo;

namespace {

// The UTF-8 bytes of U+2014, the dash that sets a song's note apart from its title and id.
const std::string emDash = "\xE2\x80\x94";
const UUID songId = *UUID::parse("0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d");

}  // namespace

TEST(SetList, EmptyTextAndTitleOnly) {
    auto empty = SetList::parse("");
    EXPECT_EQ(empty, SetList());
    EXPECT_EQ(SetList("Friday").text(), "# Friday\n\n");
    EXPECT_EQ(SetList::parse("# Friday\n\n"), SetList("Friday"));
}

TEST(SetList, WritesTheDocumentedExample) {
    SetList list("Friday");
    list.date = "Sat 8 Nov";
    // Square brackets enclose a song's id, so the writer turns those in a title into parentheses.
    // The divider takes no number, which makes Closer song 2.
    list.entries = {SetListSong{std::nullopt, "Intro [live]", ""}, SetList::Divider{"Break"},
                    SetListSong{songId, "Closer", "capo 2"}};
    EXPECT_EQ(list.text(),
              "# Friday\nDate: Sat 8 Nov\n\n1. Intro (live)\n-- Break --\n2. Closer [" +
                  songId.text() + "] " + emDash + " capo 2\n");
}

TEST(SetList, ReadsHeaderLines) {
    auto list = SetList::parse(
        "# Gig\nDATE : Friday\nPlace: Club: back room\nSound check: 6pm\n\n"
        "1. Song: live\nSound check: 7pm\n-- Set 2 --\n----\n---\n1.Song\n12.\n7. Song "
        "[not-an-id]\n"
        "3. Other [" +
        songId.text() + "] " + emDash + " note " + emDash + " more\n");
    EXPECT_EQ(list.title, "Gig");
    // The field name is matched in any case and with a blank before the colon.
    EXPECT_EQ(list.date, "Friday");
    // Only the first colon separates the name from the value.
    EXPECT_EQ(list.place, "Club: back room");
    // The line about the sound check at 6pm stands in the header and stays there; the one at 7pm
    // follows a song and becomes an ordinary entry.
    EXPECT_EQ(list.extraHeader, std::vector<std::string>{"Sound check: 6pm"});
    // A song needs a number, a point, a blank and a title, so "1.Song" and "12." stay plain lines.
    // Four dashes are a divider without a name, three are not. Brackets that hold no valid id
    // remain part of the title, and only the first dash starts the note.
    std::vector<SetList::Entry> expected = {
        SetListSong{std::nullopt, "Song: live", ""},
        SetList::Other{"Sound check: 7pm"},
        SetList::Divider{"Set 2"},
        SetList::Divider{""},
        SetList::Other{"---"},
        SetList::Other{"1.Song"},
        SetList::Other{"12."},
        SetListSong{std::nullopt, "Song [not-an-id]", ""},
        SetListSong{songId, "Other", "note " + emDash + " more"},
    };
    EXPECT_EQ(list.entries, expected);
    auto text = list.text();
    // Read as number 7, written as 2, because it is the second song in the list.
    EXPECT_NE(text.find("\n2. Song (not-an-id)\n"), std::string::npos);
    EXPECT_EQ(SetList::parse(text).text(), text);  // brackets became parentheses once
}

TEST(SetList, HeaderClosesAtTheFirstEntry) {
    auto divider = SetList::parse("# T\n-- Set 1 --\nDate: x\n");
    // The divider has closed the header, so the date line after it is kept as text and date stays
    // empty.
    EXPECT_EQ(divider.entries,
              (std::vector<SetList::Entry>{SetList::Divider{"Set 1"}, SetList::Other{"Date: x"}}));
    EXPECT_EQ(divider.date, "");
    auto colon = SetList::parse("# T\n-- Set 1: acoustic --\n");
    // No entry has come yet, so the colon decides and the line counts as a header line in spite of
    // its dashes.
    EXPECT_EQ(colon.extraHeader, std::vector<std::string>{"-- Set 1: acoustic --"});
    auto numbered = SetList::parse("# T\n1. Song: live\n");
    // A numbered line is a song even where header lines are still allowed and its title has a
    // colon.
    EXPECT_EQ(numbered.songs().size(), 1u);
}

TEST(SetList, WithoutTitleBlankLinesKeepTheHeaderOpen) {
    // Blank lines stand before and between the two fields, yet both are read. Opener has no colon,
    // so it ends the header and becomes the first entry.
    auto list = SetList::parse("\nDate: Mon\n\nPlace: Hall\nOpener\n");
    EXPECT_EQ(list.title, "");
    EXPECT_EQ(list.date, "Mon");
    EXPECT_EQ(list.place, "Hall");
    EXPECT_EQ(list.entries, (std::vector<SetList::Entry>{SetList::Other{"Opener"}}));
}

TEST(SetList, SongsAreRenumberedByPosition) {
    auto list = SetList::parse("# T\n\n3. Song\n-- x --\n9. Next\n");
    EXPECT_EQ(list.text(), "# T\n\n1. Song\n-- x --\n2. Next\n");
}

TEST(SetList, EmptyTitleKeepsDateAndPlaceThroughSaveAndLoad) {
    SetList list("");
    list.date = "Sat";
    list.place = "Pub";
    list.entries = {SetListSong{std::nullopt, "One", ""}};
    auto text = list.text();
    // The title line is written even when the title is empty, including the blank after the "#".
    EXPECT_EQ(text, "# \nDate: Sat\nPlace: Pub\n\n1. One\n");
    auto read = SetList::parse(text);
    EXPECT_EQ(read, list);
    EXPECT_EQ(read.text(), text);
}

TEST(SetList, UnchangedFilesRoundTripWithTheirLineBreaks) {
    // Between them these have an extra header line, an unknown line among the songs, both kinds of
    // line break, and endings without a final break.
    const std::string texts[] = {
        "# Friday\nDate: Sat\nPlace: Pub\nCrew: Sam\n\n1. One [" + songId.text() + "] " + emDash +
            " capo 2\n-- Break --\nsomething unknown\n2. Two\n",
        "# Friday\r\nDate: Sat\r\n\r\n1. One\r\nnote to self\r\n",
        "# Friday\r\nDate: Sat\r\n\r\n1. One\r\n-- x --",
        "# Friday\n\n1. One",
    };
    for (const auto& text : texts) {
        auto list = SetList::parse(text);
        EXPECT_EQ(list.text(), text);
    }
    auto crlf = SetList::parse("# Friday\r\nDate: Sat\r\n\r\n1. One\r\n");
    // The carriage return belongs to the line break and must not cling to the end of a field.
    EXPECT_EQ(crlf.title, "Friday");
    EXPECT_EQ(crlf.date, "Sat");
    EXPECT_EQ(crlf.entries, (std::vector<SetList::Entry>{SetListSong{std::nullopt, "One", ""}}));
}

TEST(SetList, TrimsUnicodeSpacesAndReadsUnicodeDigits) {
    // U+00A0 around the title; Arabic-Indic digits number a line.
    auto list = SetList::parse("#\xC2\xA0 \xC2\xA0Title\xC2\xA0\n\n\xD9\xA3. Song\n");
    EXPECT_EQ(list.title, "");  // "#" followed by a no-break space is not "# "
    // Here an ordinary space follows the "#", so this is a title, and the no-break spaces around
    // it are trimmed away.
    auto spaced = SetList::parse("# \xC2\xA0Title\xC2\xA0\n\n\xD9\xA3. Song\n");
    EXPECT_EQ(spaced.title, "Title");
    // at() throws if the Arabic-Indic three was not taken as a number, since the list would then
    // hold no song.
    EXPECT_EQ(spaced.songs().at(0).title, "Song");
}

TEST(SetList, EqualityAndHashIgnoreLineBreaks) {
    auto a = SetList::parse("# T\r\n\r\n1. A\r\n");
    auto b = SetList::parse("# T\n\n1. A\n");
    EXPECT_EQ(a, b);
    EXPECT_EQ(std::hash<SetList::Entry>{}(a.entries[0]), std::hash<SetList::Entry>{}(b.entries[0]));
    // The kind of entry counts in the hash, not just its text.
    EXPECT_NE(std::hash<SetList::Entry>{}(SetList::Other{"x"}),
              std::hash<SetList::Entry>{}(SetList::Divider{"x"}));
}

TEST(SetList, ArbitraryTextReadsAndSettlesAfterOneSave) {
    // Split into two literals because a and b are hexadecimal digits and would otherwise be read
    // as part of the \xFF escape. Single bytes are drawn from it, so the longer UTF-8 sequences
    // often come out broken.
    const std::string alphabet =
        "#-.:1 []\r\n\t\xE2\x80\x94\xC2\xA0\xFF"
        "ab";
    std::mt19937 rng(11);
    for (int round = 0; round < 2000; ++round) {
        std::string text(rng() % 60, ' ');
        for (auto& c : text)
            c = alphabet[rng() % alphabet.size()];
        // The first save may change the text; only the second must leave it alone.
        auto once = SetList::parse(text).text();
        ASSERT_EQ(SetList::parse(once).text(), once) << text;
    }
}

TEST(SetList, WhatTheWriterWroteReadsBackToTheSameText) {
    // A file without a final line break once grew a blank line at every save.
    std::string text = "# Gig";
    for (int save = 0; save < 3; ++save)
        text = SetList::parse(text).text();
    // The missing line break and the blank line after the header are added once and do not grow
    // with further saves.
    EXPECT_EQ(text, "# Gig\n\n");
    EXPECT_EQ(SetList::parse("# Gig\nDate: Fri").text(), "# Gig\nDate: Fri\n\n");
    // The added line breaks follow the style of the file.
    EXPECT_EQ(SetList::parse("# Gig\r\nDate: Fri").text(), "# Gig\r\nDate: Fri\r\n\r\n");

    // Set lists as an editor may leave them: fields with blanks around them, line breaks
    // inside them, dashes and brackets where the format uses them.
    const std::vector<std::string> texts = {
        "",           " ",   "Gig",    " padded\t", "two\nlines", "a \u2014 \u2014 b",
        "x [y]",      "[",   "\u2014", "a \u2014",  "1. x",       "-- d --",
        "Date: 8:30", "#",   "# t",    "\r",        "a\r\nb",     "\u00A0nb",
        "--",         "12.", "a]",
    };
    std::mt19937 rng(7);
    auto any = [&] { return texts[rng() % texts.size()]; };
    for (int round = 0; round < 3000; ++round) {
        SetList list(any());
        list.date = any();
        list.place = any();
        list.layout.endsWithNewline = rng() % 2;
        list.layout.carriageReturns = rng() % 2;
        if (rng() % 3 == 0) list.extraHeader.push_back("Crew: Sam");
        const std::size_t entries = rng() % 5;
        for (std::size_t e = 0; e < entries; ++e) {
            switch (rng() % 3) {
                case 0: {
                    SetListSong song{rng() % 2 ? std::optional(songId) : std::nullopt, any(),
                                     any()};
                    // A song needs a title or an id to be told from a numbered blank line.
                    if (!song.id && song.title.find_first_not_of(" \t\r\n") == std::string::npos)
                        song.title = "Song";
                    list.entries.push_back(song);
                    break;
                }
                case 1:
                    list.entries.push_back(SetList::Divider{any()});
                    break;
                default:
                    // The prefix keeps texts such as "1. x" or "-- d --" from turning this line
                    // into a song or a divider.
                    list.entries.push_back(SetList::Other{"note to self: " + any()});
            }
        }
        const std::string written = list.text();
        // Texts are compared, not lists, because the writer alters fields that hold brackets or
        // line breaks and the list read back may differ from the one built.
        ASSERT_EQ(SetList::parse(written).text(), written) << written;
    }
}

// Pieces of lines that once changed at the second save: a title line "#" alone, and form
// feeds and vertical tabs, which the writer turns into spaces.
TEST(SetList, TextsWithFormFeedsAndBareTitleLinesSettleAfterOneSave) {
    // Whole markers yield lines that almost fit the format far more often than single random bytes
    // do. The last two multi-byte pieces are U+0085 and U+2028, which Unicode also treats as line
    // breaks.
    const std::vector<std::string> pieces = {
        "#", "# ",  "\f",       "\v",           "\r", "\n",    " ",      "\t",
        "a", "1. ", "-- ",      " --",          ":",  "Date:", "Place:", "\xE2\x80\x94",
        "[", "]",   "\xC2\x85", "\xE2\x80\xA8", "2."};
    std::mt19937 rng(68);
    for (int round = 0; round < 5000; ++round) {
        std::string text;
        for (int n = static_cast<int>(rng() % 14); n > 0; --n)
            text += pieces[rng() % pieces.size()];
        const std::string once = SetList::parse(text).text();
        ASSERT_EQ(SetList::parse(once).text(), once) << text;
    }
}
