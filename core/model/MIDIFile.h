#pragma once

// Standard MIDI Files of parts: the notes and controller events of each track, the tempo
// and the meter. Pure functions of their input.

#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/model/ControllerEvent.h"
#include "core/model/PartNote.h"
#include "core/model/Tempo.h"
#include "core/model/TimeSignature.h"

namespace cadrillo {

struct MIDIFile {
    enum class Failure { notMIDI, truncated, unsupportedTiming };

    // Reading failed. Carries no user text: each caller words its own message.
    class Error : public std::runtime_error {
      public:
        explicit Error(Failure failure);
        Failure failure() const { return failure_; }

      private:
        Failure failure_;
    };

    struct Track {
        std::optional<std::string> name;
        std::uint8_t channel = 0;  // 0...15; 9 is the General MIDI percussion channel
        std::optional<std::uint8_t> program;
        std::vector<PartNote> notes;
        std::vector<ControllerEvent> controllers;

        friend bool operator==(const Track&, const Track&) = default;
    };

    int ticksPerQuarter = noteTicksPerQuarter;
    std::optional<QuarterTempo> quarterBPM;
    std::optional<TimeSignature> timeSignature;
    std::vector<Track> tracks;
    // Set by the reader when a later tempo differs from the first by more than 0.01.
    bool changesTempo = false;

    MIDIFile() = default;
    MIDIFile(int ticksPerQuarter, std::optional<QuarterTempo> quarterBPM,
             std::optional<TimeSignature> timeSignature, std::vector<Track> tracks)
        : ticksPerQuarter(ticksPerQuarter),
          quarterBPM(quarterBPM),
          timeSignature(timeSignature),
          tracks(std::move(tracks)) {}

    // A format 1 file: a tempo-and-meter track, then one track per element of `tracks`.
    // Limits: ticksPerQuarter is kept within 1...32767; positions are kept within 0 and
    // 2^28 - 1 ticks; tempos slower than the three tempo bytes can hold are written as the
    // slowest they can; at most 65534 tracks are written.
    std::vector<std::uint8_t> encoded() const;

    // The track spread over as few tracks of its channel, name and program as read back every
    // note whole. Within one track a note-off ends the oldest open note of its pitch, so a
    // note lying inside a longer one of the same pitch would come back with the two ends
    // exchanged; such a note goes to a further track. The first track keeps the controllers.
    static std::vector<Track> layered(Track track, int ticksPerQuarter);

    // Throws MIDIFile::Error; never reads outside the chunk being read or the data.
    static MIDIFile parse(std::span<const std::uint8_t> bytes);
    static MIDIFile parse(std::string_view bytes);

    friend bool operator==(const MIDIFile&, const MIDIFile&) = default;
};

}  // namespace cadrillo
