#pragma once

// What the PulseAudio server knows, read through libpulse's introspection: its sinks and
// sources by name with their descriptions, the defaults, and our own streams (found by the
// unique client name each stream of ours gives itself). Every call connects afresh, never
// starts a server, and answers none when no server answers within answerBound (a server
// that has stopped, as one held by a debugger, would otherwise hold the caller half a
// minute).

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "core/model/TimeUnits.h"

namespace cadrillo::PulseAudio {

struct Device {
    std::string name;         // the sink's or source's name: its persistent uid
    std::string description;  // what the user sees
    unsigned channels = 0;
    Seconds latency{0};  // what the device itself holds now
    bool operator==(const Device&) const = default;
};

struct Server {
    std::string defaultSink;
    std::string defaultSource;
    std::vector<Device> sinks;
    std::vector<Device> sources;  // monitors of the sinks included
};

enum class Direction { playback, record };

// How long a call waits for the server, its connection included.
inline constexpr std::chrono::milliseconds answerBound{4000};

// `timedOut`, when given, tells whether a server that is there let the bound pass.
std::optional<Server> query(std::chrono::milliseconds bound = answerBound,
                            bool* timedOut = nullptr);
// Moves the stream of the client with that name to the sink (playback) or source (record).
bool moveStream(const std::string& clientName, Direction direction, const std::string& device);
// Has the server end the client's stream, so that a read waiting on a source that sends
// nothing (a suspended one) returns.
bool endStream(const std::string& clientName, Direction direction);
// The name of the sink or source the client's stream is on.
std::optional<std::string> streamDevice(const std::string& clientName, Direction direction);
// Playback: how long a frame handed to the server now waits until it is heard (what the
// stream buffers plus the sink's delay). Recording: how long before it arrives a frame
// was captured (what the stream buffers plus the source's delay).
// `at` is the host time the server's answer came in: asking takes a connection of its own,
// which on a busy machine takes longer than the delay itself.
struct StreamLatency {
    Seconds latency{0};
    HostTime at{0};
};
std::optional<StreamLatency> streamLatency(const std::string& clientName, Direction direction);
// Recording: when the client's stream records a sink's monitor, how long after the monitor
// has a frame the sink plays it: its configured latency, as the sink renders that far
// ahead of the sound. 0 for another source; none when the server can't tell.
std::optional<Seconds> monitorLead(const std::string& clientName);

}  // namespace cadrillo::PulseAudio
