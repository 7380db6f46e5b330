#pragma once

// A Drummer pattern's kick following a take's bass: the take's Bass stem heard off the main
// thread and what its kick should play stored as one undo step. A companion of the drums
// model.

#include <QObject>
#include <QString>

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/drums/DrummerFollow.h"
#include "core/drums/OnsetPeak.h"
#include "core/model/BeatMap.h"
#include "core/model/InstrumentPart.h"
#include "core/model/Take.h"
#include "core/model/UUID.h"

namespace cadrillo {

class DrumsModel;
struct SongNode;

class DrumBassFollow : public QObject {
    Q_OBJECT

  public:
    explicit DrumBassFollow(DrumsModel& drums);

    // The parts whose bass follow is listening now.
    const std::set<UUID>& listening() const { return listening_; }
    // Why the last follow that did not succeed failed.
    const std::optional<QString>& followMessage() const { return followMessage_; }
    // Hears the take's Bass stem off the main thread and stores what its kick should play
    // in the Drummer pattern as one step "Follow Bass". Bars count from the take's bar 1;
    // none follows the whole take.
    void followBass(const InstrumentPart& part, const SongNode& song, const std::string& pattern,
                    const Take& take, std::optional<DrummerFollow::Bars> bars);
    void stopFollowing(const InstrumentPart& part, const SongNode& song,
                       const std::string& pattern);
    // The song's takes, not stems, that were split with a Bass stem, in the song's order.
    static std::vector<Take> followableTakes(const SongNode& song);
    // The onset peaks of the audio file; none heard when it cannot be read.
    static std::vector<OnsetPeak> bassPeaks(const std::filesystem::path& file);

  private:
    void setFollowMessage(std::optional<QString> message);
    void setListening(const UUID& partID, bool listening);
    // The rest of a follow once the stem was heard, on the current song and part.
    void storeFollow(const UUID& partID, const UUID& songID, const std::string& pattern,
                     const Take& take, std::optional<DrummerFollow::Bars> bars,
                     const BeatMap& beats, TimeSignature meter, DrummerStyle style,
                     const std::vector<OnsetPeak>& peaks);

    DrumsModel& drums_;
    std::set<UUID> listening_;
    std::optional<QString> followMessage_;
};

}  // namespace cadrillo
