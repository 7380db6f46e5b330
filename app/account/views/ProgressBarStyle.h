#pragma once

// A thin rounded bar: the card fill as its track and the accent as its fill.

class QProgressBar;

namespace cadrillo::ProgressBarStyle {

void apply(QProgressBar* bar);

}  // namespace cadrillo::ProgressBarStyle
