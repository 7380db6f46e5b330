// The close of the application binary's window, in processes of their own on the offscreen
// platform (or the one QT_QPA_PLATFORM names), each with a home made beside this program
// and a small library it opens at once: from the close, sent as the desktop's close button
// sends it, to the end of the process. 200 starts by default, each closed as soon as its
// library shows, once plain and once with a read held that never ends (a sound's load on a
// disk that hangs). Counted beside the times: closes not acted on (the process still there
// after 30 s, then killed) and ends that failed.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "app/testing/OwnHome.h"

namespace {

namespace fs = std::filesystem;
using namespace cadrillo;

constexpr int notActedOnAfter = 30000;

fs::path makeHome() {
    const fs::path home =
        fs::path(QCoreApplication::applicationDirPath().toStdString()) / "app-close-home";
    fs::remove_all(home);
    testsupport::makeOwnHome(home);
    return home;
}

QProcessEnvironment environmentOf(const fs::path& home) {
    QProcessEnvironment environment =
        testsupport::ownHomeEnvironment(home, qEnvironmentVariable("QT_QPA_PLATFORM"));
    if (qEnvironmentVariableIsSet("DISPLAY"))
        environment.insert(QStringLiteral("DISPLAY"), qEnvironmentVariable("DISPLAY"));
    return environment;
}

// Reads the process's output until it says `line`; false when it ends first.
bool waitToHear(QProcess& process, const QByteArray& line) {
    QByteArray heard;
    while (!heard.contains(line)) {
        if (!process.waitForReadyRead(notActedOnAfter)) return false;
        heard += process.readAllStandardOutput();
    }
    return true;
}

void closeToEnd(benchmark::State& state, bool holding) {
    const fs::path home = makeHome();
    const fs::path held = home / "held.wav";
    if (holding) ::mkfifo(held.c_str(), 0600);
    int notActedOn = 0;
    int failed = 0;
    for (auto _ : state) {
        QProcess process;
        process.setProcessEnvironment(environmentOf(home));
        process.start(QStringLiteral(CADRILLO_EXECUTABLE),
                      {QStringLiteral("--report-first-paint")});
        if (!waitToHear(process, "library\n")) {
            state.SkipWithError("a start never showed its library");
            break;
        }
        if (holding) {
            process.write(("hold " + held.string() + "\n").c_str());
            if (!waitToHear(process, "holding\n")) {
                state.SkipWithError("a start never held its read");
                break;
            }
        }
        QElapsedTimer closed;
        closed.start();
        process.write("close\n");
        if (!process.waitForFinished(notActedOnAfter)) {
            ++notActedOn;
            process.kill();
            process.waitForFinished();
        } else if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
            ++failed;
        }
        state.SetIterationTime(static_cast<double>(closed.nsecsElapsed()) / 1e9);
    }
    state.counters["not acted on"] = notActedOn;
    state.counters["failed"] = failed;
    fs::remove_all(home);
}

void BM_CloseToEnd(benchmark::State& state) {
    closeToEnd(state, false);
}
void BM_CloseToEndWithAReadHeld(benchmark::State& state) {
    closeToEnd(state, true);
}

BENCHMARK(BM_CloseToEnd)->Iterations(200)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CloseToEndWithAReadHeld)
    ->Iterations(200)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
