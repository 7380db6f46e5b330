/*
 * Covers the stem parts and their grouping, the recognition of audio file names, the handling of
 * take lists and the limits of dates. TakeList::reconcile matches records against a directory
 * listing, rowOrder sorts takes for display, and nextTitle picks the next numbered title. The
 * helpers build takes with random ids, so the tests link stems through the source's id and mostly
 * compare results by file name.
 */
#include <gtest/gtest.h>

#include <set>

#include "core/model/StemPart.h"
#include "core/model/TakeList.h"

using namespace cadrillo;

namespace {

Take record(std::string file, std::string title = "") {
    // An empty title means the one derived from the file name. This has to happen before the file
    // string is moved from in the return.
    if (title.empty()) title = fileNameWithoutExtension(file);
    return Take(UUID::random(), std::move(file), std::move(title), distantPast);
}

Take stem(const Take& source, std::optional<StemPart> part, std::string file) {
    Take t = record(std::move(file));
    // The link is a copy of the source's id, so the source must have its final id before its stems
    // are made.
    t.stemOf = source.id;
    t.stemPart = part;
    return t;
}

std::vector<std::string> files(const std::vector<Take>& takes) {
    std::vector<std::string> out;
    for (const auto& t : takes)
        out.push_back(t.file);
    return out;
}

Date at(int seconds) {
    return *ISO8601::parse("2024-01-01T00:00:00Z") + std::chrono::seconds(seconds);
}

}  // namespace

// The stored texts match exactly: neither another case nor surrounding spaces are accepted.
TEST(StemPart, TextsNamesAndOrders) {
    EXPECT_EQ(stemPartFromText("drums"), StemPart::drums);
    for (const char* bad : {"Drums", " drums", "", "drums "})
        EXPECT_FALSE(stemPartFromText(bad)) << bad;
    EXPECT_EQ(displayName(StemPart::vocals), "Vocals");
    // This order differs from the display order that groups and reconcile use, where vocals come
    // first.
    EXPECT_EQ(allCases<StemPart>(),
              (std::array{StemPart::drums, StemPart::bass, StemPart::other, StemPart::vocals,
                          StemPart::guitar, StemPart::piano}));
    EXPECT_EQ(
        std::set<StemPart>(stemPartsSeparatedByDefault.begin(), stemPartsSeparatedByDefault.end())
            .count(StemPart::piano),
        0u);
}

// Groups come out in a fixed order, vocals, drums, bass, guitar, piano, other, however the set is
// sorted. "other" also takes in the parts that were not chosen: with vocals and other chosen it
// holds other, drums, bass, guitar and piano. Without "other" the unchosen parts belong to no
// group, so drums alone gives one group.
TEST(StemGroup, GroupsFollowTheChoice) {
    using S = StemPart;
    using G = std::vector<StemGroup>;
    struct Case {
        std::set<StemPart> chosen;
        G groups;
    };
    const Case cases[] = {
        {{}, {}},
        {{S::vocals, S::drums, S::bass, S::guitar, S::other},
         {{S::vocals, {S::vocals}},
          {S::drums, {S::drums}},
          {S::bass, {S::bass}},
          {S::guitar, {S::guitar}},
          {S::other, {S::other, S::piano}}}},
        {{S::vocals, S::other},
         {{S::vocals, {S::vocals}},
          {S::other, {S::other, S::drums, S::bass, S::guitar, S::piano}}}},
        {{S::drums}, {{S::drums, {S::drums}}}},
        {{S::drums, S::bass, S::other, S::vocals, S::guitar, S::piano},
         {{S::vocals, {S::vocals}},
          {S::drums, {S::drums}},
          {S::bass, {S::bass}},
          {S::guitar, {S::guitar}},
          {S::piano, {S::piano}},
          {S::other, {S::other}}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StemGroup::groups(c.chosen), c.groups) << c.chosen.size();
}

// Only the last extension counts, so "a.txt.wav" is audio and "a.wav.txt" is not. A leading dot
// alone starts no extension, which rules out ".wav", whereas "..wav" has a name of one dot before
// its extension.
TEST(AudioFileName, ExtensionsInAnyCase) {
    const std::pair<const char*, bool> cases[] = {
        {"a.m4a", true}, {"TAKE.WAV", true}, {"x.Aiff", true},     {"x.aif", true},
        {"x.mp3", true}, {"x.caf", true},    {"x.aac", true},      {"notes.txt", false},
        {"take", false}, {".wav", false},    {"a.wav.txt", false}, {"a.txt.wav", true},
        {"a.", false},   {"", false},        {"..wav", true},
    };
    for (const auto& [name, audio] : cases)
        EXPECT_EQ(isAudioFileName(name), audio) << name;
}

// Both spellings match the single listed file, and a file can back only one record, so the second
// is dropped. A star does not save a record whose file is gone.
TEST(TakeListReconcile, KeepsRecordsWhoseFileIsThereFirstRecordWins) {
    Take first = record("Take 1.m4a");
    Take second = record("take 1.M4A");
    Take missing = record("gone.m4a");
    missing.starred = true;
    auto out = TakeList::reconcile({first, missing, second}, {"Take 1.m4a"});
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0], first);
    EXPECT_TRUE(TakeList::reconcile({first}, {}).empty());
}

