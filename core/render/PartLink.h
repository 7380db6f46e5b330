#pragma once

// A part made from a take stays tied to it: its title names the take, its notes move with
// the take's bar one and play on the take's own beats, and a fingerprint tells when the
// rendering must be made again.

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/model/BeatMap.h"
#include "core/model/ControllerEvent.h"
#include "core/model/InstrumentPreset.h"
#include "core/model/NoteSource.h"
#include "core/model/PartNote.h"
#include "core/model/Take.h"
#include "core/model/TimeUnits.h"

namespace cadrillo {

// A part that cannot be placed on its take's beats: too few beats to place notes on,
// or values a fingerprint cannot hold. Callers say so in their own words.
class PartLinkError : public std::domain_error {
  public:
    enum class Kind { tooFewBeats, notFinite };

    PartLinkError(Kind kind, const std::string& what) : std::domain_error(what), kind_(kind) {}
    Kind kind() const { return kind_; }

  private:
    Kind kind_;
};

// Keeps a part made from a take tied to it: its title form, moving it with the take's
// bar one, playing it on the take's own beats, and the fingerprint of that rendering.
namespace PartLink {

struct RenderEvent {
    Seconds start{0};  // on the take's timeline
    Seconds end{0};
    std::uint8_t pitch = 0;
    std::uint8_t velocity = 0;

    friend bool operator==(const RenderEvent&, const RenderEvent&) = default;
};

struct TitleSource {
    Take take;
    NoteSource source;

    friend bool operator==(const TitleSource&, const TitleSource&) = default;
};

struct Reanchored {
    std::vector<PartNote> notes;
    std::vector<ControllerEvent> controllers;
    std::int64_t firstBar = 1;
    std::int64_t bars = 1;  // 1...999

    friend bool operator==(const Reanchored&, const Reanchored&) = default;
};

// A title of the form label + " from " + a take's title: "Notes" for the whole take,
// "Drums", "Bass", "Other", "Vocals", "Guitar" or "Piano" for its stem take.
std::optional<TitleSource> sourceFromTitle(std::string_view title, const std::vector<Take>& takes);

// The notes moved against a bar one that moved by shiftBeats (positive: later), the first
// note kept in the part's first bar by moving firstBar by whole bars.
Reanchored reanchor(std::vector<PartNote> notes, std::vector<ControllerEvent> controllers,
                    std::int64_t firstBar, std::int64_t shiftBeats, std::int64_t beatsPerBar,
                    double quartersPerBeat);

// The unmuted notes as times on the take's beats, sorted by start then pitch. Throws
// PartLinkError (tooFewBeats) when a note is to be placed on fewer than two beats.
std::vector<RenderEvent> render(const std::vector<PartNote>& notes, const BeatMap& beats,
                                std::int64_t firstBar, std::int64_t beatsPerBar,
                                double quartersPerBeat);

// A part position as a time on the take's beats. Throws PartLinkError (tooFewBeats) with
// fewer than two beats.
Seconds time(QuarterNotes position, const BeatMap& beats, std::int64_t firstBar,
             std::int64_t beatsPerBar, double quartersPerBeat);

// 64-bit FNV-1a over everything the rendering depends on, in lower-case hexadecimal.
// Throws PartLinkError (notFinite) for a time or note position that is not finite or
// whose millionths do not fit 64 bits.
std::string fingerprint(const std::vector<PartNote>& notes, const BeatMap& beats,
                        std::int64_t firstBar, InstrumentPreset preset);

}  // namespace PartLink

}  // namespace cadrillo
