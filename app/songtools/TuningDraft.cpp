/*
 * Keeps the opening tuning beside an edited copy, so changes can be compared and reset.
 */
#include "app/songtools/TuningDraft.h"

namespace cadrillo {

TuningDraft::TuningDraft(Tuning start) : start_(std::move(start)), draft_(start_) {}

void TuningDraft::change(const std::optional<Tuning>& step) {
    if (step) draft_ = *step;
}

bool TuningDraft::stringChanged(int string) const {
    // Equal sizes let the single bound check below cover both lists.
    if (draft_.notes.size() != start_.notes.size()) return true;
    // A negative string becomes a huge index here and fails that check.
    const auto index = static_cast<std::size_t>(string);
    return index < draft_.notes.size() && draft_.notes[index] != start_.notes[index];
}

std::string TuningDraft::noteName(int string) const {
    const auto index = static_cast<std::size_t>(string);
    return index < draft_.notes.size() ? Tuning::noteName(draft_.notes[index]) : std::string();
}

std::string TuningDraft::countText() const {
    return std::to_string(stringCount()) + " strings";
}

}  // namespace cadrillo
