/*
 * Tests the button that records an idea into the Inbox, in its small and large looks. Both buttons
 * share one takes model, so a click on either must change the names, tips and enabled state of
 * both. The tests click, let the queued work run and follow the model's phase from recording
 * through saving to idle, then count what reached the Inbox.
 */
#include <gtest/gtest.h>

#include <QHBoxLayout>
#include <QTest>

#include "app/kit/Color.h"
#include "app/pages/IdeaRecordButton.h"
#include "app/testing/ShellFixture.h"
#include "app/testing/TakeRecordingFixture.h"
#include "core/library/Inbox.h"

namespace cadrillo {
namespace {

using namespace testsupport;

class IdeaButtonTest : public TakeRecordingTest {
  protected:
    void SetUp() override {
        open(clock, ClickEngine::offline(48000));
        small = std::make_unique<IdeaRecordButton>(*takes, false);
        large = std::make_unique<IdeaRecordButton>(*takes, true);
        small->show();
        large->show();
    }
    void TearDown() override {
        // The buttons refer to the takes model, so they go before the base class takes it down.
        small.reset();
        large.reset();
        TakeRecordingTest::TearDown();
    }
    // Lets the toggle's task, the permission answer and the start run.
    void run() {
        settle();
        settle();
    }
    // Counted in the library itself and not from the state of the model.
    std::size_t inboxSize() const {
        Library library = *model->library();
        return Inbox::inbox(library).size();
    }
    void expectEnabled(bool enabled) {
        EXPECT_EQ(small->isEnabled(), enabled);
        EXPECT_EQ(large->isEnabled(), enabled);
    }
    // Draws a fresh pair, owned by the row, so the buttons under test stay where they are. The new
    // ones take their look from the model's current phase.
    void picture(const std::string& name) {
        QWidget row;
        row.setAutoFillBackground(true);
        QPalette palette;
        palette.setColor(QPalette::Window, Color::ground());
        row.setPalette(palette);
        auto* layout = new QHBoxLayout(&row);
        layout->addWidget(new IdeaRecordButton(*takes, false));
        layout->addWidget(new IdeaRecordButton(*takes, true));
        row.show();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        const auto pictures = fs::path(CADRILLO_BINARY_DIR) / "pictures";
        fs::create_directories(pictures);
        grabbed(row).save(QString::fromStdString((pictures / name).string()));
    }

    // As a member it is there before SetUp and stays until after TearDown, so it outlasts the
    // recording.
    PrivatePulseAudio server;
    std::unique_ptr<IdeaRecordButton> small, large;
};

TEST_F(IdeaButtonTest, TwoQuickClicksRecordOneIdeaIntoTheInboxAndTheNextClickStopsIt) {
    EXPECT_EQ(small->toolTip(), "Record an idea into the Inbox (no click)");
    EXPECT_EQ(small->accessibleName(), "Record an idea");
    picture("idea-button.png");

    QTest::mouseClick(small.get(), Qt::LeftButton);
    // No events run between the clicks, so the second arrives before the first has started a
    // recording. It must neither start another nor cancel the first.
    QTest::mouseClick(small.get(), Qt::LeftButton);
    run();
    ASSERT_EQ(takes->phase(), TakesModel::Phase::recording);
    ASSERT_TRUE(takes->recording().recordingIdea());
    EXPECT_EQ(recordingFiles().size(), 2u) << "one recording and its note";
    EXPECT_EQ(large->accessibleName(), "Stop recording the idea");
    EXPECT_EQ(large->toolTip(), "Stop recording");
    expectEnabled(true);
    picture("idea-button-recording.png");
    ASSERT_TRUE(runUntil([&] { return recorded() > 0; }));

    QTest::mouseClick(large.get(), Qt::LeftButton);
    // Delivers just the waiting events and does not settle, since the saving phase would otherwise
    // be over before it could be checked.
    QCoreApplication::sendPostedEvents();
    ASSERT_EQ(takes->phase(), TakesModel::Phase::saving);
    EXPECT_TRUE(takes->recording().recordingIdea());
    expectEnabled(false);
    run();
    EXPECT_EQ(takes->phase(), TakesModel::Phase::idle);
    EXPECT_EQ(inboxSize(), 1u);
    // The idea went to the Inbox alone, not to the song as a take.
    EXPECT_TRUE(songTakes().empty());
    expectEnabled(true);
    EXPECT_EQ(small->accessibleName(), "Record an idea");
}

TEST_F(IdeaButtonTest, ASongTakeCountingInDisablesBothLooksUntilItIsDone) {
    setClick(1, false);
    takes->toggleRecording(songID, {});
    run();
    ASSERT_EQ(takes->phase(), TakesModel::Phase::countingIn);
    expectEnabled(false);
    // A disabled button ignores the click, so the count-in of the song goes on and no idea begins.
    QTest::mouseClick(small.get(), Qt::LeftButton);
    run();
    EXPECT_FALSE(takes->recording().recordingIdea());

    // The second toggle during the count-in calls the take off, which frees both buttons again.
    takes->toggleRecording(songID, {});
    run();
    ASSERT_EQ(takes->phase(), TakesModel::Phase::idle);
    expectEnabled(true);
    EXPECT_EQ(inboxSize(), 0u);
}

}  // namespace
}  // namespace cadrillo
