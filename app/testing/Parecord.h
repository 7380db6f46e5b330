/*
 * Starts parecord as a child process for the object's lifetime and judges what it has captured by
 * reading the whole file again on each question. Both checks look only at the tail of the
 * recording, so a test can ask repeatedly while sound comes and goes.
 */
#pragma once

// parecord writing a sink's monitor to a WAV file, read while it grows.

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace cadrillo::testsupport {

class Parecord {
  public:
    Parecord(const std::string& monitor, std::filesystem::path file) : file_(std::move(file)) {
        std::vector<std::string> args{
            "parecord",     "--device=" + monitor, "--file-format=wav", "--format=float32le",
            "--rate=48000", "--channels=1",        "--latency-msec=20", file_.string()};
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        // posix_spawnp finds the end of the arguments by this null. The pointers lead into the
        // strings of args, which must stay unchanged until the call returns.
        argv.push_back(nullptr);
        if (posix_spawnp(&pid_, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
            throw std::runtime_error("parecord could not be started");
    }
    // Interrupts the recorder, then waits so that no zombie process remains. A constructor that
    // throws never gets here, so pid_ is a real child.
    ~Parecord() {
        ::kill(pid_, SIGINT);
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }

    // The samples recorded so far.
    std::vector<float> samples() const {
        std::ifstream in(file_, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), {});
        const auto data = bytes.find("data");
        std::vector<float> out;
        // Skips the four letters of "data" and the chunk's four-byte size. If the search failed
        // this sum wraps, so the npos test must come before any use of it.
        const std::size_t from = data + 8;
        // parecord may have written the header and not yet the data chunk's size or a sample.
        if (data == std::string::npos || bytes.size() < from + sizeof(float)) return out;
        // Whole division drops a sample only partly written: 10 bytes give 2 floats.
        out.resize((bytes.size() - from) / sizeof(float));
        std::memcpy(out.data(), bytes.data() + from, out.size() * sizeof(float));
        return out;
    }
    // Whether the last quarter second recorded is the 440 Hz take.
    bool hearsTheTake() const {
        const auto all = samples();
        if (all.size() < 12000) return false;
        const std::vector<float> last(all.end() - 12000, all.end());
        double energy = 0;
        int rising = 0;
        for (std::size_t i = 0; i + 1 < last.size(); ++i) {
            energy += last[i] * last[i];
            // Counts upward zero crossings, one per cycle of a plain tone. The tolerance of 3
            // accepts 107 to 113, about 428 to 452 Hz.
            if (last[i] <= 0 && last[i + 1] > 0) ++rising;
        }
        const double rms = std::sqrt(energy / static_cast<double>(last.size()));
        return rms > 0.1 && std::abs(rising - 110) <= 3;  // 440 Hz over 0.25 s
    }
    bool silent() const {
        const auto all = samples();
        // Looks at the last 4800 samples, a tenth of a second at 48000. A shorter recording counts
        // as silent, so true may also mean that little or nothing has arrived yet.
        if (all.size() < 4800) return true;
        for (auto it = all.end() - 4800; it != all.end(); ++it)
            if (std::fabs(*it) > 0.01f) return false;
        return true;
    }

  private:
    std::filesystem::path file_;
    pid_t pid_ = 0;
};

}  // namespace cadrillo::testsupport
