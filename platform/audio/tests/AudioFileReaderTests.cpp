#include <gtest/gtest.h>

#include "platform/audio/SystemAudioFileOpener.h"

using namespace cadrillo;

TEST(SystemAudioFileOpener, Placeholder) {
    SystemAudioFileOpener opener;
}
