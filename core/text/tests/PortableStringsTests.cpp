/*
 * Pins the results of the portable string functions with tables of cases: character sets, trimming
 * and splitting, replacing and padding, searching, natural order, path pieces and number words.
 * Natural order and number words are also compared with ICU, which serves as an independent
 * reference, over inputs where both are meant to agree. Expected positions are byte offsets, while
 * lengths for padding count characters, so many cases use accented letters to tell the two apart.
 */
#include <gtest/gtest.h>
#include <unicode/coll.h>
#include <unicode/rbnf.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <random>

#include "core/text/ICUText.h"
#include "core/text/PortableStrings.h"

namespace cadrillo {
namespace {

using Pieces = std::vector<std::string>;

TEST(PortableCharacterSet, HoldsItsScalars) {
    struct Case {
        PortableCharacterSet set;
        std::vector<char32_t> in, out;
    };
    // Some memberships are easy to get wrong: the zero-width space U+200B is a whitespace, the
    // combining accent U+0301 is a letter, superscript two is alphanumeric but no decimal digit,
    // and the joiner U+200D is a control character.
    const Case cases[] = {
        {PortableCharacterSet::newlines(), {0x0A, 0x0D, 0x85, 0x2028, 0x2029}, {0x09, ' ', 0x0E}},
        {PortableCharacterSet::whitespaces(), {0x09, ' ', 0xA0, 0x3000, 0x200B}, {0x0A, 'a'}},
        {PortableCharacterSet::whitespacesAndNewlines(), {0x09, 0x0A, 0x2029, 0x200B}, {'x'}},
        {PortableCharacterSet::decimalDigits(), {'0', '9', 0x0663}, {0x00B2, 0x2155, 'a'}},
        {PortableCharacterSet::letters(), {'a', 0xE9, 0x0301, 0x4E2D}, {'1', ' ', '-'}},
        {PortableCharacterSet::alphanumerics(), {'a', '7', 0x00B2, 0x2167}, {'-', ' ', '_'}},
        {PortableCharacterSet::controlCharacters(), {0x00, 0x1F, 0x7F, 0x200D}, {'a', ' '}},
        {PortableCharacterSet("añ-"), {'a', 0xF1, '-'}, {'n', 'b'}},
        {PortableCharacterSet("ab").inverted(), {'c', ' '}, {'a', 'b'}},
        {PortableCharacterSet("a").unionWith(PortableCharacterSet::decimalDigits()),
         {'a', '5'},
         {'b'}},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        // The unary plus turns the char32_t into an integer, so the stream prints its code in
        // hexadecimal. The index i names the case, as the sets have no names.
        for (char32_t c : cases[i].in)
            EXPECT_TRUE(cases[i].set.contains(c)) << i << " U+" << std::hex << +c;
        for (char32_t c : cases[i].out)
            EXPECT_FALSE(cases[i].set.contains(c)) << i << " U+" << std::hex << +c;
    }
}

TEST(PortableStrings, TrimsAndSplits) {
    const auto blanks = PortableCharacterSet::whitespaces();
    EXPECT_EQ(PortableStrings::trimming("  a b  ", blanks), "a b");
    EXPECT_EQ(PortableStrings::trimming("   ", blanks), "");
    EXPECT_EQ(PortableStrings::trimming("\u3000x\u00a0", blanks), "x");
    // A line feed is not in `blanks`, so it stays and also shields what is inside it.
    EXPECT_EQ(PortableStrings::trimming("\nx\n", blanks), "\nx\n");

    const PortableCharacterSet comma(",");
    // A text with n separators gives n + 1 pieces, empty ones included, so even an empty text
    // gives one.
    EXPECT_EQ(PortableStrings::components("", comma), Pieces{""});
    EXPECT_EQ(PortableStrings::components("a,,b", comma), (Pieces{"a", "", "b"}));
    EXPECT_EQ(PortableStrings::components(",", comma), (Pieces{"", ""}));
    // With a character set the cut is made at each scalar, so a carriage return and line feed are
    // two separators with an empty piece between them.
    EXPECT_EQ(PortableStrings::components("a\r\nb\u2028c", PortableCharacterSet::newlines()),
              (Pieces{"a", "", "b", "c"}));

    EXPECT_EQ(PortableStrings::components("a--b----c", "--"), (Pieces{"a", "b", "", "c"}));
    // Matches are taken from the left and do not overlap: "aa" is found at 0, which leaves an
    // empty piece before it and "a" after it.
    EXPECT_EQ(PortableStrings::components("aaa", "aa"), (Pieces{"", "a"}));
    EXPECT_EQ(PortableStrings::components("abc", ""), Pieces{"abc"});
    EXPECT_EQ(PortableStrings::components("", "x"), Pieces{""});
    // Characters, not bytes: an e followed by a combining accent is not an e.
    EXPECT_EQ(PortableStrings::components("cafe\u0301 e", "e"), (Pieces{"cafe\u0301 ", ""}));
    // Canonically equivalent spellings match each other.
    EXPECT_EQ(PortableStrings::components("x\u00e9y", "e\u0301"), (Pieces{"x", "y"}));
}

TEST(PortableStrings, ReplacesAndPads) {
    // Replacement also scans from the left and goes on after the match, so the four letters hold
    // two matches and the three letters below hold one with an "a" left over.
    EXPECT_EQ(PortableStrings::replacing("aaaa", "aa", "b"), "bb");
    EXPECT_EQ(PortableStrings::replacing("aaa", "aa", "b"), "ba");
    // An empty search text matches nothing and the input comes back unchanged.
    EXPECT_EQ(PortableStrings::replacing("abc", "", "x"), "abc");
    EXPECT_EQ(PortableStrings::replacing("one two", " ", ""), "onetwo");
    EXPECT_EQ(PortableStrings::replacing("\u00e9t\u00e9", "e\u0301", "e"), "ete");

    // The last argument is the index in the pad at which filling begins. Starting at 2 gives z, x,
    // y, z below; 7 is past the three characters and wraps to 1, giving y, z.
    EXPECT_EQ(PortableStrings::padding("ab", 6, "xyz", 0), "abxyzx");
    EXPECT_EQ(PortableStrings::padding("ab", 6, "xyz", 2), "abzxyz");
    EXPECT_EQ(PortableStrings::padding("ab", 4, "xyz", 7), "abyz");
    // A target shorter than the text cuts it. The next case shows that the cut counts characters:
    // two of them are three bytes.
    EXPECT_EQ(PortableStrings::padding("abcdef", 3, "x", 0), "abc");
    EXPECT_EQ(PortableStrings::padding("\u00e9t\u00e9s", 2, "x", 0), "\u00e9t");
    EXPECT_EQ(PortableStrings::padding("ab", 0, "x", 0), "");
    // An empty pad cannot reach the length, so the text stays short.
    EXPECT_EQ(PortableStrings::padding("ab", 5, "", 0), "ab");
    // A pad of combining marks never adds a character: it stops after one round.
    EXPECT_EQ(PortableStrings::padding("a", 3, "\u0301\u0302", 0), "a\u0301\u0302");
}

TEST(PortableStrings, FindsRangesIgnoringCaseAndAccents) {
    using Range = PortableStrings::TextRange;
    const std::string cafe = "Caf\u00e9";
    // The first flag ignores case and the second ignores accents; the calls below switch them one
    // at a time.
    auto found = PortableStrings::range("e", cafe, false, true);
    ASSERT_TRUE(found);
    EXPECT_EQ(cafe.substr(found->begin, found->end - found->begin), "\u00e9");
    EXPECT_EQ(found->begin, 3u);  // the fourth character
    EXPECT_FALSE(PortableStrings::range("e", cafe, false, false));
    EXPECT_FALSE(PortableStrings::range("c", cafe, false, false));
    EXPECT_EQ(PortableStrings::range("c", cafe, true, false), (Range{0, 1}));
    // Ranges are half-open byte offsets into the searched text: "my " takes 0 to 2, and the
    // accented letter takes bytes 6 and 7, so the end is 8.
    EXPECT_EQ(PortableStrings::range("CAFE", "my caf\u00e9", true, true), (Range{3, 8}));
    // A decomposed accent folds like the composed letter.
    EXPECT_EQ(PortableStrings::range("cafe", "Cafe\u0301", true, true), (Range{0, 6}));
    // Marks on letters outside the table go, the letter stays.
    EXPECT_EQ(PortableStrings::range("x", "x\u0303", false, true), (Range{0, 3}));
    // An empty search text is never found, not even at the start.
    EXPECT_FALSE(PortableStrings::range("", cafe, true, true));
    EXPECT_FALSE(PortableStrings::range("cafes", cafe, true, true));
    EXPECT_EQ(PortableStrings::range("a", "banana", false, false), (Range{1, 2}));
}

TEST(PortableStrings, NaturalOrderCases) {
    struct Case {
        const char *a, *b;
        int expected;
    };
    // Runs of digits compare by value, so 2 comes before 10. Only when values and folded letters
    // tie do the zeros count, with more zeros sorting later, and after that the names as given,
    // where "F" is below "f".
    const Case cases[] = {
        {"a01", "a1", 1},
        {"B", "a", 1},
        {"file2", "file10", -1},
        {"7", "007", -1},
        {"file10", "file10", 0},
        {"File10", "file10", -1},  // equal keys: the names as given decide
        {"r\u00e9sum\u00e9", "resume", 1},
        {"r\u00e9sum\u00e9", "resumf", -1},
        {"x9y", "x10", -1},
        {"a", "ab", -1},
        {"a2b", "a2", 1},
        {"0", "", 1},
        {"", "", 0},
        {"z", "\u00e9", 1},     // é folds to e
        {"a01b2", "a1b02", 1},  // the first pair of runs with different zeros decides
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PortableStrings::naturalCompare(c.a, c.b), c.expected) << c.a << " " << c.b;
        // The swapped call must give the exact opposite, since a sort needs a consistent order.
        EXPECT_EQ(PortableStrings::naturalCompare(c.b, c.a), -c.expected) << c.b << " " << c.a;
    }
}

// Reduces a result to -1, 0 or 1, so that only the direction of two comparisons is compared.
int sign(int v) {
    return (v > 0) - (v < 0);
}

TEST(PortableStrings, NaturalOrderAgreesWithICUNumericCollation) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Collator> collator(
        icu::Collator::createInstance(icu::Locale("en_US"), status));
    // The collator is null if it could not be created, so this must come before its first use.
    ASSERT_TRUE(U_SUCCESS(status));
    collator->setAttribute(UCOL_NUMERIC_COLLATION, UCOL_ON, status);
    // Primary strength ignores case and accents. Names that differ only in those compare as 0 and
    // are skipped in the loop.
    collator->setStrength(icu::Collator::PRIMARY);
    ASSERT_TRUE(U_SUCCESS(status));
    // Names without leading zeros or punctuation, where the two rules part ways.
    const std::vector<std::string> names = {
        "file1",       "file2",     "file10",
        "File11",      "file100",   "track 3",
        "Track 20",    "track 100", "take 9",
        "Take 10 mix", "take10mix", "Verse 2",
        "verse 12",    "chorus",    "Chorus 2",
        "\u00c4rger",  "arge",      "apple",
        "Banana",      "b\u00e4r",  "baz",
        "caf\u00e9 7", "cafe 70",   "x2y3",
        "x2y20",       "x10y1",     "12",
        "9",           "123456789", "123456790",
        "song",        "song 1",    "\u00d1and\u00fa",
        "nandu 2",     "zebra",     "\u00c7a",
    };
    // Goes through ordered pairs, so two names are compared both ways round and a name also meets
    // itself.
    for (const auto& a : names)
        for (const auto& b : names) {
            const int icu =
                collator->compare(text::toUnicodeString(a), text::toUnicodeString(b), status);
            if (icu == 0) continue;  // ties fall to the names as given, not comparable
            EXPECT_EQ(sign(PortableStrings::naturalCompare(a, b)), sign(icu)) << a << " | " << b;
        }
    // The status is shared by the comparisons above, and ICU keeps the first failure in it, so one
    // check after the loop covers them.
    ASSERT_TRUE(U_SUCCESS(status));
}

