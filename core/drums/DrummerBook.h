#pragma once

// The Drummer's book: the fixed one-bar options per kit piece and style that regions
// choose from. Settings keep a choice as its index, so a list's order is part of what a
// saved region plays.

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/drums/DrumVoice.h"
#include "core/drums/DrummerKitGroup.h"
#include "core/drums/DrummerStyle.h"
#include "core/drums/Percussion.h"

namespace cadrillo {

// One voice's steps over one bar of four beats: 16 steps in the straight styles, 12 in
// the triplet styles (jazz, brushes, lo-fi). In `main` "X" is an accented hit, "x" a hit,
// "o" an open hi-hat hit whatever the voice, "-" none; in `extra` "x" marks a step where
// the generation may add a hit.
struct DrumLine {
    DrumVoice voice = DrumVoice::kick;
    std::string main;
    std::string extra;

    // A line from texts grouped by beat ("x---|----|x---|----"): "|" and blanks are
    // removed, and an empty extra becomes "-" for every step of the main.
    static DrumLine fromGroups(DrumVoice voice, std::string_view main, std::string_view extra = {});

    friend bool operator==(const DrumLine&, const DrumLine&) = default;
};

// One named option of a piece: its lines and, for hi-hats, the steps where the hat opens
// in every openEvery-th bar.
struct PieceOption {
    std::string name;
    std::vector<DrumLine> lines;
    std::string openLine;
    std::int64_t openEvery = 0;

    // An option whose open line is given grouped by beat ("|" and blanks removed).
    static PieceOption make(std::string name, std::vector<DrumLine> lines,
                            std::string_view openLine = {}, std::int64_t openEvery = 0);

    friend bool operator==(const PieceOption&, const PieceOption&) = default;
};

// The fixed catalogue of one-bar options per kit piece and style. Generator 3 or more
// selects the revised lists; any lower number the first ones.
namespace DrummerBook {

// The options of the piece, never empty; the editor and the generation address an
// option by its index here.
const std::vector<PieceOption>& options(DrummerPiece piece, DrummerStyle style,
                                        std::int64_t generator);
// The one-line option that plays a percussion setting (level 1 to 3 by the amount,
// straight or triplet by the style); none for none.
std::optional<PieceOption> percussionOption(Percussion percussion, DrummerStyle style);
// The options the automatic choice passes over for the hands from generator 3 on.
const std::set<std::string>& autoSkippedNames();
// "None": no lines, no open line.
const PieceOption& noneOption();

// The lists the book is made of.
bool isTripletStyle(DrummerStyle style);
std::vector<PieceOption> kickSnareOptions(DrummerStyle style);
std::optional<std::vector<PieceOption>> revisedKickSnareOptions(DrummerStyle style);
const std::vector<PieceOption>& mathRockKickSnareOptions();
std::vector<PieceOption> hiHatOptions(DrummerStyle style);
std::vector<PieceOption> cymbalOptions(DrummerStyle style);
PieceOption syncopatedOption(DrumVoice voice, bool withOpenLine);
const std::vector<PieceOption>& tomOptions(bool triplet);
const std::vector<PieceOption>& percussionOptions(bool triplet);
// Clap lines become snare lines, repeated lines (same voice and main) are dropped, and
// "Snare & Clap" in the name becomes "Snare".
PieceOption mergingClapIntoSnare(const PieceOption& option);
// The text without "|" and blanks.
std::string stripGroups(std::string_view text);

}  // namespace DrummerBook

}  // namespace cadrillo
