#pragma once

// The computer's audio devices and the user's choice of input and output. Lists are read
// afresh on every call; a failing query leaves a device out or answers none, never throws.
// `id` is the device's index in the current list, `uid` what stays across runs (on
// PulseAudio the sink's or source's name), `name` what the user sees.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/analysis/RecordingInput.h"

namespace cadrillo {

class AudioEngine;
class UserDefaults;

struct AudioInputDevice {
    std::uint32_t id = 0;
    std::string uid;
    std::string name;
    std::int64_t channelCount = 0;

    static std::vector<AudioInputDevice> all();
    static std::optional<AudioInputDevice> defaultDevice();

    friend bool operator==(const AudioInputDevice&, const AudioInputDevice&) = default;
};

struct AudioOutputDevice {
    std::uint32_t id = 0;
    std::string uid;
    std::string name;

    static constexpr std::string_view choiceKey = "playbackOutput";
    static constexpr std::string_view changedNotice = "cadrillo.playbackOutputChanged";

    static std::vector<AudioOutputDevice> all();
    static std::optional<AudioOutputDevice> defaultDevice();
    // The stored choice when that device is present, else the default output.
    static std::optional<AudioOutputDevice> chosen(const UserDefaults& defaults);
    // As above, for the choice stored; on any thread.
    static std::optional<AudioOutputDevice> chosen(const std::optional<std::string>& stored);

    // Runs a step on the thread of the engine's owner later, or drops it when the owner is
    // gone by then; called from the engine's opening thread.
    using ToOwner = std::function<void(std::function<void()> step)>;
    // What is done with the output found, on the owner's thread.
    using Use = std::function<void(AudioEngine& engine, const std::string& uid)>;
    // Puts the chosen output on the engine, moving a running stream (or does `use` with
    // it). The devices are listed on the engine's opening thread, so the caller never
    // waits for the sound system, and the answer is put on the engine through `toOwner`
    // while the engine lives. Nothing offline, with nothing chosen and no default, or
    // when the engine already uses it.
    static void apply(const std::shared_ptr<AudioEngine>& engine, const UserDefaults& defaults,
                      ToOwner toOwner, Use use = {});

    friend bool operator==(const AudioOutputDevice&, const AudioOutputDevice&) = default;
};

// Every device and the defaults, read with one question to the sound system.
struct AudioDeviceList {
    // A sound server that is there did not answer within its bound.
    struct Unanswered : std::runtime_error {
        Unanswered() : std::runtime_error("The sound server didn't answer.") {}
    };

    std::vector<AudioInputDevice> inputs;
    std::vector<AudioOutputDevice> outputs;
    std::optional<AudioInputDevice> defaultInput;
    std::optional<AudioOutputDevice> defaultOutput;

    // Throws Unanswered.
    static AudioDeviceList read();
    // The stored output choice when that device is listed, else the default output.
    std::optional<AudioOutputDevice> chosenOutput(const std::optional<std::string>& stored) const;

    friend bool operator==(const AudioDeviceList&, const AudioDeviceList&) = default;
};

// The stored recording input and the device it resolves to.
namespace RecordingInputChoice {

inline constexpr std::string_view key = "recordingInput";

std::optional<RecordingInput> saved(const UserDefaults& defaults);
void save(UserDefaults& defaults, const RecordingInput& input);
// The stored device when present, with the stored input; otherwise the default input with
// an empty input (the stored channels go with the device).
std::pair<std::optional<AudioInputDevice>, RecordingInput> resolve(const UserDefaults& defaults);
// As above, for the input saved; on any thread.
std::pair<std::optional<AudioInputDevice>, RecordingInput> resolve(
    const std::optional<RecordingInput>& stored);

}  // namespace RecordingInputChoice

}  // namespace cadrillo
