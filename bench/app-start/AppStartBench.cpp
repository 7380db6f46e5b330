// The whole application's start, as main() makes it (the application object of app/entry,
// its main window shown), over generated libraries of 2,000 and 20,000 songs (or the sizes
// given on the command line). Each start is a process of its own, on the offscreen platform
// unless QT_QPA_PLATFORM names another (xcb on a desktop or under Xvfb, where the window
// is mapped, exposed and activated as a user's is), which reports from the first line of
// its main():
// - sidebar: to the first paint of the sidebar with its project rows;
// - whole load: to the whole library applied (the sidebar's rows no longer the outline's);
// - each with the CPU time the process spent by then (every thread, user and system) and
//   that of its main thread, beside the wall time;
// - the longest the event loop was held between the two (what a key pressed at the worst
//   moment waits for), and from the sidebar's paint until the start has settled (the
//   whole load, then 5 s for what follows it: history thinning, the first watch of the
//   folder), with the longest single event of that time: its kind, what it was sent to
//   and when; and what the longest hold was made of: each event of it over a millisecond,
//   its time outside any event, and how long of it the main thread was on the CPU (a
//   hold spent mostly off it is the machine's load, or a wait on the display server).
// Three rounds, each of a cold start and a warm one. Before a cold start the library's own
// files are evicted from the page cache (each written back with fdatasync, then dropped
// with posix_fadvise; nothing else is dropped, and no root is needed); beside it stands
// the physical limit: one cold read of exactly the files the sidebar shows, every
// project, album and song record, once on a thread per core and once on four per core
// (as the quick pass reads them: a cold disk answers many reads at once faster). The warm
// start follows the cold one, whose whole load has read the library into the cache.
//
// The libraries, and the home folder the starts keep their settings in, are made beside
// this program's binary and removed at the end.

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QMetaEnum>
#include <QProcess>
#include <QTimer>
#include <QTreeView>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/base/SettingsDefaults.h"
#include "app/entry/AppDelegate.h"
#include "app/entry/CadrillworkApp.h"
#include "app/shell/MainWindow.h"
#include "app/window/LibraryRootView.h"
#include "app/window/SidebarView.h"
#include "bench/common/GeneratedLibrary.h"
#include "bench/common/PageCache.h"
#include "bench/common/Rounds.h"
#include "platform/location/LibraryLocation.h"

using namespace cadrillo;
using namespace cadrillo::benchsupport;
namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point from) {
    return std::chrono::duration<double, std::milli>(Clock::now() - from).count();
}

double milliseconds(const timeval& time) {
    return static_cast<double>(time.tv_sec) * 1e3 + static_cast<double>(time.tv_usec) / 1e3;
}

// CPU time, user and system, of every thread of the process (who == RUSAGE_SELF) or of
// the calling one (RUSAGE_THREAD).
double cpuMilliseconds(int who) {
    rusage usage{};
    getrusage(who, &usage);
    return milliseconds(usage.ru_utime) + milliseconds(usage.ru_stime);
}

// The calling thread's CPU time to the nanosecond: a hold it was off the CPU for most of
// is the machine's load, not the application's work.
double threadCPUMilliseconds() {
    timespec time{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &time);
    return static_cast<double>(time.tv_sec) * 1e3 + static_cast<double>(time.tv_nsec) / 1e6;
}

// The names main() gives the application, so the starts and the settings written for
// them find the same settings file.
void nameApplication() {
    QCoreApplication::setApplicationName(QStringLiteral("Cadrillo"));
    QCoreApplication::setOrganizationDomain(QStringLiteral("cadrillo.app"));
}

// ---- One start, in a process of its own ----

struct StartFigures {
    double sidebar = 0;
    double sidebarCPU = 0;
    double sidebarMainCPU = 0;
    double whole = 0;
    double wholeCPU = 0;
    double wholeMainCPU = 0;
    double longestHold = 0;
    // From the sidebar's paint until the start settled: the longest hold, when it ended
    // and how long of it the main thread was on the CPU, and the longest single event,
    // when it began and what it was.
    double settledHold = 0;
    double settledHoldAt = 0;
    double settledHoldCPU = 0;
    double longestEvent = 0;
    double longestEventAt = 0;
    std::string event;
    // The events the longest hold after the sidebar's paint was made of (those over a
    // millisecond), and the time it spent outside any event.
    std::string hold;
};

// How long after the whole load the start is watched: what follows it (thinning the
// saved versions, the folder watch's first tick after 4 s) holds the window too.
constexpr std::chrono::milliseconds settling{5000};

