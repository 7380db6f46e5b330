// The library window over generated libraries of 30, 2,000 and 20,000 songs (or the
// sizes given on the command line), on the offscreen platform. For each size, beside the
// same figure at the first size:
// - start: from opening the library to the first paint of the sidebar with its rows,
//   beside the whole load (from the open to the whole library shown) of the same run;
// - keystrokes during the load: characters typed into the search field between the first
//   paint of the sidebar and the whole library shown, each from its press to the event
//   loop having handled everything it set off, and the longest the event loop was held
//   meanwhile (what a key pressed at the worst moment waits for, the swap included);
// - keystrokes: from each character typed into the search field to its results shown,
//   the first one ("s", which nearly every song matches) and the slowest of the others;
// - idle: what the outside-change watch's fingerprint costs per 4 s tick while nothing
//   changes, against the full walk it took before, and its first tick, which sets up the
//   watches.

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QLineEdit>
#include <QTest>
#include <QThreadPool>
#include <QTreeView>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/base/SettingsDefaults.h"
#include "app/kit/DetailView.h"
#include "app/library/FolderFingerprint.h"
#include "app/library/LibraryModels.h"
#include "app/window/LibraryRootView.h"
#include "app/window/SearchResultsView.h"
#include "app/window/SidebarView.h"
#include "app/window/SongListSection.h"
#include "bench/common/GeneratedLibrary.h"
#include "bench/common/Rounds.h"
#include "core/testing/MemoryDefaults.h"

using namespace cadrillo;

namespace {

// Notes when the sidebar is first painted with rows under "Projects", whichever sidebar
// the window shows by then.
class SidebarPaintWatch : public QObject {
  public:
    explicit SidebarPaintWatch(LibraryRootView& root) : root_(root) {
        qApp->installEventFilter(this);
    }
    ~SidebarPaintWatch() override { qApp->removeEventFilter(this); }
    bool done() const { return done_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (done_ || event->type() != QEvent::Paint) return false;
        SidebarView* sidebar = root_.sidebar();
        if (!sidebar || watched != sidebar->tree()->viewport()) return false;
        const QAbstractItemModel* rows = sidebar->rows();
        for (int row = 0; row < rows->rowCount(); ++row) {
            const QModelIndex top = rows->index(row, 0);
            if (top.data().toString() == QStringLiteral("Projects") && rows->rowCount(top) > 0)
                done_ = true;
        }
        return false;
    }

