/*
 * Starting always throws a StartFailure whose text the user can read.
 */
#include "app/audio/ClickEngine.h"

namespace cadrillo {

void UnavailableClickEngine::startEngine() {
    throw StartFailure("This build of Cadrillo has no audio output yet.");
}

}  // namespace cadrillo