// The application, timing every event the main thread is handed from the event loop
// once asked to: the longest, and what it was.
class TimedApplication : public QApplication {
  public:
    using QApplication::QApplication;

    void startTiming(Clock::time_point origin) {
        origin_ = origin;
        timing_ = true;
    }
    void stopTiming() { timing_ = false; }
    double longest() const { return longest_; }
    double longestAt() const { return longestAt_; }
    const std::string& longestEvent() const { return event_; }

    // The events handled since the last call, those over a millisecond told, and the
    // time they took together.
    std::pair<std::string, double> takeHeld() {
        std::pair<std::string, double> held{std::move(held_), heldTotal_};
        held_.clear();
        heldTotal_ = 0;
        return held;
    }

    bool notify(QObject* receiver, QEvent* event) override {
        // Events sent from inside another are part of it.
        if (!timing_ || depth_ > 0) return QApplication::notify(receiver, event);
        const Clock::time_point begun = Clock::now();
        const int type = event->type();
        const std::string name = receiver->metaObject()->className();
        ++depth_;
        const bool handled = QApplication::notify(receiver, event);
        --depth_;
        const double spent =
            std::chrono::duration<double, std::milli>(Clock::now() - begun).count();
        heldTotal_ += spent;
        if (spent > 1 || spent > longest_) {
            const char* kind = QMetaEnum::fromType<QEvent::Type>().valueToKey(type);
            std::string what =
                (kind ? std::string(kind) : "event " + std::to_string(type)) + " to " + name;
            if (spent > 1) {
                char figure[32];
                std::snprintf(figure, sizeof figure, " %.1f ms", spent);
                held_ += (held_.empty() ? "" : ", ") + what + figure;
            }
            if (spent > longest_) {
                longest_ = spent;
                longestAt_ = std::chrono::duration<double, std::milli>(begun - origin_).count();
                event_ = std::move(what);
            }
        }
        return handled;
    }

  private:
    bool timing_ = false;
    int depth_ = 0;
    Clock::time_point origin_;
    double longest_ = 0;
    double longestAt_ = 0;
    std::string event_ = "none";
    std::string held_;
    double heldTotal_ = 0;
};

// Watches the window from main() on: the sidebar's first paint with project rows, then
// every turn of the event loop until the whole load is applied and the start has settled,
// when it reports and quits.
class StartWatch : public QObject {
  public:
    StartWatch(TimedApplication& application, MainWindow& window, AppModel& model,
               Clock::time_point start, double startCPU, double startMainCPU)
        : application_(application),
          window_(window),
          model_(model),
          start_(start),
          startCPU_(startCPU),
          startMainCPU_(startMainCPU) {
        qApp->installEventFilter(this);
        // A turn every millisecond while the loop is free: the gaps between them are how
        // long it was held.
        turns_.setTimerType(Qt::PreciseTimer);
        turns_.setInterval(1);
        connect(&turns_, &QTimer::timeout, this, &StartWatch::turn);
        turns_.start();
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (painted_ || event->type() != QEvent::Paint) return false;
        SidebarView* sidebar = shownSidebar();
        if (!sidebar || watched != sidebar->tree()->viewport()) return false;
        const QAbstractItemModel* rows = sidebar->rows();
        for (int row = 0; row < rows->rowCount(); ++row) {
            const QModelIndex top = rows->index(row, 0);
            if (top.data().toString() == QStringLiteral("Projects") && rows->rowCount(top) > 0) {
                painted_ = true;
                application_.startTiming(start_);
                figures_.sidebar = millisecondsSince(start_);
                figures_.sidebarCPU = cpuMilliseconds(RUSAGE_SELF) - startCPU_;
                figures_.sidebarMainCPU = cpuMilliseconds(RUSAGE_THREAD) - startMainCPU_;
                lastTurn_.start();
                lastTurnCPU_ = threadCPUMilliseconds();
            }
        }
        return false;
    }

  private:
    SidebarView* shownSidebar() const {
        QWidget* content = window_.centralWidget();
        auto* root = qobject_cast<LibraryRootView*>(content);
        if (!root && content) root = content->findChild<LibraryRootView*>();
        return root ? root->sidebar() : nullptr;
    }

