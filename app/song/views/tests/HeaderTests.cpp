// The song header's writers, with the song record checked on disk.

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

#include "app/kit/BundledFonts.h"
#include "app/kit/EditableTitle.h"
#include "app/pages/ArtWell.h"
#include "app/song/views/SongHeader.h"
#include "app/song/views/tests/SongPageFixture.h"
#include "core/testing/SecondWriter.h"

using namespace cadrillo;
using testsupport::SongPageTest;
using testsupport::stampOf;

namespace {

class Header : public SongPageTest {
  protected:
    // The page is open before each test body, so a later changeStored() also tests that the open
    // header picks up the change.
    void SetUp() override {
        SongPageTest::SetUp();
        openPage();
    }
    SongHeader& header() { return *page().header(); }
    void typeBPM(const QString& text) {
        QLineEdit* field = header().bpmField();
        // With the old text selected, typing replaces it. Otherwise "96" would be added to "120".
        field->selectAll();
        // keyClicks sends nothing for an empty string, so clearing the field takes a real key on
        // the selection.
        if (text.isEmpty())
            QTest::keyClick(field, Qt::Key_Backspace);
        else
            QTest::keyClicks(field, text);
        QTest::keyClick(field, Qt::Key_Return);
        settleWidgets();
    }
};

TEST_F(Header, TheTempoIsKeptWithinItsRange) {
    struct Case {
        const char* typed;
        std::int64_t stored;
    };
    // Values outside 20 to 400 move to the nearer end: 19 becomes 20, 401 becomes 400. The ends
    // themselves are kept. The field must show the stored number too, not the one typed.
    for (const Case& c : {Case{"0", 20}, Case{"19", 20}, Case{"401", 400}, Case{"1000", 400},
                          Case{"20", 20}, Case{"400", 400}}) {
        typeBPM(QString::fromLatin1(c.typed));
        EXPECT_EQ(stored().bpm, MeterBPM(c.stored)) << c.typed;
        EXPECT_EQ(header().bpmField()->text(), QString::number(c.stored)) << c.typed;
    }
}

TEST_F(Header, TextThatIsNoNumberKeepsTheTempoAndOnlyAnEmptyFieldRemovesIt) {
    // The stamp says more than the tempo does: a rewrite of the same 120 would pass the value
    // check but still touch the file.
    const auto before = stampOf(songFolder / "song.json");
    typeBPM(QStringLiteral("abc"));
    EXPECT_EQ(stored().bpm, MeterBPM(120));
    EXPECT_EQ(stampOf(songFolder / "song.json"), before);
    EXPECT_EQ(header().bpmField()->text(), QStringLiteral("120"));

    // Entering the tempo already stored counts as no edit and writes nothing.
    typeBPM(QStringLiteral("120"));
    EXPECT_EQ(stampOf(songFolder / "song.json"), before);

    // An empty field means no tempo. It must not be read as 0 and raised to 20.
    typeBPM(QString());
    EXPECT_EQ(stored().bpm, std::nullopt);
    EXPECT_TRUE(header().bpmField()->text().isEmpty());
}

TEST_F(Header, ATempoEditKeepsWhatAnotherWriterStoredBetweenItsReadAndWrite) {
    // The other writer changes the key while the header changes the tempo. Both must be in the
    // record afterwards, so the edit may replace only its own field.
    testsupport::SecondWriter<SongMeta> other(library(), songFolder,
                                              [](SongMeta& meta) { meta.key = "E minor"; });
    typeBPM(QStringLiteral("96"));
    EXPECT_TRUE(other.finish());
    EXPECT_EQ(stored().bpm, MeterBPM(96));
    EXPECT_EQ(stored().key, "E minor");
}

TEST_F(Header, TheKeyIsStoredTrimmedAndLeavingTheFieldCommitsIt) {
    QLineEdit* key = header().keyField();
    key->setFocus();
    QTest::keyClicks(key, QStringLiteral(" Am "));
    // Focus moves on to the tempo field: the key field commits.
    header().bpmField()->setFocus();
    settleWidgets();
    EXPECT_EQ(stored().key, "Am");

    // Spaces alone trim to nothing, and the key is then removed, not stored as an empty string.
    header().keyField()->setFocus();
    header().keyField()->selectAll();
    QTest::keyClicks(header().keyField(), QStringLiteral("   "));
    QTest::keyClick(header().keyField(), Qt::Key_Return);
    settleWidgets();
    EXPECT_EQ(stored().key, std::nullopt);
}

TEST_F(Header, AFlushCommitsTheTempoDraft) {
    QLineEdit* field = header().bpmField();
    field->setFocus();
    field->selectAll();
    // There is no Return and no change of focus here, so the flush is the only thing that can
    // commit the draft.
    QTest::keyClicks(field, QStringLiteral("96"));
    models->texts.flushPendingSaves();
    settleWidgets();
    EXPECT_EQ(stored().bpm, MeterBPM(96));
}

TEST_F(Header, AnUncommonTimeSignatureIsOfferedLast) {
    QStringList offered;
    // 3/4 is already a common signature, so the list keeps its seven entries and names it once.
    for (const auto& meter : SongHeader::timeSignatureChoices({3, 4}))
        offered << QString::fromStdString(meter.description());
    EXPECT_EQ(offered, (QStringList{"2/4", "3/4", "4/4", "5/4", "6/8", "7/8", "12/8"}));
    changeStored([](SongMeta& meta) { meta.timeSignature = {9, 8}; });
    settleWidgets();
    QComboBox* menu = header().timeSignatureMenu();
    // 9/8 isn't among the seven, so it becomes the eighth entry, at index 7.
    ASSERT_EQ(menu->count(), 8);
    EXPECT_EQ(menu->itemText(7), QStringLiteral("9/8"));
    EXPECT_EQ(menu->currentText(), QStringLiteral("9/8"));

    // Choosing writes, also the signature already set.
    menu->activated(7);
    EXPECT_EQ(stored().timeSignature, (TimeSignature{9, 8}));
    header().statusMenu()->activated(3);
    EXPECT_EQ(stored().status, SongStatus::recording);
}

TEST_F(Header, IsCompactBelowNineHundredPoints) {
    // The limit is strict and the width may be a fraction: 899.5 is compact, 900 is not.
    EXPECT_TRUE(SongHeader::isCompact(899.5));
    EXPECT_FALSE(SongHeader::isCompact(900));
    // Nothing is settled between the resize and the checks, so the layout must switch during the
    // resize itself.
    header().resize(899, 300);
    EXPECT_TRUE(header().compact());
    EXPECT_EQ(header().artWell()->width(), 96);
    header().resize(900, 300);
    EXPECT_FALSE(header().compact());
    EXPECT_EQ(header().artWell()->width(), 120);
}

// The header crossing its compact width while the title is typed in: the same title, in
// the new size, with what was typed and the caret still in it.
TEST_F(Header, ATitleBeingTypedKeepsItsTextAcrossTheCompactWidth) {
    // The pointer is kept to show that the header goes on using this very widget. A rebuilt title
    // would lose the edit.
    EditableTitle* title = header().title();
    QTest::mouseClick(title->button(), Qt::LeftButton, {}, QPoint(10, 10));
    ASSERT_TRUE(title->isEditing());
    QTest::keyClicks(title->field(), QStringLiteral(" Again"));
    // Whatever width the header starts at, 800 to 1000 and back crosses the limit in both
    // directions.
    for (const int width : {800, 1000, 800}) {
        SCOPED_TRACE(width);
        header().resize(width, 300);
        ASSERT_EQ(header().compact(), SongHeader::isCompact(width));
        EXPECT_EQ(header().title(), title);
        EXPECT_TRUE(title->isEditing());
        // The song is called "Song" and " Again" was typed at its end. The same draft after each
        // width shows that the resize neither dropped nor committed it.
        EXPECT_EQ(title->draft(), QStringLiteral("Song Again"));
        EXPECT_EQ(title->field()->font(), Font::title(header().titleSize()));
    }
    EXPECT_EQ(stored().title, "Song") << "nothing is renamed until the edit ends";
}

TEST_F(Header, TheLocationNamesProjectAndUnsorted) {
    EXPECT_EQ(header().locationLabel()->text(), QStringLiteral("Band  \u203A  Unsorted"));
    // An ID that belongs to no song gives an empty text, not a half-filled location.
    EXPECT_TRUE(SongHeader::locationText(model->snapshot(), UUID::random()).isEmpty());
}

}  // namespace
