/*
 * Builds chords from parts or from text and derives names, pitch classes and a lookup key from
 * them. parse keeps root and bass spelled as written, while the constructor takes the names from
 * PitchClass, so a transposed chord loses its written spelling. On both ways bass_ and bassName_
 * are set together, and only when the bass differs from the root.
 */
#include "core/theory/ChordSymbol.h"

#include "core/text/Unicode.h"

namespace cadrillo {

ChordSymbol::ChordSymbol(PitchClass root, ChordQuality quality, std::optional<PitchClass> bass)
    : root_(root), quality_(std::move(quality)) {
    // Reads quality_, because the parameter has been moved from.
    rootName_ = std::string(quality_.isMinor() ? root_.minorName() : root_.name());
    if (bass && *bass != root_) {
        bass_ = bass;
        bassName_ = std::string(bass->name());
    }
}

std::optional<ChordSymbol> ChordSymbol::parse(std::string_view text) {
    const auto trimmed = text::trimSpaces(text);
    const auto prefix = PitchClass::parsePrefix(trimmed);
    if (!prefix) return std::nullopt;
    const auto rest = trimmed.substr(prefix->bytes);

    std::string_view suffixText = rest;
    std::optional<PitchClass> bass;
    std::optional<std::string> bassName;
    if (const auto slash = rest.rfind('/'); slash != std::string_view::npos) {
        const auto bassText = rest.substr(slash + 1);
        bass = PitchClass::parse(bassText);
        // A slash without a readable bass refuses the whole text: "Am/" is no chord.
        if (!bass) return std::nullopt;
        bassName = std::string(bassText);
        suffixText = rest.substr(0, slash);
    }
    auto quality = ChordQuality::parse(suffixText);
    if (!quality) return std::nullopt;

    ChordSymbol out;
    out.root_ = prefix->pitchClass;
    out.quality_ = std::move(*quality);
    out.rootName_ = std::string(trimmed.substr(0, prefix->bytes));
    if (bass && *bass != out.root_) {
        out.bass_ = bass;
        out.bassName_ = std::move(bassName);
    }
    return out;
}

std::string ChordSymbol::description() const {
    std::string out = rootName_ + quality_.suffix;
    if (bassName_) out += "/" + *bassName_;
    return out;
}

ChordSymbol ChordSymbol::transposed(int halfSteps) const {
    std::optional<PitchClass> movedBass;
    if (bass_) movedBass = bass_->transposed(halfSteps);
    // Root and bass move by the same amount, so the interval between them stays.
    return ChordSymbol(root_.transposed(halfSteps), quality_, movedBass);
}

std::set<int> ChordSymbol::pitchClasses() const {
    std::set<int> out;
    for (int interval : quality_.intervals)
        out.insert(root_.transposed(interval).value());
    if (bass_) out.insert(bass_->value());
    return out;
}

std::string ChordSymbol::libraryKey() const {
    // Numbers instead of names, so different spellings of one root share a key; -1 stands for no
    // bass.
    return std::to_string(root_.value()) + quality_.suffix + "/" +
           std::to_string(bass_ ? bass_->value() : -1);
}

}  // namespace cadrillo
