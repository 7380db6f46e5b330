#pragma once

// How following a take reaches the stem split job: a whole take is split into the stems
// our separator makes before it is followed, while the split model exists.

#include "app/follow/TakeFollowing.h"

namespace cadrillo {

class StemSplitModel;

namespace FollowSplitting {

// Holds the split model weakly; the split's failure text is taken from it for the
// follow's notice, so the library window shows no second alert.
TakeFollowing::Splitter through(StemSplitModel& stems);

}  // namespace FollowSplitting
}  // namespace cadrillo
