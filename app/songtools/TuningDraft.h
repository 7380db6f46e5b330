#pragma once

// The custom tuning editor's draft: a tuning made from the one it was opened with, changed
// a string or a half step at a time within the tuning's own limits, and what of it counts
// as changed.

#include <optional>
#include <string>

#include "core/theory/Tuning.h"

namespace cadrillo {

class TuningDraft {
  public:
    explicit TuningDraft(Tuning start);

    const Tuning& start() const { return start_; }
    const Tuning& draft() const { return draft_; }
    int stringCount() const { return static_cast<int>(draft_.notes.size()); }

    // A step's result replaces the draft; a step that gives nothing leaves it alone.
    void change(const std::optional<Tuning>& step);
    void addString() { change(draft_.addingLowerString()); }
    void dropString() { change(draft_.removingLowestString()); }
    void shift(int string, int halfSteps) { change(draft_.shiftString(string, halfSteps)); }
    void reset() { draft_ = start_; }

    // The draft differs from the start: "Reset" shows and "Use Tuning" is enabled.
    bool isChanged() const { return draft_ != start_; }
    // Every string counts as changed while the number of strings differs.
    bool stringChanged(int string) const;
    // The highest string is 1, the lowest has the number of strings.
    int stringNumber(int string) const { return stringCount() - string; }
    std::string noteName(int string) const;

    // "6 strings".
    std::string countText() const;
    // Columns move closer and names get smaller from 8 strings on.
    double columnSpacing() const { return stringCount() < 8 ? 8 : 4; }
    double noteSize() const { return stringCount() < 8 ? 15 : 13; }

  private:
    Tuning start_;
    Tuning draft_;
};

}  // namespace cadrillo
