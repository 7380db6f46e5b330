// The wait for a window to come on screen, on the offscreen platform (where a shown window
// is exposed by the next turn of the event loop) and on fake time.

#include <QWindow>

#include <chrono>
#include <memory>

#include "app/shell/OnScreenWait.h"
#include "app/testing/ShellFixture.h"

using namespace cadrillo;
using namespace std::chrono_literals;

namespace {

class OnScreen : public testsupport::ShellTest {
  protected:
    // A shown window that has not been exposed yet: no window event has been handled.
    std::unique_ptr<QWidget> shownWindow() {
        auto window = std::make_unique<Painted>();
        window->resize(200, 100);
        window->show();
        EXPECT_FALSE(window->windowHandle()->isExposed());
        return window;
    }

    void call(QWidget& window) {
        OnScreenWait::call(&window, clock, [this, &window] {
            ++calls;
            paintsAtCall = static_cast<Painted&>(window).paints;
        });
    }

    struct Painted : QWidget {
        int paints = 0;
        void paintEvent(QPaintEvent*) override { ++paints; }
    };

    int calls = 0;
    int paintsAtCall = -1;
};

TEST_F(OnScreen, AWindowNotShownOrAlreadyExposedIsCalledAtOnce) {
    Painted hidden;
    call(hidden);
    EXPECT_EQ(calls, 1);
    auto exposed = shownWindow();
    QCoreApplication::processEvents();
    ASSERT_TRUE(exposed->windowHandle()->isExposed());
    call(*exposed);
    EXPECT_EQ(calls, 2);
}

// Called once, after the exposure was drawn and behind the events queued with it; the cap
// running out later calls nothing more.
TEST_F(OnScreen, AShownWindowIsCalledOnceAfterItsFirstExposureIsDrawn) {
    auto window = shownWindow();
    call(*window);
    EXPECT_EQ(calls, 0);
    QCoreApplication::processEvents();
    ASSERT_TRUE(window->windowHandle()->isExposed());
    EXPECT_EQ(calls, 0);
    clock->advance(0ms);
    EXPECT_EQ(calls, 1);
    EXPECT_GT(paintsAtCall, 0);
    clock->advance(OnScreenWait::cap);
    window->hide();
    window->show();
    QCoreApplication::processEvents();
    clock->advance(0ms);
    EXPECT_EQ(calls, 1);
}

TEST_F(OnScreen, AWindowKeptOffScreenIsCalledWhenTheCapRunsOutAndAGoneOneNever) {
    auto window = shownWindow();
    call(*window);
    clock->advance(OnScreenWait::cap - 1ms);
    EXPECT_EQ(calls, 0);
    clock->advance(1ms);
    EXPECT_EQ(calls, 1);
    QCoreApplication::processEvents();
    clock->advance(OnScreenWait::cap);
    EXPECT_EQ(calls, 1);

    auto gone = shownWindow();
    OnScreenWait::call(gone.get(), clock, [this] { ++calls; });
    gone.reset();
    QCoreApplication::processEvents();
    clock->advance(OnScreenWait::cap);
    EXPECT_EQ(calls, 1);
}

}  // namespace