TEST(TakeListReconcile, FileNamesMatchIgnoringCaseAndNormalisation) {
    Take composed = record("Caf\u00e9.m4a");
    // The record has é as one character, the listing has E followed by a combining accent, and the
    // case differs as well. The record comes back unaltered, with its own spelling of the name.
    auto out = TakeList::reconcile({composed}, {"CAFE\u0301.M4A"});
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0], composed);
}

TEST(TakeListReconcile, NewRecordsForUnclaimedAudioFilesInNaturalOrder) {
    // "notes.txt" and "folder" have no audio extension and get no record. Digits sort by their
    // number, so a2 precedes a10, and case does not separate "A.m4a" from the other names in a.
    std::vector<std::string> listing{"b.wav", "A.m4a", "notes.txt", "a10.m4a", "a2.m4a", "folder"};
    auto out = TakeList::reconcile({}, listing);
    EXPECT_EQ(files(out), (std::vector<std::string>{"A.m4a", "a2.m4a", "a10.m4a", "b.wav"}));
    for (const auto& t : out) {
        EXPECT_TRUE(t.imported);
        EXPECT_EQ(t.createdAt, distantPast);
        // Deriving the id from the file name gives the same take on each scan, which the repeated
        // call below relies on.
        EXPECT_EQ(t.id, stableUUID("take:" + t.file));
        EXPECT_EQ(t.title, fileNameWithoutExtension(t.file));
        EXPECT_FALSE(t.bpm);
    }
    EXPECT_EQ(TakeList::reconcile({}, listing), out);
    // Two names differing only in case are both new.
    EXPECT_EQ(TakeList::reconcile({}, {"x.wav", "X.wav"}).size(), 2u);
    // Kept records come first.
    Take kept = record("z.wav");
    EXPECT_EQ(files(TakeList::reconcile({kept}, {"a.wav", "z.wav"})),
              (std::vector<std::string>{"z.wav", "a.wav"}));
}

TEST(TakeListReconcile, StemsFollowTheirSourceInDisplayOrder) {
    Take source = record("s.m4a");
    Take other = stem(source, StemPart::other, "other.wav");
    Take drums = stem(source, StemPart::drums, "drums.wav");
    Take vocals = stem(source, StemPart::vocals, "vocals.wav");
    Take unknown = stem(source, std::nullopt, "unknown.wav");
    Take orphan = record("orphan.wav");
    // No record has this id, so the take counts as a top one and keeps its place in the list.
    orphan.stemOf = UUID::random();
    Take late = record("late.m4a");
    // The stems are placed on both sides of their source on purpose. They are gathered behind it
    // as vocals, drums, other, and the stem without a known part comes last.
    std::vector<Take> records{unknown, orphan, other, source, drums, vocals, late};
    std::vector<std::string> listing;
    for (const auto& t : records)
        listing.push_back(t.file);
    EXPECT_EQ(files(TakeList::reconcile(records, listing)),
              (std::vector<std::string>{"orphan.wav", "s.m4a", "vocals.wav", "drums.wav",
                                        "other.wav", "unknown.wav", "late.m4a"}));
}