  private:
    LibraryRootView& root_;
    bool done_ = false;
};

double milliseconds(const QElapsedTimer& timer) {
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

void runUntil(const std::function<bool()>& done) {
    while (!done())
        QApplication::processEvents(QEventLoop::AllEvents, 5);
}

struct Figures {
    int songs = 0;
    double start = 0;
    double wholeLoad = 0;
    int keysDuringLoad = 0;
    double medianKeyDuringLoad = 0;
    double slowestKeyDuringLoad = 0;
    double longestHoldDuringLoad = 0;
    double firstKey = 0;
    double slowestKey = 0;
    double idleTick = 0;
    double fullWalk = 0;
    double firstTick = 0;
    bool watching = false;
};

Figures measure(const benchsupport::GeneratedLibrary& generated) {
    Figures figures;
    figures.songs = generated.songs;
    testsupport::MemoryDefaults defaults;
    AppModel::Services services = AppModel::standardServices(defaults);
    LibraryModels models(std::move(services));
    AppModel& model = models.model;
    ViewEnvironment environment;
    environment.model = &model;
    environment.models = &models;
    LibraryRootView root(environment);
    root.resize(1200, 800);
    root.show();
    QApplication::processEvents();

    // From the open to the sidebar painted with rows, and to the whole library shown.
    QElapsedTimer timer;
    timer.start();
    std::optional<SidebarPaintWatch> paints(std::in_place, root);
    const auto opened = models.opening.open(generated.dir.path(), false);
    runUntil([&] { return paints->done(); });
    figures.start = milliseconds(timer);
    paints.reset();

    // Typing while the rest loads, a key every 20 ms as a quick typist would; the hits
    // come once the library is whole.
    const QString typing = QStringLiteral("verse line of song");
    std::vector<double> keys;
    QElapsedTimer turn;
    turn.start();
    auto held = [&] {
        figures.longestHoldDuringLoad = std::max(figures.longestHoldDuringLoad, milliseconds(turn));
        turn.restart();
    };
    while (!opened.isFinished()) {
        if (SidebarView* sidebar = root.sidebar();
            sidebar && keys.size() < static_cast<std::size_t>(typing.size())) {
            QElapsedTimer key;
            key.start();
            QTest::keyClick(sidebar->searchField(),
                            typing[static_cast<qsizetype>(keys.size())].toLatin1());
            QApplication::processEvents();
            keys.push_back(milliseconds(key));
            held();
        }
        QElapsedTimer pause;
        pause.start();
        while (!opened.isFinished() && pause.elapsed() < 20) {
            QApplication::processEvents(QEventLoop::AllEvents, 1);
            held();
        }
    }
    figures.wholeLoad = milliseconds(timer);
    figures.keysDuringLoad = static_cast<int>(keys.size());
    figures.medianKeyDuringLoad = benchsupport::median(keys);
    figures.slowestKeyDuringLoad = keys.empty() ? 0 : *std::max_element(keys.begin(), keys.end());
    // What the start left running in the background ends before typing begins.
    runUntil([&] { return model.pool().activeThreadCount() == 0; });
    QApplication::processEvents();
    // The search typed meanwhile is cleared, and its page let go of as the application's
    // event loop would (events run here from outside any loop never delete).
    models.selection.setSearchText({});
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // Characters typed into the search field, each followed by the event loop running
    // until the hits of that text are shown.
    QLineEdit* field = root.sidebar()->searchField();
    const QString typed = QStringLiteral("song 1234");
    for (qsizetype i = 0; i < typed.size(); ++i) {
        QElapsedTimer key;
        key.start();
        QTest::keyClick(field, typed[i].toLatin1());
        auto* results = qobject_cast<SearchResultsView*>(root.detail()->page());
        bool shown = false;
        const auto showing =
            QObject::connect(results, &SearchResultsView::resultsShown, [&] { shown = true; });
        runUntil([&] { return shown; });
        QObject::disconnect(showing);
        QApplication::processEvents();
        const double spent = milliseconds(key);
        if (i == 0)
            figures.firstKey = spent;
        else
            figures.slowestKey = std::max(figures.slowestKey, spent);
    }

    // The watch's tick with nothing changed, and the full walk each tick took before.
    FolderFingerprint fingerprint(generated.dir.path());
    timer.restart();
    fingerprint.take();
    figures.firstTick = milliseconds(timer);
    constexpr int ticks = 20;
    timer.restart();
    for (int t = 0; t < ticks; ++t)
        benchmark::DoNotOptimize(fingerprint.take());
    figures.idleTick = milliseconds(timer) / ticks;
    figures.watching = fingerprint.watching();
    timer.restart();
    for (int t = 0; t < 3; ++t)
        benchmark::DoNotOptimize(FolderFingerprint::walk(generated.dir.path()));
    figures.fullWalk = milliseconds(timer) / 3;
    return figures;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    LibraryRootView::install();
    // The album page stand-in: the song list of the selected album.
    DetailView::registerPage(
        DetailView::PageKind::album,
        [](const ViewEnvironment& env, const DetailView::Item& item, QWidget* parent) {
            return new SongListSection(
                env.models->cloudFiles, env.models->selection,
                QString::fromStdString(item.album->meta.title), item.album->songs, [] {}, parent);
        });

    std::vector<int> sizes;
    for (int a = 1; a < argc; ++a)
        sizes.push_back(std::atoi(argv[a]));
    if (sizes.empty()) sizes = {30, 2'000, 20'000};

    std::vector<Figures> all;
    // What the first window of a process pays once (fonts, styles, the first page of
    // each kind) is left out of every figure by a window shown before the first.
    {
        const benchsupport::GeneratedLibrary warmUp(1, 1, 10);
        measure(warmUp);
    }
    for (const int songs : sizes) {
        std::printf("making a library of %d songs...\n", songs);
        std::fflush(stdout);
        // Songs in albums of ten, five albums to a project; a small library is one project.
        const int albums = std::max(1, std::min(5, songs / 10));
        const benchsupport::GeneratedLibrary generated(std::max(1, songs / (albums * 10)), albums,
                                                       10);
        all.push_back(measure(generated));
        const Figures& f = all.back();
        const Figures& base = all.front();
        std::printf(
            "%d songs: start to a painted sidebar %.1f ms (%.2f× %d songs; target at most "
            "1000 ms at 2,000, 1500 ms at 20,000), the whole load %.1f ms; start / whole "
            "load %.2f (target at most 0.3)\n",
            f.songs, f.start, f.start / base.start, base.songs, f.wholeLoad, f.start / f.wholeLoad);
        if (f.keysDuringLoad > 0)
            std::printf(
                "%d songs: %d keystrokes during the load, median %.1f ms, slowest %.1f ms; the "
                "event loop held at most %.1f ms meanwhile (target at most 16 ms)\n",
                f.songs, f.keysDuringLoad, f.medianKeyDuringLoad, f.slowestKeyDuringLoad,
                f.longestHoldDuringLoad);
        else
            std::printf("%d songs: no sidebar to type into before the whole load\n", f.songs);
        std::printf(
            "%d songs: first keystroke to results %.1f ms (%.2f×), slowest of the others "
            "%.1f ms (%.2f×; target at most 50 ms)\n",
            f.songs, f.firstKey, f.firstKey / base.firstKey, f.slowestKey,
            f.slowestKey / base.slowestKey);
        std::printf(
            "%d songs: idle fingerprint per 4 s tick %.1f µs (%.2f× %d songs; %.5f %% of a "
            "core; %s), the full walk it replaces %.1f ms (%.2f %% of a core)\n",
            f.songs, f.idleTick * 1000, f.idleTick / base.idleTick, base.songs, f.idleTick / 40.0,
            f.watching ? "folders watched" : "watches ran out", f.fullWalk, f.fullWalk / 40.0);
        std::printf("%d songs: the watch's first tick, which watches every folder: %.1f ms\n",
                    f.songs, f.firstTick);
        std::fflush(stdout);
    }
    return 0;
}
