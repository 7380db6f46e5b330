#pragma once

// Running the audio tools our setup installs (sox, ffmpeg, FluidSynth, aubio, Python
// with mir_eval) and reading their output.

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "core/analysis/AudioFileOpening.h"
#include "core/testing/TempDir.h"
#include "platform/audio/SystemAudioFileOpener.h"

namespace cadrillo::testsupport {

struct CommandResult {
    int status = -1;
    std::string output;  // standard output only
};

inline CommandResult runCommand(const std::string& command) {
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe) throw std::runtime_error("cannot run " + command);
    CommandResult result;
    std::array<char, 65536> buffer;
    while (auto n = std::fread(buffer.data(), 1, buffer.size(), pipe.get()))
        result.output.append(buffer.data(), n);
    int status = pclose(pipe.release());
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

// Runs the command (its errors go to the test's output) and throws when it fails.
inline std::string mustRun(const std::string& command) {
    auto result = runCommand(command);
    if (result.status != 0) throw std::runtime_error("command failed: " + command);
    return result.output;
}

inline std::string quoted(const std::filesystem::path& p) {
    std::string out = "'";
    for (char c : p.string())
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// Every channel of a file as decoded by our reader.
struct DecodedAudio {
    double sampleRate = 0;
    std::vector<std::vector<float>> channels;

    std::size_t frames() const { return channels.empty() ? 0 : channels[0].size(); }
    std::vector<float> mono() const {
        std::vector<float> out(frames(), 0.0f);
        for (const auto& c : channels)
            for (std::size_t i = 0; i < out.size(); ++i)
                out[i] += c[i];
        for (auto& x : out)
            x /= static_cast<float>(channels.size());
        return out;
    }
};

inline DecodedAudio decodeWithOurReader(const std::filesystem::path& file) {
    SystemAudioFileOpener opener;
    auto reader = AudioFileOpening::open(file, opener);
    DecodedAudio out;
    out.sampleRate = reader->sampleRate();
    out.channels.resize(reader->channelCount());
    AudioBlock block(reader->channelCount());
    while (reader->position() < reader->length()) {
        std::size_t got = reader->read(block);
        if (got == 0) break;
        for (std::size_t c = 0; c < out.channels.size(); ++c) {
            auto samples = std::as_const(block).channel(c);
            out.channels[c].insert(out.channels[c].end(), samples.begin(), samples.end());
        }
    }
    return out;
}

// Interleaved 32-bit float samples as another program wrote them.
inline std::vector<float> floatsFrom(const std::string& bytes) {
    std::vector<float> out(bytes.size() / sizeof(float));
    std::memcpy(out.data(), bytes.data(), out.size() * sizeof(float));
    return out;
}

// Debian's General MIDI SoundFont.
inline const std::filesystem::path soundFont = "/usr/share/sounds/sf2/FluidR3_GM.sf2";

// Renders `midi` (a Standard MIDI File's bytes) with FluidSynth to `wav` at 44.1 kHz,
// without chorus. Test programs run side by side and may render the same file at once:
// each renders under names of its own, and the last rename leaves the same bytes.
inline void renderWithFluidSynth(const std::string& midi, const std::filesystem::path& wav) {
    const auto own = wav.stem().string() + "." + std::to_string(::getpid());
    const auto mid = wav.parent_path() / (own + ".mid");
    writeFile(mid, midi);
    const auto partial = wav.parent_path() / (own + ".partial.wav");
    mustRun("fluidsynth -ni -q -C 0 -g 0.6 -r 44100 -T wav -F " + quoted(partial) + " " +
            quoted(soundFont) + " " + quoted(mid) + " >/dev/null");
    std::filesystem::rename(partial, wav);
    std::filesystem::remove(mid);
}

}  // namespace cadrillo::testsupport
