// The page opens with its header and the frames of its cards, then builds a card a turn
// of the event loop, top first; a page left meanwhile builds nothing more.

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QSignalSpy>
#include <QToolButton>

#include <algorithm>
#include <string>

#include "app/kit/Color.h"
#include "app/kit/PageAccent.h"
#include "app/multitrack/views/DAWSection.h"
#include "app/song/views/ChecklistView.h"
#include "app/song/views/CurrentTakePicker.h"
#include "app/song/views/SongHeader.h"
#include "app/song/views/TakesSection.h"
#include "app/song/views/TextSectionView.h"
#include "app/song/views/tests/SongPageFixture.h"
#include "app/songtools/views/GrowingTextEditor.h"
#include "app/songtools/views/KeyStrip.h"
#include "app/testing/LoadLibraryNow.h"
#include "app/window/PageColumns.h"
#include "app/window/SectionHeader.h"
#include "core/model/LibraryLayout.h"
#include "platform/audio/tests/WavWriting.h"

using namespace cadrillo;
using testsupport::SongPageTest;

namespace {

class BuildingPage : public SongPageTest {
  protected:
    void SetUp() override {
        SongPageTest::SetUp();
        writeFile(songFolder / "lyrics.md", "First line\n");
        writeFile(songFolder / "chords.md", "G  D  Em  C\n");
        writeFile(songFolder / LibraryLayout::checklistFileName, "- [ ] Demo\n");
        changeStored([](SongMeta& meta) { meta.sectionOrder = order; });
    }

    static int builtCards(const SongView& view) {
        return static_cast<int>(std::ranges::count_if(
            order, [&view](const std::string& id) { return view.card(id) != nullptr; }));
    }
    // The cards of every page still alive, built or not yet deleted.
    static int cardsAlive() {
        int alive = 0;
        for (QWidget* widget : QApplication::allWidgets())
            if (qobject_cast<TextSectionView*>(widget) || qobject_cast<ChecklistView*>(widget) ||
                qobject_cast<TakesSection*>(widget) || qobject_cast<DAWSection*>(widget))
                ++alive;
        return alive;
    }
    // One turn of the event loop, after what the pool has in hand.
    void oneTurn() {
        model->pool().waitForDone();
        QApplication::processEvents();
    }

