#pragma once

// A guitar or bass tab part: title, tuning, capo, sound and measures, with every header
// line and value of its file that was not understood. Strings are numbered 1 to N from
// the highest-sounding string: string s sounds tuning entry N - s.

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/model/InstrumentPreset.h"
#include "core/tabs/TabMeasure.h"
#include "core/theory/Tuning.h"

namespace cadrillo {

class TabPart {
  public:
    std::string title = "Tab";
    std::vector<TabMeasure> measures;
    // Header lines that were not understood, trimmed, in the order read.
    std::vector<std::string> headerExtras;
    // For "tuning", "capo" and "sound": the value text that was not understood, written
    // back in place of the part's own value until that value is set.
    std::map<std::string, std::string> unreadHeader;

    TabPart() = default;
    TabPart(std::string title, Tuning tuning, int capo, InstrumentPreset sound,
            std::vector<TabMeasure> measures = {}, std::vector<std::string> headerExtras = {});

    const Tuning& tuning() const { return tuning_; }
    int capo() const { return capo_; }
    InstrumentPreset sound() const { return sound_; }
    // Each also forgets the unread value of its key, so the new value is what is written.
    void setTuning(Tuning tuning);
    void setCapo(int capo);
    void setSound(InstrumentPreset sound);

    int stringCount() const { return static_cast<int>(tuning_.notes.size()); }
    bool hasString(int string) const { return string >= 1 && string <= stringCount(); }
    // The MIDI note of the open string; none for a string the tuning does not have.
    std::optional<int> openNote(int string) const;

    friend bool operator==(const TabPart&, const TabPart&) = default;

  private:
    Tuning tuning_ = Tuning::standard();
    int capo_ = 0;
    InstrumentPreset sound_ = InstrumentPreset::cleanGuitar;
};

}  // namespace cadrillo

template <>
struct std::hash<cadrillo::TabPart> {
    std::size_t operator()(const cadrillo::TabPart& part) const noexcept;
};
