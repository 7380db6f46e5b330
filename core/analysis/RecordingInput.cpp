/*
 * Offers a device's inputs as menu choices, settles which channels to record, and turns the stored
 * choice into JSON, back again and into a hash. encoded passes toJSON's value through the library
 * encoder; decoded does the reverse through fromJSON. Reading checks just the form of the channel
 * numbers, since no device is known then; resolvedChannels tests them against the device's input
 * count.
 */
#include "core/analysis/RecordingInput.h"

#include <cmath>

#include "core/model/LibraryJSON.h"
#include "core/model/UserError.h"

namespace cadrillo {

std::vector<RecordingInput::ChannelOption> RecordingInput::channelOptions(
    std::int64_t inputChannels) {
    std::vector<ChannelOption> out;
    if (inputChannels < 1) return out;
    for (std::int64_t k = 1; k <= inputChannels; ++k)
        out.push_back({"Input " + std::to_string(k), {k - 1}});
    // A pair needs both its channels: five inputs give s = 0 and 2, so "1+2" and "3+4", and the
    // fifth stays mono.
    for (std::int64_t s = 0; s < inputChannels - 1; s += 2)
        out.push_back(
            {"Inputs " + std::to_string(s + 1) + "+" + std::to_string(s + 2) + " (stereo)",
             {s, s + 1}});
    return out;
}

std::vector<std::int64_t> RecordingInput::resolvedChannels(
    std::int64_t inputChannels, const std::optional<std::vector<std::int64_t>>& stored) {
    if (stored && !stored->empty()) {
        bool allExist = true;
        for (auto c : *stored)
            allExist = allExist && c >= 0 && c < inputChannels;
        if (allExist) return *stored;
    }
    // A stored list that cannot be used falls to the first channel, not to the pair: [2, 3] on a
    // two-input device gives [0].
    if (!stored && inputChannels > 1) return {0, 1};
    return {0};
}

JSONValue RecordingInput::toJSON() const {
    JSONValue::Object object;
    if (deviceUID) object.emplace("deviceUID", *deviceUID);
    if (channels) {
        JSONValue::Array list;
        for (auto c : *channels)
            list.emplace_back(static_cast<long long>(c));
        object.emplace("channels", std::move(list));
    }
    return object;
}

RecordingInput RecordingInput::fromJSON(const JSONValue& value) {
    const auto* object = value.asObject();
    if (!object) throw DecodingError("A recording input is not an object");
    RecordingInput input;
    if (const auto* uid = value.find("deviceUID"); uid && !uid->isNull()) {
        if (!uid->asString()) throw DecodingError("A recording input's deviceUID is not text");
        input.deviceUID = *uid->asString();
    }
    if (const auto* list = value.find("channels"); list && !list->isNull()) {
        if (!list->asArray()) throw DecodingError("A recording input's channels are not a list");
        std::vector<std::int64_t> channels;
        for (const auto& c : *list->asArray()) {
            const auto* n = c.asNumber();
            // NaN fails the comparison with its own truncation and infinity fails the bound. The
            // bound lies below 2^53, so accepted numbers are exact and fit the cast. Negative ones
            // pass here and are refused in resolvedChannels.
            if (!n || *n != std::trunc(*n) || std::fabs(*n) > 9.0e15)
                throw DecodingError("A recording input's channel is not a whole number");
            channels.push_back(static_cast<std::int64_t>(*n));
        }
        input.channels = std::move(channels);
    }
    return input;
}

std::string RecordingInput::encoded() const {
    return LibraryJSONEncoder(JSONTextStyle{false, false, true}).encode(toJSON());
}

std::optional<RecordingInput> RecordingInput::decoded(std::string_view bytes) {
    try {
        return fromJSON(makeLibraryJSONDecoder().decode(bytes));
    } catch (const DecodingError&) {
        return std::nullopt;
    }
}

}  // namespace cadrillo

std::size_t std::hash<cadrillo::RecordingInput>::operator()(
    const cadrillo::RecordingInput& input) const noexcept {
    std::size_t h = std::hash<std::optional<std::string>>{}(input.deviceUID);
    // Mixing in the presence flag tells an absent list from an empty one, which compare unequal.
    // Multiplying before each xor makes the channels' order count.
    h = h * 1099511628211ULL ^ input.channels.has_value();
    if (input.channels)
        for (auto c : *input.channels)
            h = h * 1099511628211ULL ^ std::hash<std::int64_t>{}(c);
    return h;
}