TEST(PortableStrings, PathPieces) {
    struct Case {
        const char* path;
        const char *last, *extension, *deleted;
    };
    // Slashes at the end are dropped before the name is taken, but doubled ones inside stay. A
    // leading dot starts no extension, a final dot leaves none, and a candidate with a blank in
    // it, a no-break space included, is not one. A dot in a folder name is ignored.
    const Case cases[] = {
        {"a/b/c.txt/", "c.txt", "txt", "a/b/c"},
        {"/", "/", "", "/"},
        {"", "", "", ""},
        {".profile", ".profile", "", ".profile"},
        {"dir/.profile", ".profile", "", "dir/.profile"},
        {"my file.tar.gz", "my file.tar.gz", "gz", "my file.tar"},
        {"name.with blank", "name.with blank", "", "name.with blank"},
        {"name.with\u00a0nbsp", "name.with\u00a0nbsp", "", "name.with\u00a0nbsp"},
        {"a//b//", "b", "", "a//b"},
        {"noext", "noext", "", "noext"},
        {"dot.", "dot.", "", "dot."},
        {"//", "/", "", "/"},
        {"a.b/c", "c", "", "a.b/c"},
        {"s\u00e9.m4a", "s\u00e9.m4a", "m4a", "s\u00e9"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PortableStrings::lastPathComponent(c.path), c.last) << c.path;
        EXPECT_EQ(PortableStrings::pathExtension(c.path), c.extension) << c.path;
        EXPECT_EQ(PortableStrings::deletingPathExtension(c.path), c.deleted) << c.path;
    }
}

