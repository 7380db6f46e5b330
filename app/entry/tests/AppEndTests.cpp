// The end of the application binary's process: a close of its window ends it once what it
// must write is written, never waiting for work that writes nothing, and every close is
// acted on. Each start has a home of its own, with a small library it opens at once.

#include <gtest/gtest.h>

#include <QProcess>
#include <QtTest/QTest>

#include <sys/stat.h>

#include <filesystem>
#include <map>

#include "app/testing/OwnHome.h"
#include "core/testing/TempDir.h"

namespace cadrillo {
namespace {

namespace fs = std::filesystem;

// A generous bound that only says the process never ended; an end that waited for the held
// read would never come, since nothing ever writes to it.
constexpr int endBound = 60000;

class AppEnd : public testing::Test {
  protected:
    void SetUp() override {
        home = dir / "home";
        testsupport::makeOwnHome(home);
    }

    // Started as a user would, but offscreen and with its home here; true once the window
    // shows the library.
    bool start(QProcess& process) {
        process.setProcessEnvironment(testsupport::ownHomeEnvironment(home));
        process.start(QStringLiteral(CADRILLO_EXECUTABLE),
                      {QStringLiteral("--report-first-paint")});
        return said(process, "library\n");
    }

    // Waits, on this test's event loop, for the process to say `line` (or to end).
    bool said(QProcess& process, const QByteArray& line) {
        QByteArray& heard = output[&process];
        return QTest::qWaitFor(
                   [&] {
                       heard += process.readAllStandardOutput();
                       return heard.contains(line) || process.state() == QProcess::NotRunning;
                   },
                   endBound) &&
               heard.contains(line);
    }

    // Sends the desktop's close of the window; true when the process then ends by itself.
    static bool closeEnds(QProcess& process) {
        process.write("close\n");
        const bool ended =
            QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, endBound);
        if (!ended) {
            process.kill();
            process.waitForFinished();
        }
        return ended && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    }

    std::map<const QProcess*, QByteArray> output;
    testsupport::TempDir dir;
    fs::path home;
};

// A read that never ends (a FIFO nobody writes to, as a sound's load on a disk that hangs)
// is under way when the window is closed: the process still ends, with that read never
// answered.
TEST_F(AppEnd, ACloseDuringAHeldLoadEndsTheProcess) {
    const fs::path held = dir / "held.wav";
    ASSERT_EQ(::mkfifo(held.c_str(), 0600), 0);
    QProcess process;
    ASSERT_TRUE(start(process)) << process.readAllStandardError().toStdString();
    process.write(("hold " + held.string() + "\n").c_str());
    ASSERT_TRUE(said(process, "holding\n"));
    EXPECT_TRUE(closeEnds(process)) << process.readAllStandardError().toStdString();
}

// Closes one after another, each of a start that has just shown its library: every one
// ends its process (the bench of the close runs 200).
TEST_F(AppEnd, EveryCloseEndsItsProcess) {
    for (int round = 0; round < 3; ++round) {
        QProcess process;
        ASSERT_TRUE(start(process)) << process.readAllStandardError().toStdString();
        EXPECT_TRUE(closeEnds(process)) << "close " << round;
        output.erase(&process);
    }
}

}  // namespace
}  // namespace cadrillo
