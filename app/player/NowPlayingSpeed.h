#pragma once

// The song player's speed, key and master volume, and the tempo and key of what plays at
// them. Made with the player and owned by it; main thread only.

#include <QObject>

#include <cstdint>
#include <optional>

#include "core/theory/MusicalKey.h"

namespace cadrillo {

class NowPlayingModel;

class NowPlayingSpeed : public QObject {
    Q_OBJECT

  public:
    static constexpr double minRate = 0.5;
    static constexpr double maxRate = 1.5;
    static constexpr int maxSemitones = 12;

    explicit NowPlayingSpeed(NowPlayingModel& player);

    double rate() const { return rate_; }
    int semitones() const { return semitones_; }
    double volume() const { return volume_; }
    void setRate(double rate);
    void setBPM(std::int64_t bpm);
    void setSemitones(int semitones);
    void setVolume(double volume);

    // The current item's tempo and key as recorded, and as they play at the rate and
    // semitones.
    std::optional<double> baseBPM() const;
    std::optional<std::int64_t> currentBPM() const;
    std::optional<MusicalKey> baseKey() const;
    std::optional<MusicalKey> currentKey() const;

  signals:
    void rateChanged();
    void semitonesChanged();
    void volumeChanged();

  private:
    NowPlayingModel& player_;
    double rate_ = 1;
    int semitones_ = 0;
    double volume_ = 1;
};

}  // namespace cadrillo
