/*
 * Checks a checklist kept as plain text, where lines that read as items can be edited and the
 * others are carried along untouched. Each test parses a text, works on items through their ids or
 * positions, and compares the written text byte for byte. Untouched lines must come back exactly,
 * down to line endings and trailing spaces; a changed item is written anew from its parts. Ids
 * belong to one parsed document, so they have to be taken from the document being edited.
 */
#include <gtest/gtest.h>

#include <random>

#include "core/model/ChecklistDocument.h"

using namespace cadrillo;

namespace {

std::vector<std::string> itemTexts(const ChecklistDocument& doc) {
    std::vector<std::string> out;
    for (const auto& item : doc.items())
        out.push_back(item.text);
    return out;
}

}  // namespace

TEST(ChecklistDocument, UnchangedTextsComeBackByteForByte) {
    // The mix covers a missing final newline, several final newlines, CRLF, a capital X, and lines
    // that almost look like items.
    const char* texts[] = {
        "",
        "\n",
        "- [ ] Lyrics",
        "- [ ] Lyrics\n- [x] Demo\n",
        "- [ ] Lyrics\r\n- [X] Demo\r\n",
        "# Notes\r\n\r\nnothing to do here",
        "  * [X] Mix  \n+ [ ]\n1. numbered\n-[ ] no space\n- [xx] two\n- [ ]no space after\n",
        "\t- [ ] tabbed\n\n\n",
    };
    for (const char* text : texts) {
        auto doc = ChecklistDocument::parse(text);
        EXPECT_EQ(doc.text(), text) << text;
    }
}

TEST(ChecklistDocument, ReadsItemsAndLeavesNearMissesAlone) {
    auto doc = ChecklistDocument::parse(
        "  * [X] Mix  \r\n+ [ ]\n1. numbered\n-[ ] no space\n- [xx] two\n- [ ]no space\n- [ ]  two "
        "spaces");
    // The text is split at the line feed, so a carriage return stays with its line and is kept as
    // the item's line ending.
    ASSERT_EQ(doc.lines.size(), 7u);
    auto items = doc.items();
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].text, "Mix  ");
    EXPECT_TRUE(items[0].isDone);
    EXPECT_EQ(items[0].indent, "  ");
    EXPECT_EQ(items[0].bullet, "*");
    EXPECT_EQ(items[0].lineEnding, "\r");
    EXPECT_EQ(items[1].text, "");
    // One space after the bracket belongs to the marker; the second is part of the text.
    EXPECT_EQ(items[2].text, " two spaces");
    EXPECT_FALSE(doc.endsWithNewline);
    EXPECT_EQ(doc.progress(), (ChecklistProgress{1, 3}));
}

TEST(ChecklistDocument, ToggleRewritesOnlyTheChangedLine) {
    auto doc = ChecklistDocument::parse("  * [X] Mix  \r\nnote\n");
    auto id = doc.items()[0].id;
    doc.toggle(id);
    EXPECT_EQ(doc.text(), "  * [ ] Mix  \r\nnote\n");
    // The same id still finds the item after the first toggle. The mark comes back as a small x,
    // because a changed line is rebuilt and the original capital is not remembered.
    doc.toggle(id);
    EXPECT_EQ(doc.text(), "  * [x] Mix  \r\nnote\n");
}

TEST(ChecklistDocument, ChangedEmptyItemGetsItsSpace) {
    // The line has no space after the bracket and would be written back that way if left alone. A
    // rebuilt line puts the space in, even before an empty text.
    auto doc = ChecklistDocument::parse("- [ ]");
    doc.toggle(doc.items()[0].id);
    EXPECT_EQ(doc.text(), "- [x] ");
}

TEST(ChecklistDocument, SetTextJoinsLines) {
    auto doc = ChecklistDocument::parse("- [ ] a\n");
    auto id = doc.items()[0].id;
    doc.setText("two\nwords", id);
    EXPECT_EQ(doc.items()[0].text, "two words");
    // CRLF counts as one break and gives one space, and a lone carriage return counts as well. A
    // break left in the text would split the item in two at the next reading.
    doc.setText("crlf\r\npair\rcr", id);
    EXPECT_EQ(doc.items()[0].text, "crlf pair cr");
    doc.setText("same", UUID::random());  // unknown id changes nothing
    EXPECT_EQ(doc.items()[0].text, "crlf pair cr");
}

