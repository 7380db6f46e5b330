/*
 * Picks the sound system by asking JACK, PulseAudio and ALSA in that order, and takes the first
 * that answers. JACK and ALSA count when rtDevices lists a device through a short-lived RtAudio
 * handle, PulseAudio when its query returns a server, which goes on to the caller. JACK's listings
 * take turns on a mutex of their own, the others on lockDevices.
 */
#include "platform/audio/SoundSystem.h"

#include <RtAudio.h>
#include <unistd.h>

#include <atomic>
#include <mutex>

#include "platform/audio/PulseAudio.h"

namespace cadrillo::SoundSystem {

namespace {

RtAudio::Api apiOf(Kind kind) {
    switch (kind) {
        case Kind::pulse:
            return RtAudio::LINUX_PULSE;
        case Kind::jack:
            return RtAudio::UNIX_JACK;
        case Kind::alsa:
            return RtAudio::LINUX_ALSA;
        case Kind::none:
            break;
    }
    return RtAudio::RTAUDIO_DUMMY;
}

bool compiled(RtAudio::Api api) {
    std::vector<RtAudio::Api> apis;
    RtAudio::getCompiledApi(apis);
    return std::find(apis.begin(), apis.end(), api) != apis.end();
}

}  // namespace

std::unique_ptr<RtAudio> open(Kind kind) {
    auto audio = std::make_unique<RtAudio>(apiOf(kind));
    audio->showWarnings(false);
    return audio;
}

std::unique_lock<std::recursive_mutex> lockDevices() {
    static std::recursive_mutex devices;
    return std::unique_lock(devices);
}

std::vector<RtDevice> rtDevices(Kind kind) {
    std::vector<RtDevice> devices;
    // Asked for an API it wasn't built with, RtAudio falls back to another, whose devices would
    // then pass for this kind's.
    if (kind == Kind::none || !compiled(apiOf(kind))) return devices;
    // Listing opens a JACK client, which two threads must not do at once: libjack then
    // hangs both (a take starting while the device watch polls did). The look for the
    // sound system asks JACK first, on any thread, so it waits for no stream's opening.
    static std::mutex jackListing;
    // Just one of the two locks is taken; declared outside the try, both outlive the handle made
    // in it.
    std::unique_lock<std::mutex> jack(jackListing, std::defer_lock);
    std::unique_lock<std::recursive_mutex> others;
    if (kind == Kind::jack)
        jack.lock();
    else
        others = lockDevices();
    try {
        const auto audio = open(kind);
        const unsigned count = audio->getDeviceCount();
        for (unsigned i = 0; i < count; ++i) {
            const auto info = audio->getDeviceInfo(i);
            // The index stays RtAudio's own: with device 1 not probed, the list holds 0 and 2.
            if (!info.probed) continue;
            devices.push_back(RtDevice{i, info.name, info.inputChannels, info.outputChannels,
                                       info.isDefaultInput, info.isDefaultOutput});
        }
    } catch (const std::exception&) {
        // A listing that fails midway counts as no device, so current() moves on to the next
        // system.
        devices.clear();
    }
    return devices;
}

std::string uniqueStreamName(const std::string& role) {
    static std::atomic<int> counter{0};
    return "Cadrillo " + role + " " + std::to_string(::getpid()) + "." + std::to_string(++counter);
}

Kind current() {
    std::optional<PulseAudio::Server> unused;
    return current(unused);
}

Kind current(std::optional<PulseAudio::Server>& pulseServer, bool* pulseTimedOut) {
    if (compiled(RtAudio::UNIX_JACK) && !rtDevices(Kind::jack).empty()) return Kind::jack;
    // The assignment is also the test; when JACK wins, the caller's pulseServer is left untouched.
    if (compiled(RtAudio::LINUX_PULSE) &&
        (pulseServer = PulseAudio::query(PulseAudio::answerBound, pulseTimedOut)))
        return Kind::pulse;
    if (compiled(RtAudio::LINUX_ALSA) && !rtDevices(Kind::alsa).empty()) return Kind::alsa;
    return Kind::none;
}

}  // namespace cadrillo::SoundSystem
