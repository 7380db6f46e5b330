#pragma once

// Every instrument part of a song gets a sampled instrument on the click engine's graph,
// so parts play on the metronome's clock; one more sampler plays the keyboard's keys.
// Sounds come from the loader and are never waited for: a page asks for its sounds ahead
// (prefetch), a start asks whether they are in and is called back once they are
// (prepare), and a sampler whose sound is not in yet stays silent until it comes.
// Main thread only.

#include <QObject>

#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "core/model/InstrumentPreset.h"
#include "core/model/TimeUnits.h"
#include "core/model/UUID.h"
#include "core/model/UserError.h"
#include "core/render/PartLoop.h"
#include "core/render/SampleBank.h"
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

    // With the first error of the sounds asked for, or none once all are in.
    using Ready = std::function<void(std::exception_ptr)>;

    InstrumentEngine(ClickEngine& clock, Sounds sounds);
    // Silences the parts and takes the samplers out of the graph.
    ~InstrumentEngine();
    InstrumentEngine(const InstrumentEngine&) = delete;
    InstrumentEngine& operator=(const InstrumentEngine&) = delete;

    // ---- Sounds ----
    // How many sounds asked for ahead are kept besides those the samplers play: a kit
    // holds some ten megabytes.
    static constexpr std::size_t keptAhead = 8;
    // Asks the loader for the presets' sounds and keeps them once in, beside those the
    // samplers play and the latest keptAhead asked for before. Nothing without the sounds
    // folder: the start that needs them says so.
    void prefetch(const std::set<InstrumentPreset>& presets);
    // Whether every entry's sound is in.
    bool ready(const std::vector<Entry>& entries);
    // True when every entry's sound is in. Otherwise asks for the missing ones and returns
    // false; `done` follows on the main thread once all are in or one failed. Throws
    // Failure without the sounds folder.
    bool prepare(const std::vector<Entry>& entries, Ready done);
    // Told of a sound that a sampler waited for and that failed to load.
    std::function<void(const std::exception&)> loadFailed;

    // ---- Playing ----
    // Hands the schedule to the render thread; `origin` is the transport position that is
    // the schedule's 0, `startAt` where it starts sounding. A sound not in yet is taken by
    // its sampler when it comes. Throws Failure, before anything is handed over, without
    // the sounds folder.
    void setSchedule(const std::vector<Entry>& entries, std::optional<QuarterNotes> startAt,
                     QuarterNotes origin);
    // The playing schedule goes on without a break with the entries: each part whose preset
    // changed moves to a sampler of its own at the part's next bar line (a multiple of
    // `bar` from `origin`), which nothing has been sent for yet, while the old sound rings
    // out. The transport and the beat go on untouched. The sounds must be in (prepare).
    void switchSounds(const std::vector<Entry>& entries, QuarterNotes origin, QuarterNotes bar);
    // The part's sampler, made (and connected) as needed, given the preset's sound now
    // when it is in and when it comes otherwise.
    std::shared_ptr<MIDISamplerNode> sampler(const UUID& id, InstrumentPreset preset);
    // The preset the part's sampler plays; none for a part without one.
    std::optional<InstrumentPreset> presetOf(const UUID& id) const;
    void allNotesOff();
    // Only while the engine is stopped: the part playback forgets what it followed and
    // every sampler drops what it sounds and what waits, at its next cycle. A stopped
    // engine would otherwise go on from there at its next start.
    void silenceStopped();
    // Gives the keyboard the preset's sound: now when it is in, when it comes otherwise
    // (keys are silent meanwhile). Throws Failure without the sounds folder.
    void loadKeyboard(InstrumentPreset preset);
    // Loads the keyboard's sound as loadKeyboard does, starts the engine and sounds the
    // key; the caller stops it on keyboard().
    void keyboardNoteOn(std::uint8_t pitch, std::uint8_t velocity, InstrumentPreset preset);

    // Throws Failure, and logs where they were looked for, without the sounds folder.
    static void requireSounds(const Sounds& sounds);
    // Off the main thread only, which it holds until the sound is in: gives a sampler the
    // preset's sound and gain at the graph's rate. Throws Failure without the sounds
    // folder, and the loader's error.
    static void load(InstrumentPreset preset, MIDISamplerNode& sampler, const Sounds& sounds,
                     double sampleRate);

    MIDISamplerNode& keyboard() { return *keyboard_; }
    // The preset whose sound the keyboard plays or waits for.
    std::optional<InstrumentPreset> keyboardPreset() const { return keyboardPreset_; }
    // Sounds given to samplers, and loads that failed, since the engine was made.
    std::int64_t loads() const { return loads_; }

  private:
    struct Part {
        std::shared_ptr<MIDISamplerNode> sampler;
        InstrumentPreset preset;
        // Its sound failed to load: the next use asks again.
        bool failed = false;
    };
    using Bank = std::shared_ptr<const SampleBank>;

    // The preset's sound when it is in (kept here from then on); none otherwise.
    Bank bankFor(InstrumentPreset preset);
    // Gives the sampler the sound now when it is in; otherwise asks for it and gives it on
    // arrival so long as `stillWanted` holds then, or, when the load failed, calls `forget`
    // so the next use asks again.
    void give(const std::shared_ptr<MIDISamplerNode>& sampler, InstrumentPreset preset,
              std::function<bool()> stillWanted, std::function<void()> forget);
    std::shared_ptr<MIDISamplerNode> connected();
    // Samplers a switch moved parts away from, taken out of the graph.
    void retire();
    void silenceOthers(const std::vector<Entry>& entries);

    ClickEngine& clock_;
    Sounds sounds_;
    std::map<UUID, Part> samplers_;
    // Parts' samplers from before a switch, ringing out until the next change.
    std::vector<std::shared_ptr<MIDISamplerNode>> retiring_;
    // Switches handed to the render thread.
    std::uint64_t switches_ = 0;
    std::shared_ptr<MIDISamplerNode> keyboard_;
    std::optional<InstrumentPreset> keyboardPreset_;
    // The sounds in hand: those asked for ahead and those played since.
    std::map<InstrumentPreset, Bank> banks_;
    // Asked for ahead, the latest first.
    std::vector<InstrumentPreset> wanted_;
    std::int64_t loads_ = 0;
    // Receives the loader's answers; gone with the engine.
    QObject context_;
};

}  // namespace cadrillo
