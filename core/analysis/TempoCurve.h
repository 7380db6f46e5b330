#pragma once

// The local tempo (BPM) at every frame of an onset envelope, measured in overlapping
// windows within ±12 % of the global bpm, steadied by a running median of three and
// interpolated between window centres. Empty for an empty envelope or bpm <= 0.

#include <span>
#include <vector>

namespace cadrillo::TempoCurve {

std::vector<double> make(std::span<const float> envelope, double fps, double bpm);

}  // namespace cadrillo::TempoCurve
