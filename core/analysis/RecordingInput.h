#pragma once

// The audio input takes are recorded from: a device and which of its input channels.
// Kept as JSON under the user default "recordingInput".

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/model/JSONValue.h"

namespace cadrillo {

struct RecordingInput {
    std::optional<std::string> deviceUID;  // none: the system's default input
    std::optional<std::vector<std::int64_t>>
        channels;  // zero-based; none: chosen by resolvedChannels

    // One entry of a device's channel menu.
    struct ChannelOption {
        std::string name;
        std::vector<std::int64_t> channels;

        friend bool operator==(const ChannelOption&, const ChannelOption&) = default;
    };

    // "Input 1" … "Input n", then "Inputs 1+2 (stereo)", "Inputs 3+4 (stereo)" …; a last
    // odd channel gets no pair. Empty below one channel.
    static std::vector<ChannelOption> channelOptions(std::int64_t inputChannels);

    // The channels to record on a device with that many inputs: the stored list when it
    // is not empty and every channel exists, else [0, 1] with nothing stored on a device
    // of several channels, else [0].
    static std::vector<std::int64_t> resolvedChannels(
        std::int64_t inputChannels, const std::optional<std::vector<std::int64_t>>& stored);

    // Keys "deviceUID" and "channels", each written only when present.
    JSONValue toJSON() const;
    // A missing key or null is absent; a value of another type fails (DecodingError).
    static RecordingInput fromJSON(const JSONValue& value);
    // The stored bytes: compact JSON; reading gives none for anything that does not read.
    std::string encoded() const;
    static std::optional<RecordingInput> decoded(std::string_view bytes);

    friend bool operator==(const RecordingInput&, const RecordingInput&) = default;
};

}  // namespace cadrillo

template <>
struct std::hash<cadrillo::RecordingInput> {
    std::size_t operator()(const cadrillo::RecordingInput& input) const noexcept;
};
