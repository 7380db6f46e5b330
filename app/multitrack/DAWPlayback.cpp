/*
 * Builds the node graph once, then turns each session into lane chains and a render program. A
 * load runs in three steps: syncLanes reshapes the chains, a pool task fetches banks and takes
 * into a Loaded, and adopt caches them and hands a new DAWProgram to the shared DAWRenderState.
 * The nodes' render functions read that state and never the lane map. Playing, stopping and
 * auditioning leave requests in the state and start or pause the engine around them. The counters
 * loads_ and stops_ let a late callback see that it was overtaken.
 */
#include "app/multitrack/DAWPlayback.h"

#include <algorithm>
#include <set>
#include <vector>

#include "app/audio/EngineThreads.h"
#include "app/audio/OutputFollow.h"
#include "app/audio/SoundLoader.h"
#include "app/base/BackgroundTask.h"
#include "app/base/DispensableWork.h"
#include "core/library/OfflinePlayback.h"
#include "core/model/FileNaming.h"
#include "core/model/LibraryLayout.h"
#include "core/render/HostClock.h"
#include "platform/audio/AudioMixerNode.h"
#include "platform/audio/AudioSourceNode.h"
#include "platform/audio/StripUnit.h"
#include "platform/audio/SystemAudioFileOpener.h"

