#pragma once

// A private PulseAudio server for tests that play and record through the real stack: it
// runs as the test's user with its own XDG_RUNTIME_DIR (0700) and HOME in a temporary
// folder, loads the native protocol and a null sink, and stops by its pid. Output goes to
// the null sink; recording its monitor hears what was played. A server that does not
// start fails the test that made it.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/testing/Background.h"
#include "core/testing/TempDir.h"
#include "core/testing/ToolRun.h"

extern char** environ;

namespace cadrillo::testsupport {

class PrivatePulseAudio {
  public:
    static constexpr const char* firstSink = "cadrillo_out";

    PrivatePulseAudio() {
        nameThisTest();
        const auto runtime = dir_ / "runtime";
        const auto home = dir_ / "home";
        std::filesystem::create_directories(runtime);
        std::filesystem::create_directories(home);
        ::chmod(runtime.c_str(), 0700);
        ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        ::setenv("HOME", home.c_str(), 1);
        ::unsetenv("PULSE_SERVER");
        std::vector<std::string> arguments{"pulseaudio",
                                           "-n",
                                           "--daemonize=no",
                                           "--exit-idle-time=-1",
                                           "--use-pid-file=no",
                                           "--log-target=file:" + (dir_ / "server.log").string(),
                                           "-L",
                                           "module-native-protocol-unix",
                                           "-L",
                                           sinkModule(firstSink)};
        // The server must not hold the test's output open should the test die first.
        server_ = std::make_unique<Background>(std::move(arguments));
        if (!server_->started()) throw std::runtime_error("pulseaudio could not be started");
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        while (runTool({"pactl", "info"}).status != 0) {
            if (server_->hasExited()) {
                throw std::runtime_error("pulseaudio exited at start; see " +
                                         (dir_ / "server.log").string());
            }
            if (std::chrono::steady_clock::now() > deadline) {
                stop();
                throw std::runtime_error("pulseaudio did not answer within 15 s");
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    ~PrivatePulseAudio() { stop(); }
    PrivatePulseAudio(const PrivatePulseAudio&) = delete;
    PrivatePulseAudio& operator=(const PrivatePulseAudio&) = delete;

    // Loads another null sink (of the server's channel count unless one is given);
    // returns its module's index for unloading. Its monitor is an input of as many
    // channels.
    std::string loadSink(const std::string& name, const std::string& description = {},
                         int channels = 0) {
        auto arguments = std::vector<std::string>{"pactl", "load-module"};
        for (const auto& word : splitWords(sinkModule(name, description, channels)))
            arguments.push_back(word);
        const auto result = runTool(arguments);
        if (result.status != 0) throw std::runtime_error("pactl could not load a sink " + name);
        return trimmed(result.out);
    }
    void unloadModule(const std::string& index) {
        if (runTool({"pactl", "unload-module", index}).status != 0)
            throw std::runtime_error("pactl could not unload module " + index);
    }
    void setDefaultSink(const std::string& name) {
        if (runTool({"pactl", "set-default-sink", name}).status != 0)
            throw std::runtime_error("pactl could not set the default sink");
    }

    // A null sink renders up to two seconds ahead while no stream asks for less, and holds
    // back what arrives meanwhile. Waits, with a bound, until the sink's latency is short
    // (a stream asking for a short one, such as a recording of its monitor, must run).
    bool waitUntilSettled(const std::string& sink) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline) {
            const auto listing = runTool({"pactl", "list", "sinks"}).out;
            const auto at = listing.find("Name: " + sink + "\n");
            if (at != std::string::npos) {
                const auto latency = listing.find("Latency: ", at);
                if (latency != std::string::npos && std::stol(listing.substr(latency + 9)) < 50000)
                    return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

    // Holds the server where it is, as a hung sound server would be: every question to it
    // waits until thaw.
    void freeze() { server_->send(SIGSTOP); }
    void thaw() { server_->send(SIGCONT); }

  private:
    // The test command runs a failed test once more only if it played through a sound
    // server, whose timing a loaded machine can spoil; it learns which tests did from this
    // list. One short appended line per test, so tests in parallel don't mix their lines.
    static void nameThisTest() {
        const char* list = std::getenv("CADRILLO_SOUND_TESTS");
        if (!list || !*list) return;
        const auto* unit = ::testing::UnitTest::GetInstance();
        std::string name;
        if (const auto* test = unit->current_test_info())
            name = std::string(test->test_suite_name()) + "." + test->name();
        else if (const auto* suite = unit->current_test_suite())
            name = std::string(suite->name()) + ".*";
        if (name.empty()) return;
        name += '\n';
        const int fd = ::open(list, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0) return;
        [[maybe_unused]] const auto written = ::write(fd, name.data(), name.size());
        ::close(fd);
    }
    static std::string sinkModule(const std::string& name, const std::string& description = {},
                                  int channels = 0) {
        std::string module =
            "module-null-sink sink_name=" + name + " rate=48000 format=float32le norewinds=1";
        if (channels > 0) module += " channels=" + std::to_string(channels);
        if (!description.empty()) module += " sink_properties=device.description=" + description;
        return module;
    }
    static std::vector<std::string> splitWords(const std::string& text) {
        std::vector<std::string> words;
        std::string word;
        for (char c : text) {
            if (c == ' ') {
                if (!word.empty()) words.push_back(word);
                word.clear();
            } else {
                word += c;
            }
        }
        if (!word.empty()) words.push_back(word);
        return words;
    }
    static std::string trimmed(std::string text) {
        while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
            text.pop_back();
        return text;
    }
    void stop() {
        if (!server_) return;
        // A frozen server would not hear it is to end.
        thaw();
        server_->stop();
    }

    // What the server's clients are pointed at is the process's; a test binary run whole
    // must give the tests after this one the environment they started with.
    class KeptEnvironment {
      public:
        KeptEnvironment() {
            for (const char* name : names)
                if (const char* value = std::getenv(name)) values_[name] = value;
        }
        ~KeptEnvironment() {
            for (const char* name : names) {
                if (const auto at = values_.find(name); at != values_.end())
                    ::setenv(name, at->second.c_str(), 1);
                else
                    ::unsetenv(name);
            }
        }
        KeptEnvironment(const KeptEnvironment&) = delete;
        KeptEnvironment& operator=(const KeptEnvironment&) = delete;

      private:
        static constexpr const char* names[] = {"XDG_RUNTIME_DIR", "HOME", "PULSE_SERVER"};
        std::map<std::string, std::string> values_;
    };

    KeptEnvironment environment_;
    TempDir dir_;
    std::unique_ptr<Background> server_;
};

// A sine from sox into a sink of the server, at half scale, for that many seconds.
inline std::unique_ptr<Background> playTone(const std::string& sink, double frequency,
                                            int seconds = 60) {
    return std::make_unique<Background>(std::vector<std::string>{
        "sox", "-q", "-n", "-r", "48000", "-c", "1", "-t", "pulseaudio", sink, "synth",
        std::to_string(seconds), "sine", std::to_string(frequency), "vol", "0.5"});
}

// From here on no sound server answers (and none is started on demand); the runtime and
// home folders go in `dir`.
inline void leaveNoSoundServer(const std::filesystem::path& dir) {
    std::filesystem::create_directories(dir / "runtime");
    std::filesystem::create_directories(dir / "home" / ".config" / "pulse");
    std::ofstream(dir / "home" / ".config" / "pulse" / "client.conf") << "autospawn = no\n";
    ::setenv("XDG_RUNTIME_DIR", (dir / "runtime").c_str(), 1);
    ::setenv("HOME", (dir / "home").c_str(), 1);
    ::unsetenv("PULSE_SERVER");
}

}  // namespace cadrillo::testsupport
