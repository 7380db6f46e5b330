// The roll's note grid painted into an image of a 1600 × 900 viewport: full repaints per
// second, scroll steps (40 points, then a repaint) per second, and a flat fill of the same
// note rectangles beside them, for a 10,000-note, 200-bar part and a 1,000-note, 20-bar part
// of the same density. Drawing should follow the window, not the part's length. The same
// repaints and steps of the canvas shown on screen, as the roll repaints it, are beside them.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <random>

#include "app/base/ManualClock.h"
#include "app/roll/RollController.h"
#include "app/roll/views/RollCanvas.h"
#include "app/testing/ListHost.h"
#include "bench/roll/RandomPart.h"
#include "core/testing/MemoryDefaults.h"

using namespace cadrillo;

namespace {

constexpr double viewWidth = 1600;
constexpr double viewHeight = 900;

std::vector<PartNote> part(int bars, int count) {
    return benchsupport::randomPart(bars, count, 7, 36, 96);
}

// A roll over the part, a few selected, scrolled into the middle of the part.
struct Scene {
    Scene(int bars, int count)
        : host(part(bars, count), bars * 4.0), roll(host, defaults, clock, false) {
        host.setSelection({0, 5, 10});
        roll.zoom().setQuarterWidth(36);
        roll.zoom().setRowHeight(13);
        start = std::max(0.0, bars * 4.0 * 36 / 2 - viewWidth);
        roll.zoom().setViewport(RollRect{start, 36 * 13, viewWidth, viewHeight});
    }
    testsupport::MemoryDefaults defaults;
    ManualClock clock;
    testsupport::ListHost host;
    RollController roll;
    double start = 0;
};

Scene& scene(std::int64_t which) {
    static Scene large(200, 10000);
    static Scene small(20, 1000);
    return which == 0 ? large : small;
}

void BM_FullRepaint(benchmark::State& state) {
    Scene& s = scene(state.range(0));
    RollCanvas canvas(s.roll);
    QImage image(int(viewWidth), int(viewHeight), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter painter(&image);
        canvas.paint(painter, s.roll.zoom().viewport(), QColor(40, 200, 120));
    }
    state.counters["repaints/s"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_ScrollStep(benchmark::State& state) {
    Scene& s = scene(state.range(0));
    RollCanvas canvas(s.roll);
    QImage image(int(viewWidth), int(viewHeight), QImage::Format_ARGB32_Premultiplied);
    const double room = std::max(40.0, s.roll.zoom().metrics().contentSize().width - viewWidth);
    double x = 0;
    for (auto _ : state) {
        x = x + 40 > room ? 0 : x + 40;
        s.roll.zoom().setViewport(RollRect{x, 36 * 13, viewWidth, viewHeight});
        QPainter painter(&image);
        canvas.paint(painter, s.roll.zoom().viewport(), QColor(40, 200, 120));
    }
    s.roll.zoom().setViewport(RollRect{s.start, 36 * 13, viewWidth, viewHeight});
    state.counters["steps/s"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

// The canvas shown on screen, 1600 × 900.
struct ShownCanvas {
    explicit ShownCanvas(Scene& s) : canvas(s.roll) {
        canvas.resize(int(viewWidth), int(viewHeight));
        canvas.show();
        QApplication::processEvents();
    }
    RollCanvas canvas;
};

// Repainted whole.
void BM_ShownFullRepaint(benchmark::State& state) {
    ShownCanvas shown(scene(state.range(0)));
    for (auto _ : state)
        shown.canvas.repaint();
    state.counters["repaints/s"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_ShownScrollStep(benchmark::State& state) {
    Scene& s = scene(state.range(0));
    ShownCanvas shown(s);
    const double room = std::max(40.0, s.roll.zoom().metrics().contentSize().width - viewWidth);
    double x = 0;
    for (auto _ : state) {
        x = x + 40 > room ? 0 : x + 40;
        s.roll.zoom().setViewport(RollRect{x, 36 * 13, viewWidth, viewHeight});
        shown.canvas.repaint();
    }
    s.roll.zoom().setViewport(RollRect{s.start, 36 * 13, viewWidth, viewHeight});
    state.counters["steps/s"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

// The floor: the same visible note rectangles filled flat, with no rows, grid or shapes.
void BM_FlatFill(benchmark::State& state) {
    Scene& s = scene(state.range(0));
    const RollRect v = s.roll.zoom().viewport();
    const RollMetrics m = s.roll.zoom().metrics();
    std::vector<QRectF> rects;
    for (const PartNote& note : s.host.notes()) {
        const RollRect r = m.noteRect(note);
        if (r.x < v.right() && v.x < r.right() && r.y < v.bottom() && v.y < r.bottom())
            rects.emplace_back(r.x - v.x, r.y - v.y, r.width, r.height);
    }
    QImage image(int(viewWidth), int(viewHeight), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter painter(&image);
        painter.fillRect(image.rect(), Qt::black);
        for (const QRectF& r : rects)
            painter.fillRect(r, QColor(40, 200, 120));
    }
    state.counters["fills/s"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["notes"] = double(rects.size());
}

// 0: 10,000 notes over 200 bars; 1: 1,000 notes over 20 bars.
BENCHMARK(BM_FullRepaint)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScrollStep)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShownFullRepaint)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShownScrollStep)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FlatFill)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

// The shown rolls of the edit benchmarks, closed while the application lives.
void releaseShownRolls();

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    int qtArgc = 1;
    QApplication application(qtArgc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    releaseShownRolls();
    return 0;
}
