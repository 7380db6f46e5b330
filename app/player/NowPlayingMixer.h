#pragma once

// The song player's mixers: one for the current take's stems (its parts) and one for an
// audio file mixed over the current take. Made with the player and owned by it; main
// thread only.

#include <QObject>
#include <QString>

#include <filesystem>
#include <map>
#include <optional>
#include <set>

#include "core/model/UUID.h"

namespace cadrillo {

class NowPlayingModel;

class NowPlayingMixer : public QObject {
    Q_OBJECT

  public:
    // An audio file mixed over the current take, such as a part rendered to audio.
    struct Overlay {
        QString title;
        std::filesystem::path url;

        friend bool operator==(const Overlay&, const Overlay&) = default;
    };

    static constexpr double maxMixGain = 2;

    explicit NowPlayingMixer(NowPlayingModel& player);

    // ---- The stems' mixer ----
    bool playingParts() const { return playingParts_; }
    // Plays the current take's stems in its place, or the take again, from where it is.
    void setPlayingParts(bool on);
    const std::map<UUID, double>& partGains() const { return partGains_; }
    const std::set<UUID>& mutedParts() const { return mutedParts_; }
    void setPartGain(const UUID& takeID, double gain);
    void toggleMute(const UUID& takeID);
    void applyPartGain(const UUID& takeID);
    // A stem's gain as its mixer sets it: 0 when muted, else its gain or 1.
    double stemGain(const UUID& takeID) const;

    // ---- The overlay and its mixer ----
    const std::optional<Overlay>& overlay() const { return overlay_; }
    void setOverlay(std::optional<Overlay> overlay);
    // Before an overlay plays: the stems are off, and a new overlay starts at full gain.
    void prepareOverlay(const Overlay& overlay);
    // The overlay mixer's settings; it calls applyOverlayMix after setting them.
    double recordingGain() const { return recordingGain_; }
    void setRecordingGain(double gain);
    double overlayGain() const { return overlayGain_; }
    void setOverlayGain(double gain);
    bool recordingMuted() const { return recordingMuted_; }
    void setRecordingMuted(bool muted);
    bool overlayMuted() const { return overlayMuted_; }
    void setOverlayMuted(bool muted);
    void applyOverlayMix();

  signals:
    void playingPartsChanged();
    void partGainsChanged();
    void mutedPartsChanged();
    void overlayChanged();
    void overlayMixChanged();

  private:
    NowPlayingModel& player_;
    bool playingParts_ = false;
    std::map<UUID, double> partGains_;
    std::set<UUID> mutedParts_;
    std::optional<Overlay> overlay_;
    double recordingGain_ = 1;
    double overlayGain_ = 1;
    bool recordingMuted_ = false;
    bool overlayMuted_ = false;
};

}  // namespace cadrillo