    void turn() {
        if (!painted_) return;
        const double held = lastTurn_.nsecsElapsed() / 1e6;
        lastTurn_.restart();
        const double cpu = threadCPUMilliseconds();
        const double heldCPU = cpu - std::exchange(lastTurnCPU_, cpu);
        auto [events, inEvents] = application_.takeHeld();
        if (held > figures_.settledHold) {
            figures_.settledHold = held;
            figures_.settledHoldAt = millisecondsSince(start_);
            figures_.settledHoldCPU = heldCPU;
            char outside[64];
            std::snprintf(outside, sizeof outside, "%s%.1f ms outside events",
                          events.empty() ? "" : "; ", std::max(0.0, held - inEvents));
            figures_.hold = events + outside;
        }
        if (done_) {
            if (Clock::now() - wholeAt_ >= settling) report();
            return;
        }
        figures_.longestHold = std::max(figures_.longestHold, held);
        SidebarView* sidebar = shownSidebar();
        if (!model_.library() || !sidebar || sidebar->rows()->outlined()) return;
        done_ = true;
        wholeAt_ = Clock::now();
        figures_.whole = millisecondsSince(start_);
        figures_.wholeCPU = cpuMilliseconds(RUSAGE_SELF) - startCPU_;
        figures_.wholeMainCPU = cpuMilliseconds(RUSAGE_THREAD) - startMainCPU_;
    }

    void report() {
        turns_.stop();
        application_.stopTiming();
        std::printf("figures %.1f %.1f %.1f %.1f %.1f %.1f %.1f %.1f %.1f %.1f %.1f %.1f\n",
                    figures_.sidebar, figures_.sidebarCPU, figures_.sidebarMainCPU, figures_.whole,
                    figures_.wholeCPU, figures_.wholeMainCPU, figures_.longestHold,
                    figures_.settledHold, figures_.settledHoldAt, figures_.settledHoldCPU,
                    application_.longest(), application_.longestAt());
        std::printf("event %s\n", application_.longestEvent().c_str());
        std::printf("hold %s\n", figures_.hold.c_str());
        std::fflush(stdout);
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    }

    TimedApplication& application_;
    MainWindow& window_;
    AppModel& model_;
    Clock::time_point start_;
    Clock::time_point wholeAt_;
    double startCPU_;
    double startMainCPU_;
    QTimer turns_;
    QElapsedTimer lastTurn_;
    double lastTurnCPU_ = 0;
    bool painted_ = false;
    bool done_ = false;
    StartFigures figures_;
};

// As main() starts the application, with the watch beside it.
int startOnce(int argc, char** argv) {
    const Clock::time_point start = Clock::now();
    const double startCPU = cpuMilliseconds(RUSAGE_SELF);
    const double startMainCPU = cpuMilliseconds(RUSAGE_THREAD);
    // Offscreen unless a platform is given: a real display (xcb under Xvfb or a desktop)
    // pays for first shows, exposes and glyphs that offscreen does not.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    TimedApplication app(argc, argv);
    nameApplication();
    QApplication::setDesktopFileName(QStringLiteral("app.cadrillo.Cadrillo"));
    LibraryRootView::install();
    CadrillworkApp cadrillo;
    MainWindow& window = cadrillo.mainWindow();
    StartWatch watch(app, window, cadrillo.delegate().model(), start, startCPU, startMainCPU);
    window.show();
    return app.exec();
}

// ---- The rounds, in the parent process ----

// Makes the process's home (settings, data, caches, temporary files) the folder's, for
// this process and the starts it runs.
void useHome(const fs::path& home) {
    for (const auto& [name, folder] : {std::pair<const char*, fs::path>{"HOME", home},
                                       {"XDG_CONFIG_HOME", home / ".config"},
                                       {"XDG_DATA_HOME", home / ".local" / "share"},
                                       {"XDG_CACHE_HOME", home / ".cache"},
                                       {"TMPDIR", home / "tmp"}}) {
        fs::create_directories(folder);
        setenv(name, folder.c_str(), 1);
    }
}

// The library the next starts open, remembered as the application remembers it.
void rememberLibrary(const fs::path& folder) {
    SettingsDefaults defaults;
    LibraryLocation::saveBookmark(folder, defaults);
}

std::optional<StartFigures> runStart() {
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--start")});
    const bool ended = child.waitForFinished(10 * 60 * 1000);
    if (!ended) {
        child.kill();
        child.waitForFinished();
    }
    std::istringstream out(child.readAllStandardOutput().toStdString());
    std::string word;
    StartFigures f;
    bool read = false;
    while (ended && out >> word) {
        if (word == "figures" && out >> f.sidebar >> f.sidebarCPU >> f.sidebarMainCPU >> f.whole >>
                                     f.wholeCPU >> f.wholeMainCPU >> f.longestHold >>
                                     f.settledHold >> f.settledHoldAt >> f.settledHoldCPU >>
                                     f.longestEvent >> f.longestEventAt)
            read = true;
        else if (word == "event")
            std::getline(out >> std::ws, f.event);
        else if (word == "hold")
            std::getline(out >> std::ws, f.hold);
    }
    if (read) return f;
    // What the offscreen platform says of every window is left out unless the start failed.
    std::fprintf(stderr, "a start failed:\n%s\n", child.readAllStandardError().constData());
    return std::nullopt;
}

