// Transposing every selected note of a shown piano roll, from the command to the end of the
// repaint it causes, for 10,000 selected notes over 200 bars beside 100 over 2 bars: the
// roll's own cost, over a host that keeps its notes in memory and announces an edit as a
// part's host does. The edit should cost little more than its copy of the notes.

#include <benchmark/benchmark.h>

#include <QApplication>

#include <algorithm>
#include <memory>
#include <random>

#include "app/base/ManualClock.h"
#include "app/roll/RollController.h"
#include "app/roll/views/RollEditor.h"
#include "app/testing/ListHost.h"
#include "bench/roll/RandomPart.h"
#include "core/testing/MemoryDefaults.h"

using namespace cadrillo;

namespace {

// Announces each commit as a part's host does, and keeps no record of it.
class AnnouncingHost : public testsupport::ListHost {
  public:
    using ListHost::ListHost;
    void commitEdit(NoteEdit edit, const std::string& name) override {
        ListHost::commitEdit(std::move(edit), name);
        commits.clear();
        previews.clear();
        emit notesChanged();
        emit selectionChanged();
        emit historyChanged();
    }
};

std::vector<PartNote> notesOver(int bars, int count) {
    return benchsupport::randomPart(bars, count, 11, 40, 90);
}

// A roll of 1600 × 900 points on screen with every note selected.
struct ShownRoll {
    ShownRoll(int bars, int count)
        : host(std::make_shared<AnnouncingHost>(notesOver(bars, count), bars * 4.0)),
          editor(host, true, defaults, clock) {
        editor.resize(1600, 900);
        editor.show();
        QApplication::processEvents();
        host->setSelection(NoteSelection::selectAll(host->notes()));
        QApplication::processEvents();
    }
    testsupport::MemoryDefaults defaults;
    ManualClock clock;
    std::shared_ptr<AnnouncingHost> host;
    RollEditor editor;
};

// Made on first use; their widgets go before the application does.
std::unique_ptr<ShownRoll> large, small;

ShownRoll& shown(std::int64_t count) {
    std::unique_ptr<ShownRoll>& roll = count == 10000 ? large : small;
    if (!roll)
        roll = count == 10000 ? std::make_unique<ShownRoll>(200, 10000)
                              : std::make_unique<ShownRoll>(2, 100);
    return *roll;
}

void BM_TransposeSelectedToRepaint(benchmark::State& state) {
    ShownRoll& roll = shown(state.range(0));
    std::int64_t step = 1;
    for (auto _ : state) {
        roll.editor.roll()->perform(RollCommand::transpose(step));
        step = -step;
        // The updates the edit asked for are painted here.
        QApplication::processEvents();
    }
    state.counters["notes"] = double(roll.host->notes().size());
}

}  // namespace

void releaseShownRolls() {
    large.reset();
    small.reset();
}

BENCHMARK(BM_TransposeSelectedToRepaint)->Arg(10000)->Arg(100)->Unit(benchmark::kMillisecond);
