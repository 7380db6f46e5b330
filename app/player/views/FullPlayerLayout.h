#pragma once

// The full player's sizes, from the size of the view: which layout it takes, how wide
// the main column is and how large the artwork is drawn. Points throughout.

namespace cadrillo::FullPlayerLayout {

// Wide when the height with a tenth more is still narrower than the view and the view is
// more than 820 wide; otherwise the narrow layout.
bool isWide(double width, double height);
// The wide layout's main column: 36 % of the width, kept within 380...480.
double mainColumnWidth(double width);
// The wide layout's artwork: 48 % of the height (30 % while stems play), at most the
// column's width.
double wideArtSide(double width, double height, bool playingParts);
// The narrow layout's artwork: 42 % of the height (24 % while stems play), at most the
// width less its margins and at most 520.
double narrowArtSide(double width, double height, bool playingParts);

inline constexpr double wideSpacing = 56;
inline constexpr double wideMargin = 64;
inline constexpr double panelMaxWidth = 620;
inline constexpr double panelVerticalMargin = 60;
inline constexpr double narrowSpacing = 18;
inline constexpr double narrowMargin = 28;
inline constexpr double narrowBottomMargin = 12;
inline constexpr double narrowTopGap = 40;

}  // namespace cadrillo::FullPlayerLayout