TEST(PortableStrings, NumberWordsCases) {
    struct Case {
        std::int64_t n;
        const char* words;
    };
    // Trillion is the largest group word, so what lies above it is spelled as a count of
    // trillions: 10^15 is "one thousand trillion". The lowest value ends in eight, not seven,
    // because its magnitude is one more than the highest value and does not fit the signed type.
    const Case cases[] = {
        {0, "zero"},
        {42, "forty-two"},
        {101, "one hundred one"},
        {1001, "one thousand one"},
        {2'500'000, "two million five hundred thousand"},
        {-3, "minus three"},
        {1'000'000'000'000'000, "one thousand trillion"},
        {std::numeric_limits<std::int64_t>::max(),
         "nine million two hundred twenty-three thousand three hundred seventy-two trillion "
         "thirty-six billion eight hundred fifty-four million seven hundred seventy-five "
         "thousand eight hundred seven"},
        {std::numeric_limits<std::int64_t>::min(),
         "minus nine million two hundred twenty-three thousand three hundred seventy-two "
         "trillion thirty-six billion eight hundred fifty-four million seven hundred "
         "seventy-five thousand eight hundred eight"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PortableStrings::numberWords(c.n), c.words) << c.n;
}

TEST(PortableStrings, NumberWordsAgreeWithICUSpellOutUpToATrillion) {
    UErrorCode status = U_ZERO_ERROR;
    icu::RuleBasedNumberFormat spellOut(icu::URBNF_SPELLOUT, icu::Locale("en_US"), status);
    ASSERT_TRUE(U_SUCCESS(status));
    // Turns ICU's UTF-16 output into UTF-8, so that both spellings compare as plain strings.
    auto icuWords = [&](std::int64_t n) {
        icu::UnicodeString out;
        spellOut.format(static_cast<int64_t>(n), out);
        return text::toUTF8(out);
    };
    std::vector<std::int64_t> numbers;
    // A run without gaps covers the teens, tens, hundreds and first thousands, and the sign, where
    // most of the irregular words are.
    for (std::int64_t n = -20; n <= 2100; ++n)
        numbers.push_back(n);
    // The fixed seed repeats the same draws from run to run, so a failure can be reproduced.
    std::mt19937_64 random(7);
    for (std::int64_t top = 10'000; top <= 1'000'000'000'000; top *= 10) {
        std::uniform_int_distribution<std::int64_t> pick(0, top);
        for (int k = 0; k < 200; ++k)
            numbers.push_back(pick(random));
        // The powers of ten and their neighbours are added by hand, because random draws would
        // rarely hit the places where the number gains a digit or a group word.
        numbers.insert(numbers.end(), {top, top - 1, top + 1, -top});
    }
    // An assertion that ends the test at the first mismatch, so one wrong rule does not print
    // thousands of failures.
    for (std::int64_t n : numbers)
        ASSERT_EQ(PortableStrings::numberWords(n), icuWords(n)) << n;
}

}  // namespace
}  // namespace cadrillo
