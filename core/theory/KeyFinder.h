#pragma once

// Finding a song's key and its passages in other keys from its chords, with the texts the
// app shows for them. Pure over the chords; nothing here reads a file.

#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/model/EnumCoding.h"
#include "core/theory/ChordSheet.h"
#include "core/theory/MusicalKey.h"

namespace cadrillo {

// A passage in another key than the home key.
struct KeySpan {
    MusicalKey key;
    // Half-open range of chord indices, at least two chords.
    int firstChord = 0;
    int endChord = 0;
    // The section in which the passage starts.
    std::optional<std::string> section;
    friend bool operator==(const KeySpan&, const KeySpan&) = default;
};

// A chord that does not belong to the key it stands in.
struct OutsideChord {
    int chordIndex = 0;
    MusicalKey key;  // the span's key, otherwise the home key
    std::string numeral;
    std::string reason;
    // "VI in C major, secondary dominant (V of ii)".
    std::string text() const;
    friend bool operator==(const OutsideChord&, const OutsideChord&) = default;
};

struct KeyAnalysis {
    enum class Confidence { clear, likely, unsure };

    MusicalKey key;
    MusicalKey runnerUp;
    Confidence confidence = Confidence::unsure;
    std::vector<KeySpan> spans;  // empty unless the chords are in song order
    std::vector<OutsideChord> outsideChords;
    int chordCount = 0;

    // "C major ▸ E major (Bridge) ▸ C major".
    std::string changesText() const;
    // "C major (could also be A minor)".
    std::string summary() const;
    // Sheet line number to marker text ("▸ E major", "◂ C major").
    std::map<int, std::string> lineMarkers(const std::vector<ChordSheet::Chord>& chords) const;

    friend bool operator==(const KeyAnalysis&, const KeyAnalysis&) = default;
};

template <>
struct EnumNames<KeyAnalysis::Confidence> {
    static constexpr std::array<std::pair<KeyAnalysis::Confidence, std::string_view>, 3> cases{
        {{KeyAnalysis::Confidence::clear, "clear"},
         {KeyAnalysis::Confidence::likely, "likely"},
         {KeyAnalysis::Confidence::unsure, "unsure"}}};
};

// Finds a song's key from its chords.
namespace KeyFinder {

// Bonus by the root's half steps above the tonic for chords wholly in the key; 0 elsewhere.
double degreeWeight(MusicalKey::Mode mode, int rootAboveTonic);
// Bonus for a first or last chord on the tonic of the key.
double tonicWeight(const ChordSymbol& chord, const MusicalKey& key);

// None when the sheet has no chords. In a blues on dominant sevenths the tonic and
// subdominant sevenths belong to the key of the tonic.
std::optional<KeyAnalysis> analyze(const ChordSheet& sheet);
// The chord chart text when it holds chords, otherwise the chord names of the song's
// chord-shapes entries (already read from its document), unordered.
std::optional<KeyAnalysis> analyzeTexts(std::string_view chordsText,
                                        const std::vector<std::string>& chordShapeNames);

}  // namespace KeyFinder

}  // namespace cadrillo
