/*
 * Keeps one sampler node for each part and one for the keyboard, and hands the render thread whole
 * schedules that refer to them. Sounds reach the nodes through bankFor when they are in hand and
 * through the loader's callbacks when they are not; a callback checks that its sound is still
 * wanted, since the part or keyboard may have moved on meanwhile. A sound switch gives the part a
 * new node and parks the old one in retiring_ until a later change or stop disconnects it.
 */
#include "app/parts/InstrumentEngine.h"

#include <algorithm>

#include "app/audio/SoundLoader.h"
#include "app/base/DispensableWork.h"
#include "app/metronome/ClickEngine.h"
#include "core/model/IncompleteInstallation.h"
#include "core/render/PartPlayback.h"
#include "platform/log/SystemLog.h"

namespace cadrillo {

namespace {

// Control change 123 with value 0 on the first MIDI channel, the channel keyboardNoteOn plays on
// too.
constexpr std::uint8_t allNotesOffMessage[] = {0xB0, 0x7B, 0x00};

}  // namespace

InstrumentEngine::Failure::Failure(Kind kind)
    : UserError(incompleteInstallationMessage("instrument sounds are")), kind_(kind) {}

void InstrumentEngine::requireSounds(const Sounds& sounds) {
    // With an error code, is_directory returns false for a path it can't examine instead of
    // throwing, so that case ends in Failure as well.
    std::error_code error;
    if (std::filesystem::is_directory(sounds.folder, error)) return;
    // Where they were looked for helps whoever mends the installation, not the message.
    SystemLog::write(SystemLog::Level::error,
                     SystemLog::format(
                         "The instrument sounds are not in %@",
                         {SystemLog::Argument::publicValue(sounds.folder.empty()
                                                               ? std::string("any resources folder")
                                                               : sounds.folder.string())}));
    throw Failure(Failure::Kind::bankMissing);
}

InstrumentEngine::InstrumentEngine(ClickEngine& clock, Sounds sounds)
    : clock_(clock), sounds_(std::move(sounds)), keyboard_(std::make_shared<MIDISamplerNode>()) {
    clock_.engine().connect(keyboard_);
}

InstrumentEngine::~InstrumentEngine() {
    // Goes first: it hands over an empty schedule and takes the retiring samplers out of the
    // graph, which leaves just those in samplers_ and the keyboard's to disconnect below.
    allNotesOff();
    // The schedule handed over keeps its samplers alive until the render thread lets go.
    for (const auto& [id, part] : samplers_)
        clock_.engine().disconnect(*part.sampler);
    clock_.engine().disconnect(*keyboard_);
}

void InstrumentEngine::load(InstrumentPreset preset, MIDISamplerNode& sampler, const Sounds& sounds,
                            double sampleRate) {
    requireSounds(sounds);
    // Declared outside the block so that the hold ends with the wait and does not cover the
    // loading of the sampler.
    SoundLoader::Bank bank;
    {
        // Waiting for a sound to be read is nothing a quit waits for.
        const DispensableWork::Hold waiting;
        bank = sounds.loader.bank(preset).get();
    }
    sampler.load(bank, sampleRate, levelOffsetDecibels(preset));
}

// Only a sound that is in gets stored. A miss leaves no empty entry in banks_, so the next call
// asks the loader again.
InstrumentEngine::Bank InstrumentEngine::bankFor(InstrumentPreset preset) {
    if (const auto found = banks_.find(preset); found != banks_.end()) return found->second;
    Bank bank = sounds_.loader.loaded(preset);
    if (bank) banks_[preset] = bank;
    return bank;
}

void InstrumentEngine::prefetch(const std::set<InstrumentPreset>& presets) {
    std::error_code error;
    if (!std::filesystem::is_directory(sounds_.folder, error)) return;
    for (const InstrumentPreset preset : presets) {
        // Taking the preset out before putting it in front keeps wanted_ free of duplicates and
        // moves a repeated request up. With b before d in the set's order, asking for b and d
        // turns a, b, c into d, b, a, c.
        std::erase(wanted_, preset);
        wanted_.insert(wanted_.begin(), preset);
    }
    if (wanted_.size() > keptAhead) wanted_.resize(keptAhead);
    const auto isWanted = [this](InstrumentPreset preset) {
        return std::find(wanted_.begin(), wanted_.end(), preset) != wanted_.end();
    };
    // A sound leaves banks_ only when it is not among the latest requests, the keyboard is not set
    // to it and no part uses it. A ninth preset pushes the oldest out of wanted_, but its sound
    // stays while a part plays it.
    std::erase_if(banks_, [&](const auto& entry) {
        const InstrumentPreset preset = entry.first;
        if (isWanted(preset) || keyboardPreset_ == preset) return false;
        return std::none_of(samplers_.begin(), samplers_.end(),
                            [&](const auto& part) { return part.second.preset == preset; });
    });
    for (const InstrumentPreset preset : presets) {
        if (bankFor(preset)) continue;
        // The list is checked again on arrival, because later requests may have pushed this preset
        // out while it was loading.
        sounds_.loader.whenLoaded(preset, &context_,
                                  [this, isWanted, preset](Bank bank, std::exception_ptr) {
                                      // A failed one is said by the start that needs it.
                                      if (bank && isWanted(preset)) banks_[preset] = bank;
                                  });
    }
}

// Not const, since bankFor keeps what it finds. An empty list counts as ready.
bool InstrumentEngine::ready(const std::vector<Entry>& entries) {
    return std::all_of(entries.begin(), entries.end(),
                       [&](const Entry& entry) { return bankFor(entry.preset) != nullptr; });
}

bool InstrumentEngine::prepare(const std::vector<Entry>& entries, Ready done) {
    if (entries.empty()) return true;
    requireSounds(sounds_);
    // A set, so parts that share a preset wait for one answer. Entries with presets 1, 1 and 2,
    // none of them in, make left 2.
    std::set<InstrumentPreset> missing;
    for (const Entry& entry : entries)
        if (!bankFor(entry.preset)) missing.insert(entry.preset);
    if (missing.empty()) return true;
    struct Waiting {
        std::size_t left;
        std::exception_ptr error;
        Ready done;
    };
    // The callbacks share this record, and its count is complete before the first request goes
    // out. A failure does not end the wait: the first error is kept, the remaining answers still
    // count down, and done is called once, by the last of them.
    auto waiting = std::make_shared<Waiting>(Waiting{missing.size(), nullptr, std::move(done)});
    for (const InstrumentPreset preset : missing)
        sounds_.loader.whenLoaded(preset, &context_,
                                  [this, preset, waiting](Bank bank, std::exception_ptr error) {
                                      if (bank)
                                          banks_[preset] = bank;
                                      else if (!waiting->error)
                                          waiting->error = error;
                                      if (--waiting->left == 0) waiting->done(waiting->error);
                                  });
    return false;
}

void InstrumentEngine::give(const std::shared_ptr<MIDISamplerNode>& sampler,
                            InstrumentPreset preset, std::function<bool()> stillWanted,
                            std::function<void()> forget) {
    const double rate = clock_.engine().sampleRate();
    if (const Bank bank = bankFor(preset)) {
        ++loads_;
        sampler->load(bank, rate, levelOffsetDecibels(preset));
        return;
    }
    // The callback holds the sampler weakly, so a pending load does not keep alive a node that its
    // part has given up.
    sounds_.loader.whenLoaded(
        preset, &context_,
        [this, weak = std::weak_ptr(sampler), preset, rate, stillWanted = std::move(stillWanted),
         forget = std::move(forget)](Bank bank, std::exception_ptr error) {
            ++loads_;
            // forget runs only after stillWanted has said yes. The one passed by sampler() depends
            // on that, as it uses the part without checking that it is still there. The failure is
            // reported even when nobody wants the sound any more.
            if (!bank) {
                // The next use asks again.
                if (stillWanted()) forget();
                try {
                    std::rethrow_exception(error);
                } catch (const std::exception& failure) {
                    if (loadFailed) loadFailed(failure);
                }
                return;
            }
            // Kept before asking whether the sampler still wants it, so a sound that comes too
            // late for this use is in hand for the next.
            banks_[preset] = bank;
            const auto node = weak.lock();
            if (node && stillWanted()) node->load(bank, rate, levelOffsetDecibels(preset));
        });
}

std::shared_ptr<MIDISamplerNode> InstrumentEngine::connected() {
    auto made = std::make_shared<MIDISamplerNode>();
    clock_.engine().connect(made);
    return made;
}

std::shared_ptr<MIDISamplerNode> InstrumentEngine::sampler(const UUID& id,
                                                           InstrumentPreset preset) {
    // A part keeps its node as long as it is in samplers_. A changed preset or a failed load fills
    // the same node again; only an unknown part gets a new one.
    auto found = samplers_.find(id);
    if (found != samplers_.end() && found->second.preset == preset && !found->second.failed)
        return found->second.sampler;
    if (found == samplers_.end()) found = samplers_.emplace(id, Part{connected(), preset}).first;
    found->second.preset = preset;
    // Cleared before the request, so calls made while the sound is on its way return the node
    // above and don't ask again.
    found->second.failed = false;
    const auto node = found->second.sampler;
    // Tells whether a late answer still fits: the part must exist, with this node and this preset.
    // If the part goes from preset 1 to 2 while 1 is loading, the answer for 1 finds 2 and leaves
    // the node alone. The raw pointer is only compared, never followed.
    const auto same = [this, id, preset, node = node.get()]() -> Part* {
        const auto part = samplers_.find(id);
        if (part == samplers_.end() || part->second.sampler.get() != node ||
            part->second.preset != preset)
            return nullptr;
        return &part->second;
    };
    give(
        node, preset, [same] { return same() != nullptr; }, [same] { same()->failed = true; });
    return node;
}

// Also answers while the sound is still loading or after it failed, since the preset is recorded
// before the request.
std::optional<InstrumentPreset> InstrumentEngine::presetOf(const UUID& id) const {
    const auto found = samplers_.find(id);
    if (found == samplers_.end()) return std::nullopt;
    return found->second.preset;
}

// The silenced samplers stay connected and keep their sounds, so a part that comes back can play
// at once.
void InstrumentEngine::silenceOthers(const std::vector<Entry>& entries) {
    for (const auto& [id, part] : samplers_) {
        const bool stays =
            std::any_of(entries.begin(), entries.end(), [&](const Entry& e) { return e.id == id; });
        if (!stays) part.sampler->sendNow(allNotesOffMessage, 3);
    }
}

void InstrumentEngine::retire() {
    for (const auto& node : retiring_)
        clock_.engine().disconnect(*node);
    retiring_.clear();
}

void InstrumentEngine::setSchedule(const std::vector<Entry>& entries,
                                   std::optional<QuarterNotes> startAt, QuarterNotes origin) {
    // An empty schedule needs no sounds, so it goes through without the folder.
    if (!entries.empty()) requireSounds(sounds_);
    retire();
    const auto window = PartPlayback::longestWindow(clock_.engine().sampleRate(),
                                                    SampleFrames(AudioEngine::maxFramesPerCycle));
    PartPlayback::Schedule schedule;
    schedule.voices.reserve(entries.size());
    for (const auto& entry : entries)
        schedule.voices.emplace_back(sampler(entry.id, entry.preset), entry.loop, window);
    schedule.origin = origin;
    schedule.startAt = startAt;
    clock_.partPlayback().setSchedule(std::move(schedule));
    // Comes after the new schedule is handed over; sent before it, the message could be followed
    // by further notes from the old one.
    silenceOthers(entries);
    clock_.engine().releaseHandedBack();
}

void InstrumentEngine::switchSounds(const std::vector<Entry>& entries, QuarterNotes origin,
                                    QuarterNotes bar) {
    // The samplers switched away from before go once that switch is over; while it is not,
    // a part switched again plays on the first of them up to the bar line.
    if (clock_.partPlayback().switchesSettled() >= switches_) retire();
    const auto window = PartPlayback::longestWindow(clock_.engine().sampleRate(),
                                                    SampleFrames(AudioEngine::maxFramesPerCycle));
    PartPlayback::Schedule schedule;
    schedule.voices.reserve(entries.size());
    for (const auto& entry : entries) {
        const auto found = samplers_.find(entry.id);
        std::shared_ptr<MIDISamplerNode> previous;
        // The old node must leave samplers_ before sampler() is called below. Otherwise sampler()
        // would load the new sound into the node that is still playing the old one.
        if (found != samplers_.end() && found->second.preset != entry.preset) {
            previous = found->second.sampler;
            retiring_.push_back(previous);
            samplers_.erase(found);
        }
        auto& voice =
            schedule.voices.emplace_back(sampler(entry.id, entry.preset), entry.loop, window);
        // A part that changed has its old node here and the new one in send. For an unchanged or
        // new part both are the same node, so the switch makes no difference to it.
        voice.previous = previous ? previous : voice.send;
    }
    schedule.origin = origin;
    schedule.switchEvery = bar;
    // Numbers start at 1 and are compared with switchesSettled at the next call: after switch 3, a
    // settled count of 2 leaves retiring_ as it is, and 3 lets it go.
    schedule.switchNumber = ++switches_;
    clock_.partPlayback().setSchedule(std::move(schedule));
    // The nodes just moved to retiring_ are no longer in samplers_, so this does not cut off their
    // ringing.
    silenceOthers(entries);
    clock_.engine().releaseHandedBack();
}

// The parts' samplers stay connected and loaded for the next start. The keyboard is left out, so a
// held key sounds on.
void InstrumentEngine::allNotesOff() {
    clock_.partPlayback().setSchedule({});
    retire();
    for (const auto& [id, part] : samplers_)
        part.sampler->sendNow(allNotesOffMessage, 3);
}

void InstrumentEngine::silenceStopped() {
    clock_.partPlayback().forgetStopped();
    for (const auto& [id, part] : samplers_)
        part.sampler->silence();
    keyboard_->silence();
}

void InstrumentEngine::loadKeyboard(InstrumentPreset preset) {
    if (keyboardPreset_ == preset) return;
    requireSounds(sounds_);
    // Set after the folder check, so a throw leaves the old preset in place, and before give,
    // whose late answer is compared with it. Pressing more keys meanwhile returns early above; a
    // failed load clears it, and the next key asks again.
    keyboardPreset_ = preset;
    give(
        keyboard_, preset, [this, preset] { return keyboardPreset_ == preset; },
        [this] { keyboardPreset_.reset(); });
}

void InstrumentEngine::keyboardNoteOn(std::uint8_t pitch, std::uint8_t velocity,
                                      InstrumentPreset preset) {
    loadKeyboard(preset);
    // Follows loadKeyboard, so a missing sounds folder throws before the engine is started.
    clock_.startEngine();
    // The masks keep both data bytes within MIDI's seven bits: pitch 60 passes unchanged, 130
    // would become 2.
    const std::uint8_t message[] = {0x90, static_cast<std::uint8_t>(pitch & 0x7F),
                                    static_cast<std::uint8_t>(velocity & 0x7F)};
    keyboard_->sendNow(message, 3);
}

}  // namespace cadrillo
