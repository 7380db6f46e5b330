#pragma once

// The keys and sustain pedal played while recording into a part, stamped with the host clock
// (the caller's, never read here) and turned into positions against the click's downbeat.
// When recording ends it gives the part's new notes and sustain events.

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "core/model/ControllerEvent.h"
#include "core/model/PartNote.h"
#include "core/model/TimeUnits.h"

namespace cadrillo {

struct NoteCapture {
    struct HeldKey {
        QuarterNotes start;
        std::uint8_t velocity = 0;
        friend bool operator==(const HeldKey&, const HeldKey&) = default;
    };
    struct PedalChange {
        QuarterNotes position;
        bool down = false;
        friend bool operator==(const PedalChange&, const PedalChange&) = default;
    };

    HostTime downbeatHostTime;     // position 0: the first beat of the recording
    double quartersPerSecond = 2;  // the tempo
    double latency = 0;            // seconds taken off every stamp
    double hostTicksPerSecond = cadrillo::hostTicksPerSecond;
    std::map<std::uint8_t, HeldKey> held;   // keys down now, by pitch
    std::vector<PartNote> finished;         // notes whose keys went up
    std::vector<PedalChange> pedalChanges;  // in arrival order

    NoteCapture() = default;
    NoteCapture(HostTime downbeatHostTime, double quartersPerSecond, double latency,
                double hostTicksPerSecond)
        : downbeatHostTime(downbeatHostTime),
          quartersPerSecond(quartersPerSecond),
          latency(latency),
          hostTicksPerSecond(hostTicksPerSecond) {}

    // Negative before the downbeat.
    QuarterNotes position(HostTime time) const;
    // A latency told once keys were already captured: everything captured so far is
    // placed as it would have been with it.
    void setLatency(double seconds);

    // A key already held is first released at the same time.
    void noteOn(std::uint8_t pitch, std::uint8_t velocity, HostTime time);
    // A key that is not held is ignored.
    void noteOff(std::uint8_t pitch, HostTime time);
    void sustainPedal(bool down, HostTime time);

    // The finished notes, then every held key ended at the time.
    std::vector<PartNote> rawNotes(HostTime time) const;
    // As they go into the part: notes starting more than a sixteenth before the downbeat
    // dropped, those a little early cut to start at it, none shorter than 1/64 quarter;
    // sorted by start, then pitch.
    std::vector<PartNote> notes(HostTime time) const;
    // Sustain events (control 64, 127 down and 0 up) within 0 and the part's last tick, a
    // pedal still down released at the time; none for a pedal up at the start.
    std::vector<ControllerEvent> pedalEvents(HostTime time,
                                             std::optional<QuarterNotes> partLength) const;

    friend bool operator==(const NoteCapture&, const NoteCapture&) = default;
};

}  // namespace cadrillo
