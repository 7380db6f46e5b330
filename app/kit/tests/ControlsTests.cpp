// The controls the pages share, driven by keys and the mouse on the offscreen platform:
// the editable title, the commit slider, the debouncer on fake time and the notices.

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QStyleOptionSlider>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "app/base/ThemeTone.h"
#include "app/kit/BlankClick.h"
#include "app/kit/Color.h"
#include "app/kit/CommitSlider.h"
#include "app/kit/DamagedBanner.h"
#include "app/kit/DarkScheme.h"
#include "app/kit/Debouncer.h"
#include "app/kit/EditableTitle.h"
#include "app/kit/LoadFailedNotice.h"
#include "app/kit/SectionLoadNotice.h"
#include "app/kit/StillLoadingLabel.h"
#include "app/kit/SymbolLabel.h"
#include "app/testing/ShellFixture.h"

using namespace cadrillo;
using namespace std::chrono_literals;

namespace {

// Names the tests use without declaring, such as clock and models, are members inherited from
// ShellTest.
class Controls : public testsupport::ShellTest {};

// A title in a window of its own, with every commit recorded.
struct TitleWindow {
    // The window is declared before the view and the button because members are built in that
    // order and both take it as their parent. It also deletes them.
    explicit TitleWindow(const QString& title) : view(new EditableTitle(title, 28, {}, &window)) {
        window.resize(400, 200);
        view->setGeometry(0, 0, 400, 120);
        view->onCommit = [this](const QString& name) { commits << name; };
        window.show();
        window.activateWindow();
        // A widget has the keyboard focus only while its window is active, so the checks of
        // hasFocus and the commits on leaving depend on this.
        QApplication::setActiveWindow(&window);
    }
    void click() { QTest::mouseClick(view->button(), Qt::LeftButton, {}, QPoint(10, 10)); }
    // Moves the focus to another widget of the same window, then processes events so that work
    // queued by the loss of focus has run before the test looks.
    void leave() {
        outside->setFocus(Qt::MouseFocusReason);
        QApplication::processEvents();
    }
    QWidget window;
    EditableTitle* view;
    // This initialiser runs before the constructor's body, so the button is already a child when
    // the window is shown and becomes visible with it. A hidden widget could not take the focus in
    // leave().
    QPushButton* outside = new QPushButton(QStringLiteral("Elsewhere"), &window);
    QStringList commits;
};

TEST_F(Controls, TitleCommitsATrimmedNewNameOnceOnReturn) {
    TitleWindow t(QStringLiteral("Old Name"));
    EXPECT_FALSE(t.view->isEditing());
    t.click();
    ASSERT_TRUE(t.view->isEditing());
    EXPECT_TRUE(t.view->field()->hasFocus());
    // With everything selected, the typed text replaces the old name instead of being added to it.
    t.view->field()->selectAll();
    QTest::keyClicks(t.view->field(), QStringLiteral(" New Name "));
    QTest::keyClick(t.view->field(), Qt::Key_Return);
    // Only the reported name is trimmed; the draft checked below still has both of its spaces.
    EXPECT_EQ(t.commits, QStringList{"New Name"});
    // Return keeps the field open, with the draft as typed.
    EXPECT_TRUE(t.view->isEditing());
    EXPECT_EQ(t.view->draft(), " New Name ");

    // The caller renames: leaving commits again, but reports nothing new.
    t.view->setTitle(QStringLiteral("New Name"));
    // The field still holds the name with its spaces, but trimmed it equals the title set just
    // above, so no second commit is recorded.
    t.leave();
    EXPECT_FALSE(t.view->isEditing());
    EXPECT_EQ(t.commits, QStringList{"New Name"});
}

TEST_F(Controls, TitleDraftsThatChangeNothingReportNothing) {
    struct Case {
        const char* typed;
        const char* draftAfter;
    };
    // Blank text falls back to the title, so the draft reads "Song" again. "Song " equals the
    // title once trimmed, so nothing is reported, yet the draft keeps its space. The last case
    // types the very same title over itself.
    const Case cases[] = {{"   ", "Song"}, {"Song ", "Song "}, {"Song", "Song"}};
    for (const Case& test : cases) {
        SCOPED_TRACE(test.typed);
        TitleWindow t(QStringLiteral("Song"));
        t.click();
        t.view->field()->selectAll();
        QTest::keyClicks(t.view->field(), QString::fromUtf8(test.typed));
        t.leave();
        EXPECT_TRUE(t.commits.isEmpty());
        EXPECT_FALSE(t.view->isEditing());
        EXPECT_EQ(t.view->draft(), test.draftAfter);
    }
}

TEST_F(Controls, TitlePastedLinesAreJoinedAndCommitted) {
    TitleWindow t(QStringLiteral("Song"));
    t.click();
    t.view->field()->selectAll();
    // Three kinds of line break are pasted: a line feed, a carriage return with a line feed, and
    // the Unicode line separator. Each is dropped with nothing put in its place, which is why the
    // words run together.
    t.view->field()->insertPlainText(QStringLiteral("First\nSecond\r\nThird\u2028"));
    // Neither Return nor leave() is used here: the breaks in the pasted text must by themselves
    // end the editing and commit.
    QApplication::processEvents();
    EXPECT_EQ(t.view->draft(), "FirstSecondThird");
    EXPECT_FALSE(t.view->isEditing());
    EXPECT_EQ(t.commits, QStringList{"FirstSecondThird"});
}

TEST_F(Controls, TitleKeepsWhatIsTypedWhileTheTitleChangesUnderIt) {
    TitleWindow t(QStringLiteral("Song"));
    t.click();
    // Nothing is selected first, so this also checks that the cursor opens at the end of the
    // title: "Song" becomes "Song Two".
    QTest::keyClicks(t.view->field(), QStringLiteral(" Two"));
    t.view->setTitle(QStringLiteral("Synced"));
    EXPECT_EQ(t.view->field()->toPlainText(), "Song Two");
    t.leave();
    EXPECT_EQ(t.commits, QStringList{"Song Two"});

    // With the button shown, a new title replaces the draft.
    t.view->setTitle(QStringLiteral("Renamed"));
    EXPECT_EQ(t.view->draft(), "Renamed");
}

TEST_F(Controls, FlushRequestsCommitOnlyWhileTheFieldIsOpen) {
    // The models member is used below, so the model has to be made before the title is tied to its
    // texts.
    makeModel();
    TitleWindow t(QStringLiteral("Song"));
    t.view->followFlushRequests(models->texts);
    models->texts.flushPendingSaves();
    EXPECT_TRUE(t.commits.isEmpty());

    t.click();
    QTest::keyClicks(t.view->field(), QStringLiteral(" Draft"));
    // The same request that recorded nothing while the button was shown now commits the draft.
    // Unlike leaving, it keeps the field open, so a save in the background does not interrupt the
    // typing.
    models->texts.flushPendingSaves();
    EXPECT_EQ(t.commits, QStringList{"Song Draft"});
    EXPECT_TRUE(t.view->isEditing());
}

TEST_F(Controls, JustCreatedTitleOpensInTheField) {
    QWidget window;
    auto* view = new EditableTitle(QStringLiteral("New Song"), 28, {}, &window);
    // This has to be set before the window is shown, since it is the title's appearing that opens
    // the field. No click follows.
    view->setFocusOnAppear(true);
    window.show();
    EXPECT_TRUE(view->isEditing());
    EXPECT_EQ(view->field()->toPlainText(), "New Song");
}

TEST_F(Controls, JustCreatedTitleIsReplacedByTypingAndReturnEndsEditing) {
    QWidget window;
    auto* view = new EditableTitle(QStringLiteral("New Project"), 28, {}, &window);
    QStringList commits;
    view->onCommit = [&commits](const QString& name) { commits << name; };
    view->setFocusOnAppear(true);
    window.show();
    window.activateWindow();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(view->isEditing());
    // There is no selectAll here: the typing replaces "New Project" only if the field opened with
    // its text selected.
    QTest::keyClicks(view->field(), QStringLiteral("Harbor Band"));
    EXPECT_EQ(view->draft(), "Harbor Band");
    // Return closes the field of a title that opened by itself, whereas in a title opened by a
    // click it commits and leaves the field open.
    QTest::keyClick(view->field(), Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_FALSE(view->isEditing());
    EXPECT_EQ(commits, QStringList{"Harbor Band"});
}

TEST_F(Controls, BlankClickOnThePageEndsEditingAndCommits) {
    TitleWindow t(QStringLiteral("Song"));
    // The click below goes straight to the window and the test moves no focus itself, so it is
    // this handler that has to close the field.
    endsEditingOnBlankClick(&t.window);
    t.click();
    QTest::keyClicks(t.view->field(), QStringLiteral(" Two"));
    // Below the title, where no control is.
    QTest::mouseClick(&t.window, Qt::LeftButton, {}, QPoint(390, 190));
    EXPECT_FALSE(t.view->isEditing());
    EXPECT_EQ(t.commits, QStringList{"Song Two"});
}

TEST_F(Controls, TitleButtonShowsAtMostSixLines) {
    const QString one = QStringLiteral("Word");
    QStringList words;
    for (int i = 0; i < 40; ++i)
        words << one;
    EditableTitle longTitle(words.join(' '), 28);
    EditableTitle shortTitle(one, 28);
    // The height of a one-word title in the same font and width serves as the unit, so the test
    // needs no pixel height of its own.
    const int line = shortTitle.button()->heightForWidth(120);
    // Forty words need far more than six lines at this width. The equality also rules out fixed
    // padding: with a line height h and padding p the long title would measure 6h + p, but six
    // short ones 6h + 6p.
    EXPECT_EQ(longTitle.button()->heightForWidth(120), 6 * line);
}

// A drag of the slider: pressed, moved through the positions, released.
void drag(CommitSlider& view, std::initializer_list<int> positions) {
    // While the slider is down each new position is sent as sliderMoved, and letting go sends
    // sliderReleased. These are the signals of a mouse drag, without any pixel positions to work
    // out.
    view.slider()->setSliderDown(true);
    for (int position : positions)
        view.slider()->setSliderPosition(position);
    view.slider()->setSliderDown(false);
}

TEST_F(Controls, SliderCommitsOncePerDragAndOnlyAChangedNumber) {
    std::vector<std::int64_t> commits;
    CommitSlider view(QStringLiteral("Swing"), 10, 0, 100, 1);
    view.commit = [&](std::int64_t value) { commits.push_back(value); };

    // The drag passes through 11 and 12 but ends on 10, where it began, so there is no change to
    // commit and the draft is dropped.
    drag(view, {11, 12, 11, 10});
    EXPECT_TRUE(commits.empty());
    EXPECT_FALSE(view.draft());

    // The slider's own value is read rather than written as a number, so the check after the drag
    // does not depend on how the slider maps its positions to the numbers shown.
    const int before = view.slider()->value();
    view.slider()->setSliderDown(true);
    view.slider()->setSliderPosition(37);
    EXPECT_EQ(view.shownText(), "37");
    view.slider()->setSliderDown(false);
    EXPECT_EQ(commits, std::vector<std::int64_t>{37});
    // Until the caller passes it back, the slider shows the old value.
    EXPECT_EQ(view.shownText(), "10");
    EXPECT_EQ(view.slider()->value(), before);
}

TEST_F(Controls, SliderClickOnTheThumbCommitsNothing) {
    std::vector<std::int64_t> commits;
    QWidget window;
    auto* view = new CommitSlider(QStringLiteral("Fills"), 50, 0, 100, 1, {}, &window);
    view->commit = [&](std::int64_t value) { commits.push_back(value); };
    view->resize(400, 30);
    window.show();
    // QSlider's initStyleOption is protected, so the option is filled in by hand. The range and
    // position must match the slider's, because the style works out the thumb's rectangle from
    // them.
    QStyleOptionSlider option;
    option.initFrom(view->slider());
    option.orientation = Qt::Horizontal;
    option.minimum = view->slider()->minimum();
    option.maximum = view->slider()->maximum();
    option.sliderPosition = view->slider()->sliderPosition();
    option.sliderValue = view->slider()->value();
    const QRect thumb = view->slider()->style()->subControlRect(
        QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, view->slider());
    // Pressing and releasing at the centre of the thumb does not move it. This goes through the
    // real mouse handling, which drag() passes by.
    QTest::mouseClick(view->slider(), Qt::LeftButton, {}, thumb.center());
    EXPECT_TRUE(commits.empty());
    EXPECT_FALSE(view->draft());
}

TEST_F(Controls, SliderStepsAndFormatShowDuringTheDrag) {
    std::vector<std::int64_t> commits;
    CommitSlider view(QStringLiteral("Density"), 50, 0, 100, 5,
                      [](std::int64_t value) { return QString::number(value) + "%"; });
    view.commit = [&](std::int64_t value) { commits.push_back(value); };
    view.slider()->setSliderDown(true);
    // One position of the slider is one step of 5, so a single move takes 50 to 55. The format
    // adds the percent sign to the shown text only; the commit receives the plain number.
    view.slider()->setSliderPosition(view.slider()->sliderPosition() + 1);
    EXPECT_EQ(view.shownText(), "55%");
    view.slider()->setSliderDown(false);
    EXPECT_EQ(commits, std::vector<std::int64_t>{55});
}

TEST_F(Controls, DebouncerRunsTheLastActionOnceAfterThePause) {
    std::vector<int> runs;
    Debouncer debouncer(clock);
    for (int i = 1; i <= 3; ++i) {
        // The actions are scheduled at 0, 200 and 400 ms, and each replaces the one before it. The
        // clock stands at 600 ms after the loop, when the first would have been due, and still
        // nothing has run.
        debouncer.schedule(600ms, [&runs, i] { runs.push_back(i); });
        clock->advance(200ms);
    }
    EXPECT_TRUE(runs.empty());
    // The last action is due at 400 + 600 = 1000 ms. This step reaches 999 and the next one 1000,
    // so the wait is checked to the millisecond.
    clock->advance(399ms);
    EXPECT_TRUE(runs.empty());
    clock->advance(1ms);
    EXPECT_EQ(runs, std::vector<int>{3});
    EXPECT_EQ(clock->firedAt().back(), std::chrono::milliseconds(1000));
    clock->advance(5s);
    EXPECT_EQ(runs, std::vector<int>{3});
}

TEST_F(Controls, DebouncerFlushCancelAndReschedule) {
    std::vector<std::string> runs;
    Debouncer debouncer(clock);

    // Flush runs at once, and not again when the wait would have ended.
    debouncer.schedule(600ms, [&] { runs.push_back("flushed"); });
    debouncer.flush();
    EXPECT_EQ(runs, std::vector<std::string>{"flushed"});
    clock->advance(1s);
    // With nothing waiting, a flush runs nothing; the action that was already flushed is not kept
    // for a second run.
    debouncer.flush();
    EXPECT_EQ(runs.size(), 1u);

    // Cancel drops it for good.
    debouncer.schedule(600ms, [&] { runs.push_back("cancelled"); });
    debouncer.cancel();
    clock->advance(1s);
    debouncer.flush();
    EXPECT_EQ(runs.size(), 1u);

    // An action that schedules again leaves the new one waiting its full delay.
    debouncer.schedule(600ms, [&] {
        runs.push_back("first");
        debouncer.schedule(600ms, [&] { runs.push_back("second"); });
    });
    clock->advance(600ms);
    EXPECT_EQ(runs.back(), "first");
    EXPECT_TRUE(debouncer.isPending());
    clock->advance(599ms);
    EXPECT_EQ(runs.back(), "first");
    clock->advance(1ms);
    EXPECT_EQ(runs.back(), "second");

    // A debouncer that goes away while waiting never runs its action.
    auto gone = std::make_unique<Debouncer>(clock);
    // The clock goes on past the time the action was due, so the check would catch a timer left
    // behind by the destroyed debouncer.
    gone->schedule(600ms, [&] { runs.push_back("gone"); });
    gone.reset();
    clock->advance(1s);
    EXPECT_EQ(runs.back(), "second");
}

TEST_F(Controls, NoticesSayWhatIsDamagedAndRetry) {
    DamagedBanner banner(QStringLiteral("song"), QStringLiteral("song.json"));
    EXPECT_EQ(banner.label()->text(),
              "This song's settings file (song.json) couldn't be read, so defaults are shown. "
              "Your next change saves a fresh copy; the old file is kept as song.json.damaged");
    EXPECT_TRUE(banner.label()->textLabel()->wordWrap());

    int retries = 0;
    LoadFailedNotice failed(QStringLiteral("Verse.txt"), [&] { ++retries; });
    EXPECT_EQ(failed.label()->text(),
              "Couldn't read Verse.txt. Nothing will be saved until it loads.");
    EXPECT_EQ(failed.tryAgain()->text(), "Try Again");
    QTest::mouseClick(failed.tryAgain(), Qt::LeftButton);
    // A second click must retry again: the notice stays usable after the first attempt.
    QTest::mouseClick(failed.tryAgain(), Qt::LeftButton);
    EXPECT_EQ(retries, 2);

    // The section's state decides what the notice shows: nothing when loaded, a LoadFailedNotice
    // when failed, and a StillLoadingLabel while arriving.
    SectionLoadNotice loaded(SectionLoad::loaded("words"), QStringLiteral("Verse.txt"), [] {});
    EXPECT_FALSE(loaded.shown());
    int sectionRetries = 0;
    SectionLoadNotice broken(SectionLoad::failed("disk error"), QStringLiteral("Verse.txt"),
                             [&] { ++sectionRetries; });
    // The cast gives null both for another kind of widget and for no widget, so the assertion
    // stops the test before the pointer is used. The sentence expected below names the file but
    // not the reason, "disk error".
    auto* notice = qobject_cast<LoadFailedNotice*>(broken.shown());
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->label()->text(),
              "Couldn't read Verse.txt. Nothing will be saved until it loads.");
    QTest::mouseClick(notice->tryAgain(), Qt::LeftButton);
    EXPECT_EQ(sectionRetries, 1);
    SectionLoadNotice arriving(SectionLoad::arriving(), QStringLiteral("Verse.txt"), [] {});
    auto* still = qobject_cast<StillLoadingLabel*>(arriving.shown());
    ASSERT_TRUE(still);
    EXPECT_EQ(still->text(), "Verse.txt is still loading from Cadrillo\u2026");
}

TEST_F(Controls, StandardControlsTakeThePageTone) {
    applyDarkScheme(app());
    QWidget board;
    auto* column = new QVBoxLayout(&board);
    auto* combo = new QComboBox;
    combo->addItems({QStringLiteral("Standard"), QStringLiteral("Drop D")});
    auto* spin = new QSpinBox;
    auto* bar = new QScrollBar(Qt::Vertical);
    bar->setRange(0, 100);
    bar->setFixedHeight(120);
    for (QWidget* control :
         {static_cast<QWidget*>(combo), static_cast<QWidget*>(spin), static_cast<QWidget*>(bar)})
        column->addWidget(control);
    board.resize(200, 220);
    board.show();
    // The same controls stay on screen through both rounds, so a change of tone has to reach
    // widgets that already exist, not just new ones.
    for (const bool neutral : {false, true}) {
        SCOPED_TRACE(neutral ? "neutral" : "tinted");
        ThemeTone::shared().setNeutral(neutral);
        QApplication::processEvents();
        const QImage image = testsupport::grabbed(board);
        const QColor ground = Color::ground();
        // The sampled point is a share of each control's size because the layout decides the
        // sizes. The scroll bar is 120 high, so it is read at y = 96, well below its handle, which
        // stands at the top while the value is 0.
        for (QWidget* control : {static_cast<QWidget*>(combo), static_cast<QWidget*>(spin),
                                 static_cast<QWidget*>(bar)}) {
            // Clear of the text, the arrows and the handle.
            const QPoint middle = control->mapTo(
                &board, QPoint(control->width() * 6 / 10, control->height() * 8 / 10));
            const auto [r, g, b] = testsupport::rgbAt(image, middle.x(), middle.y());
            // Dark, near the tone's ground, and tinted green only in the tinted tone.
            EXPECT_LT(std::max({r, g, b}), 90) << control->metaObject()->className();
            EXPECT_NEAR(r, ground.red(), 45) << control->metaObject()->className();
            // A margin of 4 separates the two tones. With a red of 30, a green from 26 to 34
            // passes as neutral, and the tinted tone needs at least 35.
            if (neutral)
                EXPECT_NEAR(g, r, 4) << control->metaObject()->className();
            else
                EXPECT_GT(g, r + 4) << control->metaObject()->className();
        }
    }
}

// A drop-down is drawn as the pages' own fields are: one flat fill with rounded corners
// and a faint outline, not a bevelled grey button.
TEST_F(Controls, ADropDownIsAFlatRoundedField) {
    applyDarkScheme(app());
    // The tone is shared by the whole process, so the test sets the one it needs instead of taking
    // whatever was set before.
    ThemeTone::shared().setNeutral(true);
    QWidget board;
    board.setAutoFillBackground(true);
    auto* column = new QVBoxLayout(&board);
    column->setContentsMargins(20, 20, 20, 20);
    auto* combo = new QComboBox;
    combo->addItem(QString());
    combo->setFixedSize(160, 28);
    column->addWidget(combo);
    board.show();
    QApplication::processEvents();
    const QImage image = testsupport::grabbed(board);
    const QPoint origin = combo->mapTo(&board, QPoint(0, 0));
    const auto at = [&](int x, int y) {
        return testsupport::rgbAt(image, origin.x() + x, origin.y() + y);
    };
    // The layout's margins of 20 keep the combo box away from this pixel, so it shows the bare
    // ground.
    const auto ground = testsupport::rgbAt(image, 5, 5);
    // The same fill from the top of the field to its bottom.
    const auto [topR, topG, topB] = at(60, 6);
    // Rows 6 and 21 of the 28 lie equally far from the top and bottom edges, inside the outline. A
    // bevel or gradient would give them different colours.
    const auto [bottomR, bottomG, bottomB] = at(60, 21);
    EXPECT_EQ(topR, bottomR);
    EXPECT_EQ(topG, bottomG);
    EXPECT_EQ(topB, bottomB);
    // Lighter than the ground it stands on, and only a little.
    EXPECT_GT(topR, ground[0]);
    EXPECT_LT(topR, ground[0] + 30);
    // The corner is cut round: the ground shows there.
    EXPECT_EQ(at(0, 0), ground);
    // The picture is there to be looked at: it is compared with nothing, and the result of saving
    // it is not checked.
    const auto pictures = std::filesystem::path(CADRILLO_BINARY_DIR) / "pictures";
    std::filesystem::create_directories(pictures);
    image.save(QString::fromStdString((pictures / "controls-drop-down.png").string()));
}

// A scroll bar is a slim handle where its slider is, over no track; with nothing to
// scroll it shows nothing at all.
TEST_F(Controls, AScrollBarIsASlimHandleOverAClearTrack) {
    applyDarkScheme(app());
    QWidget board;
    board.setAutoFillBackground(true);
    auto* row = new QHBoxLayout(&board);
    auto* bar = new QScrollBar(Qt::Vertical);
    bar->setRange(0, 300);
    bar->setPageStep(100);
    // At the end of its range the handle lies at the bottom, which leaves track above it to
    // sample. It is 200 * 100 / (300 + 100) = 50 long and covers rows 150 to 199, so the pixel 8
    // above it is on row 142.
    bar->setValue(300);
    bar->setFixedSize(14, 200);
    auto* idle = new QScrollBar(Qt::Vertical);
    idle->setRange(0, 0);
    idle->setFixedSize(14, 200);
    row->addWidget(bar);
    row->addWidget(idle);
    board.show();
    QApplication::processEvents();
    const QImage image = testsupport::grabbed(board);
    const auto at = [&](const QWidget* widget, int x, int y) {
        const QPoint point = widget->mapTo(&board, QPoint(x, y));
        return testsupport::rgbAt(image, point.x(), point.y());
    };
    const auto ground = testsupport::rgbAt(image, 1, 1);
    QStyleOptionSlider option;
    // The option is filled in by hand from the bar's own values, because the style derives the
    // handle's rectangle from the range, page step and position given here.
    option.initFrom(bar);
    option.orientation = Qt::Vertical;
    option.minimum = bar->minimum();
    option.maximum = bar->maximum();
    option.sliderPosition = option.sliderValue = bar->value();
    option.pageStep = bar->pageStep();
    const QRect slider = bar->style()->subControlRect(QStyle::CC_ScrollBar, &option,
                                                      QStyle::SC_ScrollBarSlider, bar);
    // A missing or tiny handle would make the samples around it meaningless, so the test stops
    // here in that case.
    ASSERT_GT(slider.height(), 20);
    // Column 7 is the middle of the 14 wide bar and column 1 is near its edge. Ink in the first
    // and ground in the second shows that the handle is narrower than the bar.
    EXPECT_NE(at(bar, 7, slider.center().y()), ground) << "the handle is drawn";
    EXPECT_EQ(at(bar, 1, slider.center().y()), ground) << "and slim";
    EXPECT_EQ(at(bar, 7, slider.top() - 8), ground) << "the track is clear";
    for (int y : {5, 100, 195})
        EXPECT_EQ(at(idle, 7, y), ground) << y;
}

// The slim bar has no arrow buttons: its handle reaches both ends, and a press at either
// end pages as it does anywhere else on the track, never steps by a line.
TEST_F(Controls, AScrollBarsHandleReachesBothEndsAndItHasNoArrowButtons) {
    applyDarkScheme(app());
    for (const Qt::Orientation orientation : {Qt::Vertical, Qt::Horizontal}) {
        SCOPED_TRACE(orientation == Qt::Vertical ? "vertical" : "horizontal");
        QScrollBar bar(orientation);
        bar.setRange(0, 300);
        bar.setPageStep(100);
        // A line of 1 and a page of 100 cannot be confused: from 150 an arrow button would lead to
        // 151, a page to 250.
        bar.setSingleStep(1);
        bar.resize(orientation == Qt::Vertical ? QSize(14, 200) : QSize(200, 14));
        bar.show();
        QApplication::processEvents();
        QStyleOptionSlider option;
        option.initFrom(&bar);
        option.orientation = orientation;
        option.minimum = bar.minimum();
        option.maximum = bar.maximum();
        option.pageStep = bar.pageStep();
        // The value goes into the option only, so the handle can be measured at either end of the
        // range without moving the bar.
        const auto rect = [&](QStyle::SubControl part, int value) {
            option.sliderPosition = option.sliderValue = value;
            return bar.style()->subControlRect(QStyle::CC_ScrollBar, &option, part, &bar);
        };
        const bool vertical = orientation == Qt::Vertical;
        // The handle is 50 long, covering 0 to 49 at the start and 150 to 199 at the end. The last
        // pixel is 199 and not 200 because QRect's bottom and right are the last pixels inside it.
        const QRect first = rect(QStyle::SC_ScrollBarSlider, 0);
        const QRect last = rect(QStyle::SC_ScrollBarSlider, 300);
        EXPECT_EQ(vertical ? first.top() : first.left(), 0);
        EXPECT_EQ(vertical ? last.bottom() : last.right(), 199);
        EXPECT_EQ(vertical ? first.height() : first.width(), 50) << "a quarter of the bar";
        EXPECT_TRUE(rect(QStyle::SC_ScrollBarAddLine, 0).isEmpty());
        EXPECT_TRUE(rect(QStyle::SC_ScrollBarSubLine, 0).isEmpty());

        // At 150 the handle covers pixels 75 to 124, so a press at 197 falls on the track after it
        // and pages to 250. The handle then covers 125 to 174, and a press at 2 pages back to 150.
        bar.setValue(150);
        const QPoint end = vertical ? QPoint(7, 197) : QPoint(197, 7);
        QTest::mouseClick(&bar, Qt::LeftButton, {}, end);
        EXPECT_EQ(bar.value(), 250) << "a page, not a line";
        const QPoint start = vertical ? QPoint(7, 2) : QPoint(2, 7);
        QTest::mouseClick(&bar, Qt::LeftButton, {}, start);
        EXPECT_EQ(bar.value(), 150);
    }
}

// A tool button that opens a menu on a press shows no arrow for it when asked: it draws as
// the same button without a menu does.
TEST_F(Controls, AMenuButtonCanShowNoArrow) {
    applyDarkScheme(app());
    QWidget board;
    board.setAutoFillBackground(true);
    auto* row = new QHBoxLayout(&board);
    QMenu menu;
    menu.addAction(QStringLiteral("Rename"));
    std::vector<QToolButton*> buttons;
    // The buttons are alike in text and size, so their images can be compared whole. The first has
    // no menu, the second has one, and the third has one with its arrow hidden.
    for (int i = 0; i < 3; ++i) {
        auto* button = new QToolButton;
        button->setText(QStringLiteral("Take"));
        button->setFixedSize(60, 28);
        row->addWidget(button);
        buttons.push_back(button);
    }
    for (QToolButton* withMenu : {buttons[1], buttons[2]}) {
        // One menu can serve both buttons, since setMenu does not take ownership of it.
        withMenu->setPopupMode(QToolButton::InstantPopup);
        withMenu->setMenu(&menu);
    }
    hideMenuIndicator(buttons[2]);
    board.show();
    QApplication::processEvents();
    const auto face = [](QToolButton* button) { return button->grab().toImage(); };
    // This comparison gives the next one its meaning: if the style drew no arrow at all, the third
    // button would match the first without hideMenuIndicator having done anything.
    EXPECT_NE(face(buttons[1]), face(buttons[0])) << "Fusion draws an arrow";
    EXPECT_EQ(face(buttons[2]), face(buttons[0]));
}

TEST_F(Controls, TextColouredByTheToneFadesWhileItsControlIsDisabled) {
    // The sidebar's buttons are disabled while a library is still loading: a button drawn
    // in full ink then looked pressable.
    QWidget board;
    board.resize(200, 60);
    QPalette palette = board.palette();
    palette.setColor(QPalette::Window, Color::ground());
    board.setPalette(palette);
    board.setAutoFillBackground(true);
    auto* column = new QVBoxLayout(&board);
    auto* button = new QToolButton;
    button->setText(QStringLiteral("New Project"));
    // An auto-raised button draws no frame until the mouse is over it, so its text is what stands
    // out from the ground in the picture.
    button->setAutoRaise(true);
    column->addWidget(button);
    // The colour is set once, while the button is enabled. The fading must then follow setEnabled
    // by itself, with no second call.
    Color::setTextColor(button, Color::ink());
    board.show();
    QApplication::processEvents();
    // How far the text pixel that stands out most lies from the ground.
    const auto contrast = [&] {
        const QImage image = testsupport::grabbed(board);
        const QRect area(button->mapTo(&board, QPoint(0, 0)), button->size());
        const QColor ground = image.pixelColor(2, 2);
        // Antialiased edges lie between the ink and the ground, so the largest difference is kept:
        // it comes from the pixel where the text is drawn most strongly.
        int most = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                most = std::max(most, std::abs(image.pixelColor(x, y).value() - ground.value()));
        return most;
    };
    const int enabled = contrast();
    button->setEnabled(false);
    QApplication::processEvents();
    const int disabled = contrast();
    // The enabled text must stand out clearly first, or halving it would prove little. If it
    // measures 200, the disabled text has to stay below 100.
    EXPECT_GT(enabled, 150);
    EXPECT_LT(disabled, enabled / 2) << "enabled " << enabled << ", disabled " << disabled;
}

}  // namespace
