#pragma once

// The score view's last engraving with the inputs it was made from. Engraving is the
// costly step of the view; while the inputs stay the same the stored rows are drawn
// again. The caret, the edit cursor and what plays are not inputs: they are drawn over
// the rows.

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/score/views/ScoreRows.h"
#include "core/model/InstrumentPart.h"
#include "core/model/PartNote.h"

namespace cadrillo {

class PartsModel;
struct SongNode;

class ScoreMemo {
  public:
    struct Key {
        std::vector<PartNote> notes;  // empty when the part's notes cannot be read
        std::set<std::int64_t> selection;
        std::string settings;  // the whole text of the part's score settings
        double width = 0;      // staff spaces, rounded to a quarter, not held to the floor
        std::int64_t bars = 0;
        std::string preset;
        std::string meter;
        std::string key;
        std::string title;
        bool concert = false;
        // The text being typed on this part, every field of it; empty when none is.
        std::string draft;

        friend bool operator==(const Key&, const Key&) = default;
    };

    // The key of the view's inputs at a width in points and a zoom.
    static Key key(PartsModel& parts, const InstrumentPart& part, const SongNode& song,
                   double widthPoints, double zoom, bool concert);

    // The stored rows when the key is the stored one, else what `engrave` makes, stored.
    const ScoreRows& rows(const Key& key, const std::function<ScoreRows()>& engrave);

  private:
    struct Last {
        Key key;
        ScoreRows rows;
    };
    std::optional<Last> last_;
};

}  // namespace cadrillo
