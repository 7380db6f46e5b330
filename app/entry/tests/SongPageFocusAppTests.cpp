// The song page in the application main() builds keeps the keyboard focus in the card
// being typed in while the window narrows or widens across the width where the page goes
// from two columns to one: what is typed next lands in the card, never in the sidebar.

#include <gtest/gtest.h>

#include <QApplication>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextCursor>

#include <memory>
#include <string>

#include "app/entry/AppDelegate.h"
#include "app/entry/CadrillworkApp.h"
#include "app/library/LibraryModels.h"
#include "app/library/LibrarySelection.h"
#include "app/library/SidebarItem.h"
#include "app/shell/MainWindow.h"
#include "app/song/views/SongView.h"
#include "app/song/views/TextSectionView.h"
#include "app/songtools/views/GrowingTextEditor.h"
#include "app/testing/LibraryWindowAppFixture.h"
#include "app/testing/Pictures.h"
#include "core/testing/PrivatePulseAudio.h"

namespace cadrillo {
namespace {

namespace fs = std::filesystem;

// A song with lyrics, chords and a checklist, which goes beside them on a wide page.
class SongPageFocusApp : public testsupport::LibraryWindowAppTest {
  protected:
    void SetUp() override {
        SongWithKeys start = makeSongWithKeys();
        start.library.updateMeta<SongMeta>(start.folder, [](SongMeta& meta) {
            meta.sectionOrder = {"lyrics", "chords", "checklist"};
        });
        testsupport::writeFile(start.folder / "lyrics.md", "First line\nSecond line\n");
        testsupport::writeFile(start.folder / "chords.md", "C Am F G\n");
        songID = start.library.readSongMeta(start.folder).meta.id;
        app = std::make_unique<CadrillworkApp>(*defaults, services());
        await(app->delegate().models().opening.open(dir / "Lib", false));
        window().resize(wide, 900);
        window().show();
        activate();
        pump();
        app->delegate().models().selection.setSelection(SidebarItem::song(songID));
        for (int round = 0; round < 100 && !(page() && page()->isFilled()); ++round)
            pump();
        ASSERT_TRUE(page() && page()->isFilled());
    }
    void TearDown() override {
        pump();
        app.reset();
    }

    MainWindow& window() { return app->mainWindow(); }
    SongView* page() { return window().findChild<SongView*>(); }
    GrowingTextEditor* editor(const std::string& sectionID) {
        auto* card = qobject_cast<TextSectionView*>(page()->card(sectionID));
        return card ? card->editor() : nullptr;
    }
    void activate() {
        window().activateWindow();
        QApplication::setActiveWindow(&window());
    }
    void setWidth(int width) {
        window().resize(width, 900);
        pump();
    }
    // A key as the desktop hands it to the application: to whatever has the focus.
    void type(Qt::Key key) {
        QTest::keyClick(window().windowHandle(), key);
        pump();
    }

    // Window widths either side of the page's change of columns.
    static constexpr int wide = 1600;
    static constexpr int narrow = 1250;

    // The on-screen keyboard and the takes sound; without an output an alert would hold
    // the window.
    testsupport::PrivatePulseAudio server;
    UUID songID;
    std::unique_ptr<CadrillworkApp> app;
};

TEST_F(SongPageFocusApp, TheCardBeingTypedInKeepsTheFocusAsTheColumnsChange) {
    struct Case {
        const char* card;
        int from;
        int to;
        Qt::Key key;
        QChar typed;
    };
    const Case cases[] = {
        {"lyrics", wide, narrow, Qt::Key_Q, 'q'},
        {"lyrics", narrow, wide, Qt::Key_W, 'w'},
        {"chords", wide, narrow, Qt::Key_E, 'e'},
        {"chords", narrow, wide, Qt::Key_R, 'r'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.card) + (c.from == wide ? " narrowing" : " widening"));
        setWidth(c.from);
        ASSERT_EQ(page()->railShown(), c.from == wide);
        activate();
        GrowingTextEditor* field = editor(c.card);
        ASSERT_TRUE(field);
        QTest::mouseClick(field->viewport(), Qt::LeftButton);
        pump();
        ASSERT_EQ(QApplication::focusWidget(), field);
        field->moveCursor(QTextCursor::End);
        const QString before = field->toPlainText();

        setWidth(c.to);
        ASSERT_EQ(page()->railShown(), c.to == wide) << "the columns never changed";
        EXPECT_EQ(QApplication::focusWidget(), field);
        type(c.key);
        EXPECT_EQ(field->toPlainText(), before + c.typed) << "the key went elsewhere";
        EXPECT_EQ(*app->delegate().models().selection.selection(), SidebarItem::song(songID));
        if (c.from == wide && std::string(c.card) == "chords")
            testsupport::savePicture(&window(), "song-page-narrowed-while-typing-chords.png");
    }
}

}  // namespace
}  // namespace cadrillo