namespace cadrillo {

namespace {

// The render functions call this first, so whatever they leave unwritten, or an early return, is
// heard as silence. Null channel buffers are skipped.
void zero(const RenderCycle& cycle, std::span<float* const> buffers) {
    for (float* buffer : buffers)
        if (buffer) std::fill_n(buffer, cycle.frames.value(), 0.0f);
}

// Registers the units on each call, so no caller has to do it beforehand, and allocates at the
// given rate so that the strip is ready before it is connected.
std::shared_ptr<StripUnit> makeStrip(const ComponentDescription& description, double rate) {
    StripUnit::registerUnits();
    auto strip =
        std::dynamic_pointer_cast<StripUnit>(AudioUnitRegistry::shared().make(description));
    strip->allocateRenderResources(rate);
    return strip;
}

}  // namespace

// Serves as both request and answer: load fills in the ids, presets and file names, and the pool
// task adds the results. A bank or audio still null when it reaches adopt means that item failed.
struct DAWPlayback::Loaded {
    struct Sound {
        UUID lane;
        InstrumentPreset sound;
        std::shared_ptr<const SampleBank> bank;
        std::string error;
    };
    struct Take {
        UUID id;
        std::string file;
        std::shared_ptr<const TakeAudio> audio;
    };
    std::vector<Sound> sounds;
    std::vector<Take> takes;
};

DAWPlayback::DAWPlayback(Services services, const UserDefaults& defaults, QObject* parent)
    : DAWPlayback(std::move(services), &defaults, parent) {}

DAWPlayback::DAWPlayback(Services services, QObject* parent)
    : DAWPlayback(std::move(services), nullptr, parent) {}

// A null `defaults` selects manual rendering. The state takes its rate from the engine, so engine_
// must stay declared before state_ in the class.
DAWPlayback::DAWPlayback(Services services, const UserDefaults* defaults, QObject* parent)
    : QObject(parent),
      services_(std::move(services)),
      engine_(
          std::make_shared<AudioEngine>(defaults ? AudioEngine::defaultSampleRate : manualRate)),
      state_(std::make_shared<DAWRenderState>(engine_->sampleRate())),
      submix_(std::make_shared<AudioMixerNode>(AudioEngine::maxFramesPerCycle)) {
    if (!defaults) engine_->enableOfflineRendering();
    // The render functions hold the render state, never the playback.
    const auto state = state_;
    clock_ = std::make_shared<AudioSourceNode>(
        [state](const RenderCycle& cycle, std::span<float* const> buffers) {
            zero(cycle, buffers);
            // A cycle that carries no host time, a value of 0, is planned against the current one.
            state->render(cycle.frames, cycle.hostTime.value() ? cycle.hostTime : HostClock::now());
        });
    click_ = std::make_shared<AudioSourceNode>(
        [state](const RenderCycle& cycle, std::span<float* const> buffers) {
            zero(cycle, buffers);
            if (buffers.size() >= 2) state->renderClick(buffers[0], buffers[1], cycle.frames);
        });
    master_ = makeStrip(StripUnit::masterDescription, engine_->sampleRate());
    // The clock is the main mixer's first input, so it plans each cycle before any lane.
    engine_->connect(clock_);
    engine_->connect(master_);
    engine_->connect(submix_, *master_);
    // The click joins the lanes in the submix, so it passes the master strip too.
    engine_->connect(click_, submix_.get());
    if (defaults) {
        OutputFollow::follow(engine_, *defaults, this);
        // From the device watch's and the opening thread, which may call after this is
        // gone: the calls come to the main thread only while this lives.
        EngineThreads::answerOwner(
            *engine_, this, [this] { restartAfterConfigurationChange(); },
            [this](std::uint64_t start, const std::string& reason) {
                handleStartFailure(start, reason);
            });
    }
}

// The engine is paused here, before the members that hold the nodes are destroyed.
DAWPlayback::~DAWPlayback() {
    if (pauseTimer_) pauseTimer_->cancel();
    engine_->pause();
}

void DAWPlayback::restartAfterConfigurationChange() {
    // A stream whose device went may stall: stop it, and start again only while playing.
    ++configurationChanges_;
    engine_->pause();
    // Pausing leaves the playing flag as it was, so the flag still tells whether sound is wanted.
    // Otherwise the next play or audition starts the engine.
    if (state_->playingFlag()) engine_->startInBackground();
}

void DAWPlayback::handleStartFailure(std::uint64_t start, const std::string& reason) {
    // If start 4 fails after start 5 has begun, the numbers differ and the newer start is left
    // alone.
    if (!engine_->isRunning() || engine_->currentStart() != start) return;
    engine_->pause();
    // A start made just for an audition fails without a report, because the playing flag is off.
    if (state_->playingFlag() && onStartFailure) onStartFailure(reason);
}

// The future also finishes for a load that failed or was overtaken, so its end alone does not mean
// this session was installed.
QFuture<void> DAWPlayback::load(DAWSession session, DAWPlan plan, std::filesystem::path song,
                                std::optional<Library> library) {
    auto promise = startedPromise<void>();
    loadError_.reset();
    const std::int64_t generation = ++loads_;
    // Must come before the wanted list is built: a lane whose sound changed loses its bank here
    // and is therefore fetched again below.
    syncLanes(session);

    // What to fetch: sounds of sampler lanes without a bank, in session lane order, then
    // the takes not cached, in the plan's order.
    Loaded wanted;
    for (const auto& lane : session.lanes) {
        const auto chain = lanes_.find(lane.id);
        if (chain == lanes_.end() || chain->second.kind == DAWLaneKind::audio || chain->second.bank)
            continue;
        wanted.sounds.push_back({lane.id, chain->second.sound, nullptr, {}});
    }
    // Clips can share a take: events for takes A, B, A with B already cached leave one entry, A.
    std::set<UUID> asked;
    for (const auto& event : plan.audio)
        if (!takeCache_.contains(event.take) && asked.insert(event.take).second)
            wanted.takes.push_back({event.take, event.file, nullptr});
    // With nothing to fetch the task below still runs, since adopt is what hands the program over.
    fetching_ = !wanted.sounds.empty() || !wanted.takes.empty();

    // The pool task keeps this as a plain pointer, so a loader passed in the services must outlive
    // the task.
    SoundLoader* loader = services_.loader ? services_.loader : &SoundLoader::shared();
    runInBackground(
        services_.pool ? *services_.pool : *QThreadPool::globalInstance(), this,
        TaskPriority::userInitiated,
        [wanted = std::move(wanted), loader, song, library]() mutable {
            // What playback reads: a quit does not wait for it.
            const DispensableWork::Hold reading;
            for (auto& sound : wanted.sounds) {
                // Caught per sound, so one preset that fails doesn't cost the other lanes theirs.
                // The wait for each bank blocks the pool thread, not the main one.
                try {
                    sound.bank = loader->bank(sound.sound).get();
                } catch (const std::exception& error) {
                    sound.error = error.what();
                }
            }
            const SystemAudioFileOpener opener;
            for (auto& take : wanted.takes) {
                // A name that fails this test is never joined to the takes folder; its audio stays
                // null and adopt reports it as unreadable.
                if (!FileNaming::isPlainComponent(take.file)) continue;
                const auto file = OfflinePlayback::playableURL(
                    LibraryLayout::takesFolder(song) / take.file, library);
                take.audio = TakeAudio::load(file, opener);
            }
            return wanted;
        },
        [this, promise, generation, session = std::move(session),
         plan = std::move(plan)](Outcome<Loaded> outcome) {
            // Compared on arrival, not at the start: load 3 finishing when loads_ is already 4 is
            // passed on as not the newest.
            if (outcome.value)
                adopt(std::move(*outcome.value), generation == loads_, session, plan);
            // An overtaken load must not clear the flag, which by now describes the newer one.
            if (generation == loads_) fetching_ = false;
            promise->finish();
        });
    return promise->future();
}

void DAWPlayback::adopt(Loaded loaded, bool newest, const DAWSession& session,
                        const DAWPlan& plan) {
    // A load overtaken by a later one still fills the caches, and installs nothing.
    for (auto& sound : loaded.sounds) {
        if (!sound.bank) {
            // The last failure wins, and takes come after sounds, so a take's message replaces a
            // sound's.
            if (newest) loadError_ = sound.error;
            continue;
        }
        // A lane gone, or given another sound meanwhile, drops what arrived for it.
        const auto chain = lanes_.find(sound.lane);
        if (chain == lanes_.end() || chain->second.sound != sound.sound) continue;
        // The bank marks the lane as served, so later loads skip it until syncLanes clears bank
        // and sampler together.
        chain->second.bank = sound.bank;
        chain->second.sampler = std::make_shared<LaneSampler>(
            sound.bank, engine_->sampleRate(), chain->second.kind == DAWLaneKind::drummer);
    }
    for (auto& take : loaded.takes) {
        if (take.audio)
            takeCache_[take.id] = std::move(take.audio);
        else if (newest)
            loadError_ = "Couldn't read the take " + take.file + ".";
    }
    if (!newest) return;
    // Drops takes this plan no longer plays, before the cache is copied into the program.
    std::erase_if(takeCache_, [&](const auto& cached) {
        return std::none_of(plan.audio.begin(), plan.audio.end(),
                            [&](const DAWAudioEvent& e) { return e.take == cached.first; });
    });
    // Chains new in this load have had no settings yet; they get them before the program that
    // plays through them is handed over.
    applyMix(session);

    DAWProgram::Parts parts;
    parts.bpm = QuarterTempo(static_cast<double>(session.bpm.value()));
    parts.meter = session.timeSignature;
    parts.timeline = plan.events;
    parts.audio = plan.audio;
    parts.loop = loop_;
    for (const auto& lane : session.lanes)
        parts.lanes.push_back(lane.id);
    std::set<InstrumentPreset> sounds;
    for (const auto& [id, chain] : lanes_) {
        if (chain.kind == DAWLaneKind::audio) continue;
        // Collected even while the lane has no sampler, so keepOnly is told of every sound still
        // in use, including one that failed to load.
        sounds.insert(chain.sound);
        if (chain.sampler) parts.samplers[id] = chain.sampler;
    }
    parts.takes = takeCache_;
    parts.sampleRate = engine_->sampleRate();
    state_->handOver(std::make_shared<DAWProgram>(std::move(parts)));
    engine_->releaseHandedBack();
    (services_.loader ? *services_.loader : SoundLoader::shared()).keepOnly(sounds);
}

// Works in a fixed order: remove chains that no longer fit, clear changed sounds in those that
// stay, then add the missing ones.
void DAWPlayback::syncLanes(const DAWSession& session) {
    std::map<UUID, const DAWLane*> byID;
    for (const auto& lane : session.lanes)
        byID[lane.id] = &lane;
    // Gathered first, because removeChain erases from the map this loop walks.
    std::vector<UUID> gone;
    for (const auto& [id, chain] : lanes_) {
        const auto found = byID.find(id);
        // A changed kind needs a new chain, since the source's render function fixed its choice of
        // samplers or audio when it was made.
        if (found == byID.end() || found->second->kind != chain.kind) gone.push_back(id);
    }
    for (const auto& id : gone)
        removeChain(id);
    for (auto& [id, chain] : lanes_) {
        // Cannot throw: the chains without a session lane were removed just above.
        const DAWLane& lane = *byID.at(id);
        if (lane.sound == chain.sound) continue;
        chain.sound = lane.sound;
        // The source and strip stay connected, so a new sound changes no part of the graph.
        chain.bank.reset();
        chain.sampler.reset();
    }
    const double rate = engine_->sampleRate();
    for (const auto& lane : session.lanes) {
        if (lanes_.contains(lane.id)) continue;
        LaneChain chain;
        chain.kind = lane.kind;
        chain.sound = lane.sound;
        const auto state = state_;
        const bool samplerLane = lane.kind != DAWLaneKind::audio;
        chain.source = std::make_shared<AudioSourceNode>(
            [state, id = lane.id, samplerLane](const RenderCycle& cycle,
                                               std::span<float* const> buffers) {
                zero(cycle, buffers);
                if (buffers.size() < 2) return;
                if (samplerLane)
                    state->renderSamplers(id, buffers[0], buffers[1], cycle.frames);
                else
                    state->renderAudio(id, buffers[0], buffers[1], cycle.frames);
            });
        chain.strip = makeStrip(StripUnit::laneDescription, rate);
        engine_->connect(chain.source, *chain.strip);
        engine_->connect(chain.strip, submix_.get());
        lanes_.emplace(lane.id, std::move(chain));
    }
}

void DAWPlayback::removeChain(const UUID& lane) {
    const auto found = lanes_.find(lane);
    if (found == lanes_.end()) return;
    // The nodes are named through the chain, so it is erased last.
    engine_->disconnect(*found->second.source);
    engine_->disconnect(*found->second.strip);
    lanes_.erase(found);
}

void DAWPlayback::play(std::optional<QuarterNotes> countInEnd, QuarterNotes from) {
    state_->setCountInEnd(countInEnd);
    state_->requestPlay(from);
    // Set before the engine starts, because handleStartFailure reports only while this flag is on.
    state_->setPlayingFlag(true);
    if (!engine_->isRunning()) engine_->startInBackground();
}

void DAWPlayback::stop() {
    state_->requestStop();
    state_->setPlayingFlag(false);
    // Counted before pauseLater, which remembers the new number for its check.
    ++stops_;
    pauseLater();
}

void DAWPlayback::audition(const UUID& lane, std::uint8_t pitch, std::uint8_t velocity) {
    state_->audition({lane, pitch, velocity});
    if (!engine_->isRunning()) engine_->startInBackground();
    if (!state_->playingFlag()) {
        // Each note heard while stopped renews the delay: notes at 0 and 2 seconds let the engine
        // pause at 5, not 3.
        ++stops_;
        pauseLater();
    }
}

// Lets the engine run on for pauseDelay, so a play within it needs no new start. The clock has no
// fallback, unlike the pool and the loader, so the services must supply one.
void DAWPlayback::pauseLater() {
    if (pauseTimer_) pauseTimer_->cancel();
    const std::int64_t generation = stops_;
    pauseTimer_ = services_.clock->singleShot(pauseDelay, this, [this, generation] {
        // play doesn't cancel the timer: after a stop at 0 seconds and a play at 1, it still fires
        // at 3 and the playing flag keeps the engine running.
        if (stops_ == generation && !state_->playingFlag() && engine_->isRunning())
            engine_->pause();
    });
}

void DAWPlayback::applyMix(const DAWSession& session) {
    const auto gains = laneGains(session);
    for (const auto& lane : session.lanes) {
        const auto chain = lanes_.find(lane.id);
        // A session lane not loaded yet has no chain; adopt applies the mix again once it does.
        if (chain == lanes_.end()) continue;
        const auto gain = gains.find(lane.id);
        // A lane without a computed gain plays at 1.0, and one without an EQ gets the stages of a
        // default ChannelEQ.
        StripSettings settings{gain == gains.end() ? 1.0 : gain->second,
                               lane.eq.value_or(ChannelEQ{}).stages(), lane.pan};
        // The copy for stripSettings is taken before the settings are moved into the strip.
        chain->second.settings = settings;
        chain->second.strip->setSettings(std::move(settings));
    }
}

// Covers just the cached takes: one still loading or unreadable has no entry.
std::map<UUID, TakeWave> DAWPlayback::waves() const {
    std::map<UUID, TakeWave> waves;
    for (const auto& [id, take] : takeCache_)
        waves[id] = take->wave();
    return waves;
}

// A chain that has not been through applyMix yet answers with default settings, not with nothing.
std::optional<StripSettings> DAWPlayback::stripSettings(const UUID& lane) const {
    const auto found = lanes_.find(lane);
    return found == lanes_.end() ? std::nullopt : std::optional(found->second.settings);
}

// Null for an audio lane or one whose bank hasn't arrived, as well as for an unknown lane.
std::shared_ptr<LaneSampler> DAWPlayback::laneSampler(const UUID& lane) const {
    const auto found = lanes_.find(lane);
    return found == lanes_.end() ? nullptr : found->second.sampler;
}

// The chain keeps ownership, so don't hold the pointer across a load, which may remove the lane.
const AudioNode* DAWPlayback::laneSource(const UUID& lane) const {
    const auto found = lanes_.find(lane);
    return found == lanes_.end() ? nullptr : found->second.source.get();
}

}  // namespace cadrillo
