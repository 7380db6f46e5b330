#pragma once

// The roll's item lists, shared by its context menu and the window's Notes menu so every
// item behaves the same wherever it appears: Select, View, Velocity & Pitch and Timing,
// each filled into a menu when it opens, from the roll as it is then. And the context menu
// itself, on a note or on the empty grid.

#include <QString>

#include <cstdint>
#include <utility>

class QMenu;

namespace cadrillo {

class RollController;

namespace RollMenuItems {

void fillSelect(QMenu& menu, RollController& roll);
void fillView(QMenu& menu, RollController& roll);
void fillVelocity(QMenu& menu, RollController& roll);
void fillTiming(QMenu& menu, RollController& roll);
// The list of that submenu title ("Select", "View", "Velocity & Pitch", "Timing"); false
// for another title.
bool fill(const QString& title, QMenu& menu, RollController& roll);

// The context menu: the note commands or the empty grid's, then "Select".
void fillShortcut(QMenu& menu, RollController& roll, bool onNote);

// "Quantize to 1/8  (Q)": the part's grid, else the grid of the roll's step.
QString quantizeTitle(const RollController& roll);
// "Scale Quantize to A Minor", or "Scale Quantize" without a scale.
QString scaleQuantizeTitle(const RollController& roll);
// The song's key item of the Scale submenu.
QString songKeyTitle(const RollController& roll);
// The range "Random Velocity" sends for ±amount around the lowest selected note's velocity;
// 64 through 96 without one.
std::pair<std::int64_t, std::int64_t> randomVelocityRange(const RollController& roll,
                                                          std::int64_t amount);

}  // namespace RollMenuItems

}  // namespace cadrillo