// The files the sidebar shows: every project, album and song record.
std::vector<fs::path> recordFiles(const std::vector<fs::path>& files) {
    std::vector<fs::path> records;
    for (const fs::path& file : files) {
        const std::string name = file.filename().string();
        if (name == ProjectMeta::fileName || name == AlbumMeta::fileName ||
            name == SongMeta::fileName)
            records.push_back(file);
    }
    return records;
}

// The share of the files' pages still in the page cache, to show an eviction took.
double residentShare(const std::vector<fs::path>& files) {
    const long page = ::sysconf(_SC_PAGESIZE);
    std::size_t pages = 0, resident = 0;
    for (const fs::path& file : files) {
        const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat st {};
        if (::fstat(fd, &st) == 0 && st.st_size > 0) {
            const auto size = static_cast<std::size_t>(st.st_size);
            void* map = ::mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0);
            if (map != MAP_FAILED) {
                std::vector<unsigned char> in((size + static_cast<std::size_t>(page) - 1) /
                                              static_cast<std::size_t>(page));
                if (::mincore(map, size, in.data()) == 0) {
                    pages += in.size();
                    resident += static_cast<std::size_t>(
                        std::count_if(in.begin(), in.end(), [](unsigned char c) { return c & 1; }));
                }
                ::munmap(map, size);
            }
        }
        ::close(fd);
    }
    return pages == 0 ? 0 : static_cast<double>(resident) / static_cast<double>(pages);
}

// One read of each file, whole, on `threads` threads; its wall time.
double readAll(const std::vector<fs::path>& files, unsigned threads) {
    const auto start = Clock::now();
    onThreads(files, threads, [](const fs::path& file) {
        std::vector<char> buffer(1 << 16);
        const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return;
        while (::read(fd, buffer.data(), buffer.size()) > 0) {
        }
        ::close(fd);
    });
    return millisecondsSince(start);
}

std::string machineLoad() {
    double load[3] = {0, 0, 0};
    if (::getloadavg(load, 3) < 3) return "load unknown";
    char text[64];
    std::snprintf(text, sizeof text, "load %.1f %.1f %.1f", load[0], load[1], load[2]);
    return text;
}

struct Rounds {
    std::vector<double> limit;      // a thread per core
    std::vector<double> limitMany;  // four threads per core
    std::vector<StartFigures> cold;
    std::vector<StartFigures> warm;
};

void printStart(const char* kind, int round, const StartFigures& f) {
    std::printf(
        "  round %d %s: sidebar %.0f ms (CPU %.0f ms, main thread %.0f ms), whole load %.0f ms "
        "(CPU %.0f ms, main thread %.0f ms), event loop held at most %.1f ms; after the sidebar "
        "painted held at most %.1f ms (ending at %.0f ms, the main thread on the CPU %.1f ms of "
        "it), the longest event %.1f ms at %.0f ms (%s); %s\n    the longest hold after the "
        "sidebar: %s\n",
        round, kind, f.sidebar, f.sidebarCPU, f.sidebarMainCPU, f.whole, f.wholeCPU, f.wholeMainCPU,
        f.longestHold, f.settledHold, f.settledHoldAt, f.settledHoldCPU, f.longestEvent,
        f.longestEventAt, f.event.c_str(), machineLoad().c_str(), f.hold.c_str());
    std::fflush(stdout);
}

