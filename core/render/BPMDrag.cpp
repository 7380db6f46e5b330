/*
 * Turns drag distance into tempo change: 80 points give 10, 20 above speed 150, 50 above 300.
 */
#include "core/render/BPMDrag.h"

namespace cadrillo::BPMDrag {

double delta(double translation, double velocity) {
    const double speed = std::fabs(velocity);
    const double factor = speed > fasterSpeed ? 5 : speed > fastSpeed ? 2 : 1;
    return translation * bpmPerPoint * factor;
}

}  // namespace cadrillo::BPMDrag
