#pragma once

// Keeps every message sent to it, tagged with the render call it came in; its room is
// reserved up front, so recording allocates nothing until that is full.

#include <array>
#include <cstdint>
#include <vector>

#include "core/render/MIDISink.h"

namespace cadrillo {

class RecordingMIDISink : public MIDISink {
  public:
    struct Message {
        std::int64_t call = 0;
        std::int64_t offset = 0;
        std::vector<std::uint8_t> bytes() const { return {data.begin(), data.begin() + length}; }
        std::array<std::uint8_t, 3> data{};
        std::size_t length = 0;
    };

    explicit RecordingMIDISink(std::size_t room = 4096) { messages.reserve(room); }

    void send(SampleFrames offset, const std::uint8_t* bytes, std::size_t length) override {
        if (messages.size() == messages.capacity()) return;
        Message m;
        m.call = call;
        m.offset = offset.value();
        m.length = std::min<std::size_t>(length, 3);
        std::copy_n(bytes, m.length, m.data.begin());
        messages.push_back(m);
    }

    std::int64_t call = 0;
    std::vector<Message> messages;
};

}  // namespace cadrillo
