#pragma once

// Notes turned into audio files faster than real time: the samplers of live playback,
// pulled through an offline graph at 44100 Hz stereo in 512-frame blocks. May run off the
// main thread; each call owns its graph.

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "app/parts/InstrumentEngine.h"
#include "core/model/BeatMap.h"
#include "core/model/InstrumentPreset.h"
#include "core/model/TimeUnits.h"
#include "core/model/UUID.h"
#include "core/model/UserError.h"
#include "core/render/Bounce.h"
#include "core/render/PartLink.h"

namespace cadrillo::PartRender {

inline constexpr double sampleRate = 44100;
inline constexpr std::int64_t blockFrames = 512;
inline constexpr int aacBitRate = 256000;

class Failure : public UserError {
  public:
    Failure() : UserError("The notes couldn't be turned into sound.") {}
};

struct Event {
    Seconds start{0};  // from the start of the render
    Seconds end{0};
    std::uint8_t pitch = 0;
    std::uint8_t velocity = 0;

    friend bool operator==(const Event&, const Event&) = default;
};

struct Voice {
    // A preset, or none for the General MIDI standard kit without a level change.
    std::optional<InstrumentPreset> preset;
    float pan = 0;
    float gain = 1;
    std::vector<Event> events;
    std::vector<TimedMIDI> midi;
};

// One message of a voice at its frame.
struct Message {
    std::int64_t frame = 0;
    std::array<std::uint8_t, 3> bytes{};
    std::uint8_t length = 0;

    friend bool operator==(const Message&, const Message&) = default;
};

// The voice's messages by frame: a note lasts at least 10 ms, a velocity of 0 plays as 1;
// at one frame note-offs go first, then other messages, then note-ons.
std::vector<Message> messages(const Voice& voice);

// The silence every render runs on for past its length, so the last notes ring out.
inline constexpr Seconds tail{1};

// Writes `length` and the tail: M4A (AAC) or WAV (16-bit) by the
// extension in any case, else 32-bit float CAF. A file already there (made by the caller
// with the mode it should have) is written over and keeps its mode. Throws
// InstrumentEngine::Failure, Failure, the loader's and the file's errors, and Cancelled
// when `stop` is requested between blocks; the file is then removed.
void render(const std::vector<Voice>& voices, const std::filesystem::path& file, Seconds length,
            const InstrumentEngine::Sounds& sounds, std::stop_token stop = {});

// The cache folder of renders made to play with a take.
std::filesystem::path renderFolder();

// The part rendered for a take under its content key; an earlier render with the same
// key is returned as it is, and one with another key is removed once the new one is made.
std::filesystem::path renderWithTake(const std::vector<PartLink::RenderEvent>& events,
                                     std::optional<InstrumentPreset> sound, const std::string& key,
                                     const UUID& id, Seconds length,
                                     const InstrumentEngine::Sounds& sounds,
                                     std::stop_token stop = {});

// A click on every beat of the map, accents on its bars, as long as the take plus a second.
std::filesystem::path renderClickTrack(const BeatMap& beats, std::int64_t beatsPerBar,
                                       const UUID& take, Seconds length);

}  // namespace cadrillo::PartRender
