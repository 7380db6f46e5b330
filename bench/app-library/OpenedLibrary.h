#pragma once

// What the library controller's benchmarks share: a generated library opened by the
// controller, the main thread's own processor time, and a full load of the library
// here and now to set an operation's cost beside.

#include <QCoreApplication>
#include <QEventLoop>
#include <QFuture>

#include <benchmark/benchmark.h>

#include <ctime>
#include <map>
#include <memory>
#include <utility>

#include "app/library/LibraryModels.h"
#include "app/testing/LoadLibraryNow.h"
#include "bench/common/GeneratedLibrary.h"
#include "core/testing/MemoryDefaults.h"

namespace cadrillo::benchsupport {

inline double mainThreadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

template <class Condition>
void runUntil(Condition condition) {
    while (!condition())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

struct OpenedLibrary {
    explicit OpenedLibrary(int projects) : library(projects) {
        AppModel::Services services = AppModel::standardServices(defaults);
        models = std::make_unique<LibraryModels>(std::move(services));
        const QFuture<void> opened = models->opening.open(library.dir.path(), false);
        runUntil([&] { return opened.isFinished(); });
    }

    GeneratedLibrary library;
    testsupport::MemoryDefaults defaults;
    std::unique_ptr<LibraryModels> models;
};

// One opened library of each size for the whole run; T derives from OpenedLibrary.
template <class T>
T& openedLibrary(int projects) {
    static std::map<int, std::unique_ptr<T>> libraries;
    auto& open = libraries[projects];
    if (!open) open = std::make_unique<T>(projects);
    return *open;
}

template <class T>
void fullLoad(benchmark::State& state) {
    T& open = openedLibrary<T>(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        const double start = mainThreadSeconds();
        loadLibraryNow(open.models->model);
        QCoreApplication::processEvents();
        state.SetIterationTime(mainThreadSeconds() - start);
    }
    state.counters["songs"] = static_cast<double>(open.library.songs);
}

}  // namespace cadrillo::benchsupport
