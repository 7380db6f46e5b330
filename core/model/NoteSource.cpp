/*
 * Answers what follows from where notes were found: the stored name, how the notes are treated,
 * and the title and sound of the part made from them. Everything is derived from the optional
 * stem, with no stem standing for the whole recording.
 */
#include "core/model/NoteSource.h"

namespace cadrillo {

std::string_view NoteSource::text() const {
    return stem ? enumName(*stem) : "whole";
}

std::optional<NoteSource> NoteSource::fromText(std::string_view text) {
    if (text == "whole") return whole();
    if (auto part = stemPartFromText(text)) return ofStem(*part);
    return std::nullopt;
}

bool NoteSource::isPitched() const {
    // An empty optional differs from every stem, so the whole recording counts as pitched, and in
    // the same way as quantized but not monophonic.
    return stem != StemPart::drums;
}

bool NoteSource::isMonophonic() const {
    return stem == StemPart::bass || stem == StemPart::vocals;
}

bool NoteSource::wantsBends() const {
    return stem == StemPart::vocals;
}

bool NoteSource::quantizes() const {
    return stem != StemPart::vocals;
}

std::string NoteSource::title(std::string_view takeTitle) const {
    std::string_view label = "Notes";
    if (stem == StemPart::bass || stem == StemPart::vocals || stem == StemPart::guitar ||
        stem == StemPart::piano)
        label = displayName(*stem);
    return std::string(label) + " from " + std::string(takeTitle);
}

InstrumentPreset NoteSource::preset() const {
    if (stem == StemPart::bass) return InstrumentPreset::bass;
    if (stem == StemPart::vocals) return InstrumentPreset::synthLead;
    if (stem == StemPart::guitar) return InstrumentPreset::cleanGuitar;
    return InstrumentPreset::grandPiano;
}

}  // namespace cadrillo
