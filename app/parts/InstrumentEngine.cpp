#include "app/parts/InstrumentEngine.h"

#include "app/audio/SoundLoader.h"
#include "app/metronome/ClickEngine.h"
#include "core/model/IncompleteInstallation.h"
#include "core/render/PartPlayback.h"
#include "platform/log/SystemLog.h"

namespace cadrillo {

namespace {

constexpr std::uint8_t allNotesOffMessage[] = {0xB0, 0x7B, 0x00};

}  // namespace

InstrumentEngine::Failure::Failure(Kind kind)
    : UserError(incompleteInstallationMessage("instrument sounds are")), kind_(kind) {}

void InstrumentEngine::requireSounds(const Sounds& sounds) {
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
    allNotesOff();
    // The schedule handed over keeps its samplers alive until the render thread lets go.
    for (const auto& [id, part] : samplers_)
        clock_.engine().disconnect(*part.sampler);
    clock_.engine().disconnect(*keyboard_);
}

void InstrumentEngine::load(InstrumentPreset preset, MIDISamplerNode& sampler, const Sounds& sounds,
                            double sampleRate) {
    requireSounds(sounds);
    sampler.load(sounds.loader.bank(preset), sampleRate, levelOffsetDecibels(preset));
}

void InstrumentEngine::loadCounted(InstrumentPreset preset, MIDISamplerNode& sampler) {
    ++loads_;
    load(preset, sampler, sounds_, clock_.engine().sampleRate());
}

std::shared_ptr<MIDISamplerNode> InstrumentEngine::sampler(const UUID& id,
                                                           InstrumentPreset preset) {
    const auto found = samplers_.find(id);
    if (found != samplers_.end()) {
        if (found->second.preset != preset) {
            loadCounted(preset, *found->second.sampler);
            found->second.preset = preset;
        }
        return found->second.sampler;
    }
    auto made = std::make_shared<MIDISamplerNode>();
    clock_.engine().connect(made);
    try {
        loadCounted(preset, *made);
    } catch (...) {
        clock_.engine().disconnect(*made);
        throw;
    }
    samplers_.emplace(id, Part{made, preset});
    return made;
}

void InstrumentEngine::prepare(const std::vector<Entry>& entries) {
    for (const auto& entry : entries)
        sampler(entry.id, entry.preset);
}

void InstrumentEngine::setSchedule(const std::vector<Entry>& entries,
                                   std::optional<QuarterNotes> startAt, QuarterNotes origin) {
    const auto window = PartPlayback::longestWindow(clock_.engine().sampleRate(),
                                                    SampleFrames(AudioEngine::maxFramesPerCycle));
    PartPlayback::Schedule schedule;
    schedule.voices.reserve(entries.size());
    for (const auto& entry : entries)
        schedule.voices.emplace_back(sampler(entry.id, entry.preset), entry.loop, window);
    schedule.origin = origin;
    schedule.startAt = startAt;
    clock_.partPlayback().setSchedule(std::move(schedule));
    for (const auto& [id, part] : samplers_) {
        const bool stays =
            std::any_of(entries.begin(), entries.end(), [&](const Entry& e) { return e.id == id; });
        if (!stays) part.sampler->sendNow(allNotesOffMessage, 3);
    }
    clock_.engine().releaseHandedBack();
}

void InstrumentEngine::allNotesOff() {
    clock_.partPlayback().setSchedule({});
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
    loadCounted(preset, *keyboard_);
    keyboardPreset_ = preset;
}

void InstrumentEngine::keyboardNoteOn(std::uint8_t pitch, std::uint8_t velocity,
                                      InstrumentPreset preset) {
    loadKeyboard(preset);
    clock_.startEngine();
    const std::uint8_t message[] = {0x90, static_cast<std::uint8_t>(pitch & 0x7F),
                                    static_cast<std::uint8_t>(velocity & 0x7F)};
    keyboard_->sendNow(message, 3);
}

}  // namespace cadrillo
