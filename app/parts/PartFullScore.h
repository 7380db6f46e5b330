#pragma once

// All instrument parts of a song as one score: laid out together on one page, or written
// as one MusicXML document, each part exactly as its own score shows it. Keeps no state
// and writes nothing: made on the parts model whenever it is wanted.

#include <string>

#include "core/score/ScorePage.h"

namespace cadrillo {

class PartsModel;
struct SongNode;

class PartFullScore {
  public:
    explicit PartFullScore(PartsModel& parts) : parts_(parts) {}

    // One page as tall as the whole score, `width` staff spaces wide; with multiBarRests,
    // runs of two or more empty bars are joined.
    ScorePage fullScore(const SongNode& song, bool multiBarRests, double width);
    std::string fullScoreMusicXML(const SongNode& song);

  private:
    PartsModel& parts_;
};

}  // namespace cadrillo
