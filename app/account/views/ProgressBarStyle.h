#pragma once

class QProgressBar;

namespace cadrillo::ProgressBarStyle {

// A thin rounded bar: the card fill as its track and the accent as its fill.
void apply(QProgressBar* bar);

}  // namespace cadrillo::ProgressBarStyle