void printSummary(int songs, const Rounds& rounds) {
    auto pick = [](const std::vector<StartFigures>& starts, double StartFigures::*figure) {
        std::vector<double> values;
        for (const StartFigures& f : starts)
            values.push_back(f.*figure);
        return values;
    };
    const auto row = [&](const char* name, const std::vector<double>& values) {
        std::printf("  %-34s min %8.1f  median %8.1f\n", name, minimum(values), median(values));
    };
    std::printf("%d songs, %zu rounds (min / median):\n", songs, rounds.limit.size());
    row("cold read, a thread per core, ms", rounds.limit);
    row("cold read, four per core, ms", rounds.limitMany);
    for (const auto& [kind, starts] :
         {std::pair<const char*, const std::vector<StartFigures>*>{"cold", &rounds.cold},
          {"warm", &rounds.warm}}) {
        const std::string k = kind;
        row((k + " start to the sidebar, ms").c_str(), pick(*starts, &StartFigures::sidebar));
        row((k + "   its CPU, ms").c_str(), pick(*starts, &StartFigures::sidebarCPU));
        row((k + " start to the whole load, ms").c_str(), pick(*starts, &StartFigures::whole));
        row((k + "   its CPU, ms").c_str(), pick(*starts, &StartFigures::wholeCPU));
        row((k + " longest hold, ms").c_str(), pick(*starts, &StartFigures::longestHold));
        row((k + " hold after the sidebar, ms").c_str(), pick(*starts, &StartFigures::settledHold));
        row((k + "   its main thread CPU, ms").c_str(),
            pick(*starts, &StartFigures::settledHoldCPU));
    }
    for (const auto& [name, limit] :
         {std::pair<const char*, const std::vector<double>*>{"a thread per core", &rounds.limit},
          {"four per core", &rounds.limitMany}}) {
        std::vector<double> ratios;
        for (std::size_t i = 0; i < rounds.cold.size() && i < limit->size(); ++i)
            ratios.push_back(rounds.cold[i].sidebar / (*limit)[i]);
        std::printf(
            "  cold start to the sidebar / cold read (%s): min %.2f, median %.2f (target at "
            "most 2)\n",
            name, minimum(ratios), median(ratios));
    }
    std::printf("  warm start to the sidebar: median %.0f ms (target at most 1500 ms at 20,000)\n",
                median(pick(rounds.warm, &StartFigures::sidebar)));
    std::vector<double> holds = pick(rounds.cold, &StartFigures::settledHold);
    for (const double hold : pick(rounds.warm, &StartFigures::settledHold))
        holds.push_back(hold);
    std::printf(
        "  longest event-loop hold after the sidebar paints, any start: %.1f ms (target at most "
        "16 ms)\n",
        holds.empty() ? 0.0 : *std::max_element(holds.begin(), holds.end()));
    std::fflush(stdout);
}

Rounds measure(int songs, const fs::path& work) {
    std::printf("making a library of %d songs...\n", songs);
    std::fflush(stdout);
    // Songs in albums of ten, five albums to a project, as the library window's benchmark
    // makes them; made below the work folder.
    setenv("TMPDIR", work.c_str(), 1);
    const int albums = std::max(1, std::min(5, songs / 10));
    const benchsupport::GeneratedLibrary generated(std::max(1, songs / (albums * 10)), albums, 10);
    useHome(work / "home");
    rememberLibrary(generated.dir.path());
    const std::vector<fs::path> files = filesBelow(generated.dir.path());
    const std::vector<fs::path> records = recordFiles(files);
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    std::printf("%d songs: %zu files, %zu of them records; platform %s; %s\n", generated.songs,
                files.size(), records.size(), platform && *platform ? platform : "offscreen",
                machineLoad().c_str());
    // What a first start of the process pays once (the binary, fonts, settings) is left
    // out by a start before the rounds.
    runStart();
    Rounds rounds;
    for (int round = 1; round <= 3; ++round) {
        evict(files);
        const double left = residentShare(records);
        rounds.limit.push_back(readAll(records, cores()));
        evict(files);
        rounds.limitMany.push_back(readAll(records, 4 * cores()));
        std::printf(
            "  round %d: cold read of %zu records %.0f ms, on four threads per core %.0f ms "
            "(%.1f %% in the cache before); %s\n",
            round, records.size(), rounds.limit.back(), rounds.limitMany.back(), left * 100,
            machineLoad().c_str());
        evict(files);
        if (auto cold = runStart()) {
            rounds.cold.push_back(*cold);
            printStart("cold", round, *cold);
        }
        if (auto warm = runStart()) {
            rounds.warm.push_back(*warm);
            printStart("warm", round, *warm);
        }
    }
    return rounds;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && std::strcmp(argv[1], "--start") == 0) return startOnce(argc, argv);

    std::vector<int> sizes;
    for (int a = 1; a < argc; ++a)
        sizes.push_back(std::atoi(argv[a]));
    if (sizes.empty()) sizes = {2'000, 20'000};

    std::string pattern = (fs::canonical("/proc/self/exe").parent_path() / "app-start-XXXXXX");
    if (!::mkdtemp(pattern.data())) {
        std::fprintf(stderr, "cannot make a work folder beside the benchmark\n");
        return 1;
    }
    const fs::path work = pattern;
    useHome(work / "home");
    QCoreApplication app(argc, argv);
    nameApplication();
    std::vector<std::pair<int, Rounds>> all;
    for (const int songs : sizes)
        all.emplace_back(songs, measure(songs, work));
    for (const auto& [songs, rounds] : all)
        printSummary(songs, rounds);
    std::error_code ec;
    fs::remove_all(work, ec);
    return 0;
}
