// The parts card of the song page is the song's multitrack area.

#include <QLabel>
#include <QToolButton>

#include "app/multitrack/DAWModel.h"
#include "app/multitrack/views/DAWSection.h"
#include "app/multitrack/views/DAWSessionPicker.h"
#include "app/song/views/tests/SongPageFixture.h"
#include "app/window/SectionHeader.h"
#include "core/multitrack/DAWLibraryFiles.h"

using namespace cadrillo;
using testsupport::SongPageTest;

namespace {

using MultitrackCard = SongPageTest;

// Section and session are both stored before the page opens, so the card finds "Mix" in the song's
// folder by itself and no test code picks it.
TEST_F(MultitrackCard, ThePartsCardListsTheSongsSessionsUnderItsHeader) {
    changeStored([](SongMeta& meta) { meta.addSection("parts"); });
    Library lib = library();
    DAWLibraryFiles::createSession(lib, "Mix", songFolder);
    openPage(1100, 900);
    settleWidgets();
    auto* area = qobject_cast<DAWSection*>(page().card("parts"));
    ASSERT_TRUE(area);
    auto* header = area->findChild<SectionHeader*>();
    ASSERT_TRUE(header);
    EXPECT_EQ(header->title(), "DAW");
    EXPECT_TRUE(header->trailing()) << "the card's menu sits in the header";
    // The session arrives some turns after the card, and the model may not be there at first
    // either, so it is asked for before its session. Twenty rounds are the limit; the assert below
    // then fails instead of the test hanging.
    for (int round = 0; round < 20 && !(area->model() && area->model()->session()); ++round)
        settleWidgets();
    ASSERT_TRUE(area->model() && area->model()->session());
    EXPECT_EQ(area->picker()->button()->text(), "Mix");
}

}  // namespace
