#pragma once

// Every instrument part of a song gets a sampled instrument on the click engine's graph,
// so parts play on the metronome's clock; one more sampler plays the keyboard's keys.
// Main thread only.

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "core/model/InstrumentPreset.h"
#include "core/model/TimeUnits.h"
#include "core/model/UUID.h"
#include "core/model/UserError.h"
#include "core/render/PartLoop.h"
#include "platform/audio/MIDISamplerNode.h"

namespace cadrillo {

class ClickEngine;
class SoundLoader;

class InstrumentEngine {
  public:
    class Failure : public UserError {
      public:
        enum class Kind { bankMissing };
        explicit Failure(Kind kind);
        Kind kind() const { return kind_; }

      private:
        Kind kind_;
    };

    // Where the instruments come from: the loader and the folder it reads.
    struct Sounds {
        SoundLoader& loader;
        std::filesystem::path folder;
    };

    struct Entry {
        UUID id;
        InstrumentPreset preset;
        PartLoop loop;
    };

    InstrumentEngine(ClickEngine& clock, Sounds sounds);
    // Silences the parts and takes the samplers out of the graph.
    ~InstrumentEngine();
    InstrumentEngine(const InstrumentEngine&) = delete;
    InstrumentEngine& operator=(const InstrumentEngine&) = delete;

    // Hands the schedule to the render thread; `origin` is the transport position that is
    // the schedule's 0, `startAt` where it starts sounding. Throws before anything is
    // handed over when a part's sound cannot be loaded.
    void setSchedule(const std::vector<Entry>& entries, std::optional<QuarterNotes> startAt,
                     QuarterNotes origin);
    // The part's sampler, made (and connected) or reloaded as needed. Throws on a failed
    // load; a sampler made for it is then taken out again.
    std::shared_ptr<MIDISamplerNode> sampler(const UUID& id, InstrumentPreset preset);
    // Every entry's sampler, loaded as `sampler` does, so handing the entries over next costs
    // no wait; throws as `sampler`.
    void prepare(const std::vector<Entry>& entries);
    void allNotesOff();
    // Only while the engine is stopped: the part playback forgets what it followed and
    // every sampler drops what it sounds and what waits, at its next cycle. A stopped
    // engine would otherwise go on from there at its next start.
    void silenceStopped();
    // Loads the keyboard's sound when the preset changed; throws as `load`, leaving
    // keyboardPreset as it was.
    void loadKeyboard(InstrumentPreset preset);
    // Loads the keyboard's sound when the preset changed, starts the engine and sounds the
    // key; the caller stops it on keyboard().
    void keyboardNoteOn(std::uint8_t pitch, std::uint8_t velocity, InstrumentPreset preset);

    // Throws Failure, and logs where they were looked for, without the sounds folder.
    static void requireSounds(const Sounds& sounds);
    // Gives a sampler the preset's sound and gain, at the graph's rate. Throws Failure
    // without the sounds folder, and the loader's error.
    static void load(InstrumentPreset preset, MIDISamplerNode& sampler, const Sounds& sounds,
                     double sampleRate);

    MIDISamplerNode& keyboard() { return *keyboard_; }
    std::optional<InstrumentPreset> keyboardPreset() const { return keyboardPreset_; }
    // Loads this engine has made, successful or not.
    std::int64_t loads() const { return loads_; }

  private:
    struct Part {
        std::shared_ptr<MIDISamplerNode> sampler;
        InstrumentPreset preset;
    };

    void loadCounted(InstrumentPreset preset, MIDISamplerNode& sampler);

    ClickEngine& clock_;
    Sounds sounds_;
    std::map<UUID, Part> samplers_;
    std::shared_ptr<MIDISamplerNode> keyboard_;
    std::optional<InstrumentPreset> keyboardPreset_;
    std::int64_t loads_ = 0;
};

}  // namespace cadrillo