    static inline const std::vector<std::string> order{"lyrics", "chords", "checklist", "takes",
                                                       "parts"};
};

TEST_F(BuildingPage, TheHeaderAndFramesShowAtOnceThenACardATurnTopFirst) {
    SongView& view = openPageUnfilled(1000, 1400);
    ASSERT_TRUE(view.header());
    EXPECT_FALSE(view.isFilled());
    EXPECT_EQ(builtCards(view), 0);
    auto* columns = view.findChild<PageColumns*>();
    ASSERT_TRUE(columns);
    // A frame with the card's title for each card, then "Add a section".
    const std::vector<QWidget*>& shown = columns->mainSections();
    ASSERT_EQ(shown.size() + columns->railSections().size(), order.size() + 1);
    auto* firstFrame = qobject_cast<SectionHeader*>(shown.front());
    ASSERT_TRUE(firstFrame);
    EXPECT_EQ(firstFrame->title(), QStringLiteral("Lyrics"));
    savePicture(window.get(), "song-page-frames.png");

    QSignalSpy filled(&view, &SongView::filled);
    int built = 0;
    std::vector<std::string> builtOrder;
    for (int round = 0; round < 200 && !view.isFilled(); ++round) {
        oneTurn();
        const int now = builtCards(view);
        EXPECT_LE(now - built, 1) << "more than one card built in a turn";
        if (now > built)
            for (const std::string& id : order)
                if (view.card(id) && std::ranges::find(builtOrder, id) == builtOrder.end())
                    builtOrder.push_back(id);
        built = now;
    }
    ASSERT_TRUE(view.isFilled());
    EXPECT_EQ(filled.count(), 1);
    EXPECT_EQ(builtOrder, order);

    // Whole, in the page's order: each card in its place and no frame left.
    std::vector<QWidget*> sections = columns->mainSections();
    sections.insert(sections.end(), columns->railSections().begin(), columns->railSections().end());
    std::vector<std::string> cardsShown;
    for (QWidget* section : sections) {
        EXPECT_FALSE(qobject_cast<SectionHeader*>(section)) << "a frame is left";
        const QString name = section->objectName();
        if (name.startsWith(QStringLiteral("card.")))
            cardsShown.push_back(name.mid(5).toStdString());
    }
    std::vector<std::string> expected = order;
    for (const std::string& id : page().pageModel().railSections())
        std::erase(expected, id);
    for (const std::string& id : page().pageModel().railSections())
        expected.push_back(id);
    EXPECT_EQ(cardsShown, expected);
    for (const std::string& id : order)
        EXPECT_TRUE(view.card(id)->isVisible()) << id;
    EXPECT_EQ(qobject_cast<TextSectionView*>(view.card("lyrics"))->editor()->toPlainText(),
              QStringLiteral("First line\n"));
    settleWidgets();
    savePicture(window.get(), "song-page-built.png");
}

// The Takes card shows before its rows, which come a few a turn of their own: the card
// after it, and the page's being filled, wait for them. A page closed while they come
// makes no more and goes whole.
TEST_F(BuildingPage, TheTakesCardsRowsComeInTurnsBeforeTheNextCard) {
    changeStored([this](SongMeta& meta) {
        for (int t = 1; t <= 5; ++t) {
            const std::string file = "take" + std::to_string(t) + ".wav";
            testsupport::writeFloatWAV(LibraryLayout::takesFolder(songFolder) / file,
                                       {std::vector<float>(8000, 0.1f)}, 8000);
            meta.takes.emplace_back(UUID::random(), file, "Take " + std::to_string(t),
                                    Date(std::chrono::seconds(1000 + t)));
        }
    });
    for (const bool closed : {false, true}) {
        SCOPED_TRACE(closed ? "closed while the rows come" : "built whole");
        SongView& view = openPageUnfilled(1000, 1400);
        TakesSection* takes = nullptr;
        std::vector<std::size_t> rowsSeen;
        for (int round = 0; round < 200 && !view.isFilled(); ++round) {
            oneTurn();
            if (!takes && view.card("takes")) {
                takes = view.card("takes")->findChild<TakesSection*>();
                ASSERT_TRUE(takes);
                EXPECT_TRUE(takes->rows().empty()) << "the card and its rows in one turn";
            }
            if (!takes) continue;
            if (rowsSeen.empty() || rowsSeen.back() != takes->rows().size())
                rowsSeen.push_back(takes->rows().size());
            if (!takes->isBuilding()) continue;
            EXPECT_FALSE(view.card("parts")) << "the next card came while the rows did";
            EXPECT_FALSE(view.isFilled());
            if (closed && !takes->rows().empty()) break;
        }
        if (closed) {
            ASSERT_TRUE(takes && takes->isBuilding());
            window.reset();
            for (int round = 0; round < 10; ++round)
                oneTurn();
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            EXPECT_EQ(cardsAlive(), 0);
            continue;
        }
        ASSERT_TRUE(view.isFilled());
        EXPECT_TRUE(view.card("parts"));
        EXPECT_EQ(rowsSeen, (std::vector<std::size_t>{0, 2, 4, 5}));
        settleWidgets();
        savePicture(window.get(), "song-page-built-with-takes.png");
        window.reset();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// What comes after the page is filled takes the room it was given there: the chords
// card's key shows with the chords read, not half a second later, and the header's
// current-take line waits, empty, for the song's first take. No card moves under the
// pointer.
TEST_F(BuildingPage, LateContentTakesTheRoomItWasGivenAndNoCardMoves) {
    SongView& view = openPage(1000, 1400);
    settleWidgets();
    const auto places = [&] {
        std::vector<QRect> at;
        for (const std::string& id : order) {
            const QWidget* card = view.card(id);
            at.emplace_back(card ? QRect(card->mapTo(&view, QPoint()), card->size()) : QRect());
        }
        return at;
    };
    auto* chords = qobject_cast<TextSectionView*>(view.card("chords"));
    ASSERT_TRUE(chords && chords->keyStrip());
    const KeyStrip& strip = *chords->keyStrip();
    EXPECT_FALSE(strip.hintLabel()->isVisible()) << "the hint shows above the chords";
    EXPECT_TRUE(strip.keyLineLabel()->isVisible());
    EXPECT_EQ(strip.keyLineLabel()->text(), QStringLiteral("G major"));
    auto* picker = view.header()->findChild<CurrentTakePicker*>();
    ASSERT_TRUE(picker);
    EXPECT_FALSE(picker->isVisible()) << "a song without a take shows no current take";
    const std::vector<QRect> first = places();
    savePicture(window.get(), "song-page-filled-before-a-take.png");

    // The key strip's pause after typing passes.
    clock->advance(KeyStripModel::pause);
    settleWidgets();
    EXPECT_EQ(places(), first) << "the key moved the cards";
    EXPECT_EQ(strip.keyLineLabel()->text(), QStringLiteral("G major"));

    // The first take is filed.
    changeStored([this](SongMeta& meta) {
        testsupport::writeFloatWAV(LibraryLayout::takesFolder(songFolder) / "take.wav",
                                   {std::vector<float>(8000, 0.1f)}, 8000);
        meta.takes.emplace_back(UUID::random(), "take.wav", "Take 1",
                                Date(std::chrono::seconds(1000)));
    });
    settleWidgets();
    ASSERT_TRUE(picker->isVisible());
    EXPECT_EQ(picker->menuButton()->text(), QStringLiteral("None  \u2195"));
    const std::vector<QRect> filed = places();
    // The Takes card grows by its row, below its top: what stands above it stays.
    const auto takes = static_cast<std::size_t>(std::ranges::find(order, "takes") - order.begin());
    for (std::size_t i = 0; i <= takes; ++i)
        EXPECT_EQ(filed[i].topLeft(), first[i].topLeft()) << order[i];
    savePicture(window.get(), "song-page-after-its-first-take.png");
}

// Closed, or another song chosen, after the first card: the page left builds nothing more
// with its turns still queued, and goes whole; the other song's page is built as usual.
TEST_F(BuildingPage, APageLeftWhileBeingBuiltBuildsNothingMore) {
    Library handle = library();
    PackageFolders folders(handle);
    const fs::path other = folders.createSong("Other", songFolder.parent_path(), std::nullopt);
    loadLibraryNow(*model);
    const UUID otherID = handle.readMeta<SongMeta>(other).meta.id;
    for (const bool closed : {true, false}) {
        SCOPED_TRACE(closed ? "the window closed" : "another song chosen");
        models->selection.setSelection(SidebarItem::song(songID));
        QPointer<SongView> left = &openPageUnfilled();
        for (int round = 0; round < 50 && builtCards(*left) == 0; ++round)
            oneTurn();
        ASSERT_EQ(builtCards(*left), 1);
        if (closed)
            window.reset();
        else
            models->selection.setSelection(SidebarItem::song(otherID));
        for (int round = 0; round < 20; ++round)
            oneTurn();
        if (left) {
            // Hidden and still to be deleted: it built nothing meanwhile.
            EXPECT_EQ(builtCards(*left), 1);
            EXPECT_FALSE(left->isFilled());
        }
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(left);
        settle();
        if (closed) {
            EXPECT_EQ(cardsAlive(), 0);
            continue;
        }
        waitUntilFilled();
        EXPECT_EQ(page().song().id(), otherID);
        // The other song's cards alone: lyrics, checklist and takes.
        EXPECT_EQ(cardsAlive(), 3);
        window.reset();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// The cover is decoded on the pool for the page's accent: the page takes it when it is
// back, and a page gone by then never does.
TEST_F(BuildingPage, TheCoversAccentComesFromThePoolAndAPageGoneTakesNone) {
    testsupport::writePPM(songFolder / "art.ppm", 30, 10, {0.9, 0.1, 0.1});
    changeStored([](SongMeta& meta) { meta.artFile = "art.ppm"; });
    SongView& view = openPageUnfilled();
    EXPECT_EQ(PageAccent::of(&view), Color::defaultAccent()) << "not decoded on the main thread";
    waitUntilFilled();
    settle();
    const QColor accent = PageAccent::of(&page());
    EXPECT_NE(accent, Color::defaultAccent());
    EXPECT_GT(accent.red(), accent.blue());
    window.reset();

    // Another cover, so it is decoded again, and the page closed before it is.
    testsupport::writePPM(songFolder / "art.ppm", 40, 10, {0.1, 0.1, 0.9});
    loadLibraryNow(*model);
    openPageUnfilled();
    window.reset();
    settle();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(model->errorMessage());
}

}  // namespace