TEST(ChecklistDocument, AddItemPlacesAndEndsTheLine) {
    auto crlf = ChecklistDocument::parse("- [ ] a\r\n- [ ] b\r\nnotes\r\n");
    // The new item goes after the last item, not at the end of the text, and takes over the CRLF
    // ending around it.
    crlf.addItem("c");
    EXPECT_EQ(crlf.text(), "- [ ] a\r\n- [ ] b\r\n- [ ] c\r\nnotes\r\n");

    // The last line has no newline, so one must be added first or the item would run on from the
    // notes.
    auto notes = ChecklistDocument::parse("just notes");
    notes.addItem("first");
    EXPECT_EQ(notes.text(), "just notes\n- [ ] first\n");

    auto empty = ChecklistDocument::empty();
    empty.addItem("x");
    EXPECT_EQ(empty.text(), "- [ ] x\n");
}

TEST(ChecklistDocument, UncheckAllKeepsIndentAndBullet) {
    auto doc = ChecklistDocument::parse("  + [X] done\n* [ ] open  \n");
    doc.uncheckAll();
    EXPECT_EQ(doc.text(), "  + [ ] done\n* [ ] open  \n");
    // An item that is already open is not rebuilt, so its trailing spaces and CRLF survive.
    auto clean = ChecklistDocument::parse("* [ ] a  \r\n");
    clean.uncheckAll();
    EXPECT_EQ(clean.text(), "* [ ] a  \r\n");
}

TEST(ChecklistDocument, RemoveItemKeepsOtherLines) {
    auto doc = ChecklistDocument::parse("- [ ] a\n# head\n- [ ] b\n");
    doc.removeItem(doc.items()[0].id);
    EXPECT_EQ(doc.text(), "# head\n- [ ] b\n");
}

TEST(ChecklistDocument, MovesItemsAroundOtherLines) {
    auto doc = ChecklistDocument::parse("- [ ] A\n## heading\n- [x] B\n");
    // Items trade places among the lines that hold items, so the heading stays on the second line.
    doc.moveItem(doc.items()[1].id, -1);
    EXPECT_EQ(doc.text(), "- [x] B\n## heading\n- [ ] A\n");

    const std::string abc = "- [ ] A\n- [ ] B\n- [ ] C\n";
    // The destination counts positions before anything is taken out. For {0, 2} to 1, A leaves
    // from before the destination, so the insertion point drops to 0 and A and C land ahead of B.
    auto moved = [&](std::set<std::size_t> p, std::size_t d) {
        auto doc = ChecklistDocument::parse(abc);
        doc.moveItems(p, d);
        return itemTexts(doc);
    };
    using V = std::vector<std::string>;
    EXPECT_EQ(moved({0}, 3), (V{"B", "C", "A"}));
    EXPECT_EQ(moved({2}, 0), (V{"C", "A", "B"}));
    EXPECT_EQ(moved({0, 2}, 1), (V{"A", "C", "B"}));
    // A position that does not exist is ignored, and a destination past the end means the end.
    EXPECT_EQ(moved({7}, 0), (V{"A", "B", "C"}));
    EXPECT_EQ(moved({1}, 99), (V{"A", "C", "B"}));

    auto step = [&](long s) {
        auto doc = ChecklistDocument::parse(abc);
        doc.moveItem(doc.items()[0].id, s);
        return doc.text();
    };
    EXPECT_EQ(step(-1), abc);
    EXPECT_EQ(step(5), "- [ ] B\n- [ ] C\n- [ ] A\n");
}

TEST(ChecklistDocument, ProgressCountsOnlyItems) {
    auto doc = ChecklistDocument::parse("- [x] a\n- [ ] b\nplain\n");
    EXPECT_EQ(doc.progress(), (ChecklistProgress{1, 2}));
}

TEST(ChecklistDocument, ItemsGetFreshIdsAtEveryReading) {
    auto a = ChecklistDocument::parse("- [ ] a\n- [ ] a\n");
    auto b = ChecklistDocument::parse("- [ ] a\n");
    EXPECT_NE(a.items()[0].id, a.items()[1].id);
    EXPECT_NE(a.items()[0].id, b.items()[0].id);
}

TEST(ChecklistDocument, AnyTextRoundTrips) {
    // Texts made of the characters that matter to the grammar, and arbitrary bytes.
    const std::string alphabet = "-*+ [xX]\r\n\ta1.\xC3\xA9\xFF";
    // The fixed seed gives the same texts on each run, so a failure can be repeated.
    std::mt19937 rng(7);
    for (int round = 0; round < 2000; ++round) {
        std::string text(rng() % 40, ' ');
        for (auto& c : text)
            c = alphabet[rng() % alphabet.size()];
        auto doc = ChecklistDocument::parse(text);
        ASSERT_EQ(doc.text(), text);
        doc.uncheckAll();
        // Reading the written text again shows that rebuilt lines still parse and that none of
        // them reads as done.
        auto again = ChecklistDocument::parse(doc.text());
        EXPECT_EQ(again.progress().done, 0);
    }
}
