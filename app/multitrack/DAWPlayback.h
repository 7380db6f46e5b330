#pragma once

// The audio engine of one song's multitrack sessions: a clock node pulled first in every
// cycle, a click node, and per session lane a source node through a lane strip ("cwln")
// into a submix that the master strip ("cwms") limits. It turns a session and its plan
// into a render program (loading each lane's sound and decoding the takes its audio clips
// play) and hands it to the render thread; it starts and stops playback, sends the lanes'
// mix to their strips and plays single notes. Live it plays on the chosen output;
// made for manual rendering it runs offline at 48 kHz and its owner pulls the cycles.
// Main thread only.

#include <QFuture>
#include <QObject>
#include <QThreadPool>

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "app/base/AppClock.h"
#include "core/library/Library.h"
#include "core/multitrack/DAWPlan.h"
#include "core/multitrack/DAWRenderState.h"
#include "core/multitrack/DAWSession.h"
#include "core/multitrack/TakeAudio.h"
#include "core/render/StripSettings.h"
#include "platform/audio/AudioEngine.h"

namespace cadrillo {

class AudioMixerNode;
class AudioSourceNode;
class SoundLoader;
class StripUnit;
class UserDefaults;

class DAWPlayback : public QObject {
    Q_OBJECT

  public:
    static constexpr double manualRate = 48000;
    static constexpr std::chrono::seconds pauseDelay{3};

    struct Services {
        std::shared_ptr<AppClock> clock;
        QThreadPool* pool = nullptr;
        SoundLoader* loader = nullptr;
    };

    // Live, on the output chosen in `defaults`, following it.
    DAWPlayback(Services services, const UserDefaults& defaults, QObject* parent = nullptr);
    // Manual rendering: offline, pulled by the owner through engine().renderOffline.
    explicit DAWPlayback(Services services, QObject* parent = nullptr);
    ~DAWPlayback() override;

    // Rebuilds the lanes, loads sounds (in session lane order) and takes, and hands the
    // program over; a later load overtakes it. Problems end up in loadError.
    QFuture<void> load(DAWSession session, DAWPlan plan, std::filesystem::path song,
                       std::optional<Library> library);
    // A stopped output opens in the background, so the caller never waits for the sound
    // system; a failure to open it while playing is told to onStartFailure.
    void play(std::optional<QuarterNotes> countInEnd, QuarterNotes from);
    // Called on the main thread, with the reason, when the output could not be opened
    // while playing was asked for; the engine is paused by then.
    std::function<void(const std::string& reason)> onStartFailure;
    void stop();
    // Every lane's gain, EQ and pan to its strip.
    void applyMix(const DAWSession& session);
    void audition(const UUID& lane, std::uint8_t pitch, std::uint8_t velocity);

    std::map<UUID, TakeWave> waves() const;
    const std::optional<std::string>& loadError() const { return loadError_; }
    // The newest load still fetches sounds or takes the plan needs: what plays now would
    // be silent where they go.
    bool fetching() const { return fetching_; }
    DAWRenderState& state() { return *state_; }
    AudioEngine& engine() { return *engine_; }
    double sampleRate() const { return engine_->sampleRate(); }
    const Services& services() const { return services_; }
    // Device configuration changes handled so far.
    std::int64_t configurationChanges() const { return configurationChanges_; }
    // Loads begun so far.
    std::int64_t loads() const { return loads_; }
    bool isManual() const { return engine_->isOffline(); }
    // The lanes with a chain in the graph, and the strip settings last sent to one.
    std::size_t chainCount() const { return lanes_.size(); }
    std::optional<StripSettings> stripSettings(const UUID& lane) const;
    // The sampler a lane's chain holds (the same object while the lane keeps its sound).
    std::shared_ptr<LaneSampler> laneSampler(const UUID& lane) const;
    const AudioNode* laneSource(const UUID& lane) const;

  private:
    struct LaneChain {
        DAWLaneKind kind = DAWLaneKind::instrument;
        InstrumentPreset sound = InstrumentPreset::grandPiano;
        std::shared_ptr<AudioSourceNode> source;
        std::shared_ptr<StripUnit> strip;
        StripSettings settings;
        std::shared_ptr<const SampleBank> bank;
        std::shared_ptr<LaneSampler> sampler;
    };
    struct Loaded;

    DAWPlayback(Services services, const UserDefaults* defaults, QObject* parent);
    void syncLanes(const DAWSession& session);
    void removeChain(const UUID& lane);
    void adopt(Loaded loaded, bool newest, const DAWSession& session, const DAWPlan& plan);
    void pauseLater();
    void restartAfterConfigurationChange();
    // The engine's start of that number failed; one overtaken by a pause or another start
    // changes nothing.
    void handleStartFailure(std::uint64_t start, const std::string& reason);

    Services services_;
    std::shared_ptr<AudioEngine> engine_;
    std::shared_ptr<DAWRenderState> state_;
    std::shared_ptr<AudioSourceNode> clock_;
    std::shared_ptr<AudioSourceNode> click_;
    std::shared_ptr<StripUnit> master_;
    std::shared_ptr<AudioMixerNode> submix_;
    std::map<UUID, LaneChain> lanes_;
    std::map<UUID, std::shared_ptr<const TakeAudio>> takeCache_;
    std::optional<std::string> loadError_;
    std::int64_t loads_ = 0;
    bool fetching_ = false;
    std::optional<DAWRange> loop_;
    std::int64_t stops_ = 0;
    std::int64_t configurationChanges_ = 0;
    std::shared_ptr<AppClock::Timer> pauseTimer_;
};

}  // namespace cadrillo
