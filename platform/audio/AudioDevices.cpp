/*
 * Turns one answer of the sound system into lists of inputs and outputs, and finds stored or
 * default devices in them by uid. The lookups rest on listDevices, which asks the system, and
 * withUID, which searches what it gave. Nothing is kept between calls, so a default and the list
 * it is looked up in come from the same query and agree. For an engine, the search runs on its
 * opening thread, and the result is carried to the owner's thread before the engine is changed.
 */
#include "platform/audio/AudioDevices.h"

#include <algorithm>

#include "core/model/UserDefaults.h"
#include "platform/audio/AudioEngine.h"
#include "platform/audio/PulseAudio.h"
#include "platform/audio/SoundSystem.h"

namespace cadrillo {

namespace {

// The defaults are held as uids, not as devices. One that is empty or names a device left out of
// the list simply finds no match later.
struct DeviceLists {
    std::vector<AudioInputDevice> inputs;
    std::vector<AudioOutputDevice> outputs;
    std::string defaultInput;
    std::string defaultOutput;
};

// `unanswered`, when given, tells whether a sound server that is there let its bound pass.
DeviceLists listDevices(bool* unanswered = nullptr) {
    DeviceLists lists;
    std::optional<PulseAudio::Server> server;
    const auto kind = SoundSystem::current(server, unanswered);
    if (kind == SoundSystem::Kind::pulse) {
        // With PulseAudio in use but no server details at hand, everything stays empty; the other
        // kind of listing is not tried.
        if (!server) return lists;
        // The id is the list's size before the push, so skipped sinks use up no index: of three
        // sinks with 2, 0 and 6 channels, the first gets 0 and the third gets 1.
        for (const auto& sink : server->sinks)
            if (sink.channels > 0)
                lists.outputs.push_back(AudioOutputDevice{
                    static_cast<std::uint32_t>(lists.outputs.size()), sink.name, sink.description});
        for (const auto& source : server->sources)
            if (source.channels > 0)
                lists.inputs.push_back(
                    AudioInputDevice{static_cast<std::uint32_t>(lists.inputs.size()), source.name,
                                     source.description, source.channels});
        lists.defaultInput = server->defaultSource;
        lists.defaultOutput = server->defaultSink;
        return lists;
    }
    // A device with both directions goes into both lists and is numbered in each on its own: after
    // one output-only device it becomes input 0 and output 1. Its name doubles as the uid.
    for (const auto& device : SoundSystem::rtDevices(kind)) {
        if (device.inputChannels > 0) {
            lists.inputs.push_back(AudioInputDevice{static_cast<std::uint32_t>(lists.inputs.size()),
                                                    device.name, device.name,
                                                    device.inputChannels});
            if (device.isDefaultInput) lists.defaultInput = device.name;
        }
        if (device.outputChannels > 0) {
            lists.outputs.push_back(AudioOutputDevice{
                static_cast<std::uint32_t>(lists.outputs.size()), device.name, device.name});
            if (device.isDefaultOutput) lists.defaultOutput = device.name;
        }
    }
    return lists;
}

// Gives a copy of the first match, so the result outlives the local lists that callers search.
template <class Device>
std::optional<Device> withUID(const std::vector<Device>& devices, const std::string& uid) {
    const auto found =
        std::find_if(devices.begin(), devices.end(), [&](const Device& d) { return d.uid == uid; });
    if (found == devices.end()) return std::nullopt;
    return *found;
}

}  // namespace

AudioDeviceList AudioDeviceList::read() {
    bool unanswered = false;
    auto lists = listDevices(&unanswered);
    if (unanswered) throw Unanswered();
    AudioDeviceList read;
    // The defaults must be looked up before the lists are moved out below, as there would be
    // nothing left to search afterwards.
    read.defaultInput = withUID(lists.inputs, lists.defaultInput);
    read.defaultOutput = withUID(lists.outputs, lists.defaultOutput);
    read.inputs = std::move(lists.inputs);
    read.outputs = std::move(lists.outputs);
    return read;
}

std::optional<AudioOutputDevice> AudioDeviceList::chosenOutput(
    const std::optional<std::string>& stored) const {
    if (stored)
        if (auto device = withUID(outputs, *stored)) return device;
    return defaultOutput;
}

std::vector<AudioInputDevice> AudioInputDevice::all() {
    return listDevices().inputs;
}

std::optional<AudioInputDevice> AudioInputDevice::defaultDevice() {
    const auto lists = listDevices();
    return withUID(lists.inputs, lists.defaultInput);
}

std::vector<AudioOutputDevice> AudioOutputDevice::all() {
    return listDevices().outputs;
}

std::optional<AudioOutputDevice> AudioOutputDevice::defaultDevice() {
    const auto lists = listDevices();
    return withUID(lists.outputs, lists.defaultOutput);
}

std::optional<AudioOutputDevice> AudioOutputDevice::chosen(const UserDefaults& defaults) {
    return chosen(defaults.data(choiceKey));
}

std::optional<AudioOutputDevice> AudioOutputDevice::chosen(
    const std::optional<std::string>& stored) {
    return AudioDeviceList::read().chosenOutput(stored);
}

void AudioOutputDevice::apply(const std::shared_ptr<AudioEngine>& engine,
                              const UserDefaults& defaults, ToOwner toOwner, Use use) {
    if (engine->isOffline()) return;
    // The choice is read here, on the caller's thread, so the job needs no reference to the
    // defaults. The weak pointer keeps a waiting job from holding the engine alive.
    engine->askInBackground([engine = std::weak_ptr<AudioEngine>(engine),
                             stored = defaults.data(choiceKey), toOwner = std::move(toOwner),
                             use = std::move(use)](bool streaming,
                                                   std::optional<std::string> playingOn) {
        const auto device = chosen(stored);
        // An empty answer leaves the output the engine wants as it was.
        if (!device) return std::optional<std::string>();
        // The step may run much later, so it owns copies of all it needs and locks the engine
        // anew.
        toOwner([engine, uid = device->uid, streaming, playingOn = std::move(playingOn), use] {
            const auto live = engine.lock();
            if (!live) return;
            // A stream begun since the question opened where the question pointed it; what
            // the owner reads follows here.
            const auto current = live->isRunning() && streaming ? playingOn : live->outputDevice();
            if (current == uid) return;
            if (use)
                use(*live, uid);
            else
                live->setOutputDevice(uid);
        });
        // The engine records this uid as the wanted output, so a stream opened by a later job
        // starts there even if the owner's step has not run yet.
        return std::optional(device->uid);
    });
}

namespace RecordingInputChoice {

std::optional<RecordingInput> saved(const UserDefaults& defaults) {
    const auto bytes = defaults.data(key);
    if (!bytes) return std::nullopt;
    return RecordingInput::decoded(*bytes);
}

void save(UserDefaults& defaults, const RecordingInput& input) {
    defaults.setData(key, input.encoded());
}

std::pair<std::optional<AudioInputDevice>, RecordingInput> resolve(const UserDefaults& defaults) {
    return resolve(saved(defaults));
}

std::pair<std::optional<AudioInputDevice>, RecordingInput> resolve(
    const std::optional<RecordingInput>& stored) {
    const auto lists = listDevices();
    // A saved input without a deviceUID counts as none saved: the rest of it is dropped too.
    if (stored && stored->deviceUID)
        if (auto device = withUID(lists.inputs, *stored->deviceUID)) return {device, *stored};
    return {withUID(lists.inputs, lists.defaultInput), RecordingInput{}};
}

}  // namespace RecordingInputChoice

}  // namespace cadrillo