// Only top takes are sorted by time; a stem goes with its source whatever its own time. So b (20)
// leads with its bass stem, then c and a (both 10), the orphan (5) and self (1). On the tie, c
// comes first although a precedes it in the input.
TEST(TakeListRowOrder, NewestFirstWithStemsAfterTheirTop) {
    Take a = record("a.m4a");
    a.createdAt = at(10);
    Take b = record("b.m4a");
    b.createdAt = at(20);
    Take c = record("c.m4a");
    c.createdAt = at(10);
    Take stemOfB = stem(b, StemPart::bass, "b-bass.wav");
    stemOfB.createdAt = at(99);
    // A stem of a stem is not placed at all: seven takes go in and six rows come out, without
    // "x.wav".
    Take stemOfStem = stem(stemOfB, StemPart::drums, "x.wav");
    Take orphan = record("orphan.wav");
    orphan.stemOf = UUID::random();
    orphan.createdAt = at(5);
    Take self = record("self.wav");
    // A take that names itself as its source is treated as a top take and still gets a row.
    self.stemOf = self.id;
    self.createdAt = at(1);
    auto out = TakeList::rowOrder({a, stemOfB, b, c, stemOfStem, orphan, self});
    EXPECT_EQ(files(out), (std::vector<std::string>{"b.m4a", "b-bass.wav", "c.m4a", "a.m4a",
                                                    "orphan.wav", "self.wav"}));
    EXPECT_TRUE(TakeList::rowOrder({}).empty());
}

// The result is the highest number found plus one, over record titles and listed file names
// together: 2, 7, 5 and 9 give 10. The whole title must be the word, spaces and an integer, so
// "Take 3 (old)" and "Take 2.5" do not count, and neither does a tab as separator or a number too
// large to hold. A sign is accepted, and with -5 as the only number the next is -4. The Kelvin
// sign matches k when case is ignored.
TEST(TakeListNextTitle, CountsTakeNumbers) {
    struct Case {
        std::vector<std::string> titles;
        std::vector<std::string> listing;
        std::string next;
    };
    const Case cases[] = {
        {{"Take 2", "TAKE 7", "Take 3 (old)", "take  5 "}, {"Take 9.m4a"}, "Take 10"},
        {{"Take 3 (old)", "My Take 4"}, {}, "Take 1"},
        {{"Take 07"}, {}, "Take 8"},
        {{"Take 2.5"}, {}, "Take 1"},
        {{"Take -5"}, {}, "Take -4"},
        {{"Take +3"}, {}, "Take 4"},
        {{"Take"}, {"Take 12.wav", "Take 13"}, "Take 14"},
        {{"Take\t4"}, {}, "Take 1"},
        {{"TA\u212AE 4"}, {}, "Take 5"},
        {{"Take 99999999999999999999"}, {}, "Take 1"},
        {{}, {}, "Take 1"},
    };
    for (const auto& c : cases) {
        std::vector<Take> records;
        for (const auto& title : c.titles)
            records.push_back(record("f.m4a", title));
        EXPECT_EQ(TakeList::nextTitle(records, c.listing), c.next) << c.next;
    }
}

// The stem's source id fits both takes. It is placed once, after the first of them, and the twin
// still keeps its own entry.
TEST(TakeList, RepeatedIdsNeverPlaceATakeTwice) {
    Take a = record("a.m4a");
    Take twin = record("twin.m4a");
    twin.id = a.id;
    Take s = stem(a, StemPart::bass, "s.wav");
    std::vector<Take> takes{a, twin, s};
    EXPECT_EQ(files(TakeList::reconcile(takes, {"a.m4a", "twin.m4a", "s.wav"})),
              (std::vector<std::string>{"a.m4a", "s.wav", "twin.m4a"}));
    EXPECT_EQ(TakeList::rowOrder(takes).size(), 3u);
}

// Dates before the supported range collapse to distantPast, even the year 1500, while one beyond
// its end fails to parse. Reading such an early date and writing it again therefore gives year
// one.
TEST(Date, DistantPastIsWrittenAsYearOneAndEarlierDatesReadAsIt) {
    EXPECT_EQ(ISO8601::format(distantPast), "0001-01-01T00:00:00Z");
    for (const char* early :
         {"0001-01-01T00:00:00Z", "0000-01-01T00:00:00Z", "1500-06-01T12:00:00+02:00"})
        EXPECT_EQ(ISO8601::parse(early), distantPast) << early;
    EXPECT_FALSE(ISO8601::parse("2300-01-01T00:00:00Z"));
    EXPECT_LT(distantPast, *ISO8601::parse("1970-01-01T00:00:00Z"));
}
