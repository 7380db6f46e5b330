#pragma once

// Which sound system the device streams use: RtAudio on the first compiled API that lists
// a device (JACK, PulseAudio, ALSA). On PulseAudio a device's uid is the sink's or source's
// name, which RtAudio does not give, so streams open on RtAudio's default device and are
// then moved to the chosen one through libpulse.

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/audio/PulseAudio.h"

class RtAudio;

namespace cadrillo::SoundSystem {

enum class Kind { pulse, jack, alsa, none };

Kind current();
// As above, with what the PulseAudio server said when it is the one, so that a caller
// listing its devices connects once; `pulseTimedOut` as PulseAudio::query has it.
Kind current(std::optional<PulseAudio::Server>& pulseServer, bool* pulseTimedOut = nullptr);
// An RtAudio handle on the system, its warnings silenced; throws RtAudioError.
std::unique_ptr<RtAudio> open(Kind kind);
// Held around every RtAudio stream opening and every listing of a system other than JACK.
// RtAudio 5.2 keeps PulseAudio's device list, and the main loop that collects it, in
// globals of its own: two threads at it at once (a take's input opening beside the click's
// output) can leave one waiting for ever. The same thread may take it again.
[[nodiscard]] std::unique_lock<std::recursive_mutex> lockDevices();

// An RtAudio device of a non-PulseAudio system; its uid is its name.
struct RtDevice {
    unsigned index = 0;
    std::string name;
    unsigned inputChannels = 0;
    unsigned outputChannels = 0;
    bool isDefaultInput = false;
    bool isDefaultOutput = false;
};
std::vector<RtDevice> rtDevices(Kind kind);

// A stream name towards the sound server that no other stream of the process has, so the
// server's view of the stream can be found by it.
std::string uniqueStreamName(const std::string& role);

}  // namespace cadrillo::SoundSystem
