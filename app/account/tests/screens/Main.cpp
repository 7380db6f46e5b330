/*
 * Registers the application environment with GoogleTest during static initialisation, before main
 * runs.
 */
#include "app/account/tests/screens/ScreenFixture.h"

namespace {

const auto* const environment =
    ::testing::AddGlobalTestEnvironment(new cadrillo::testsupport::ApplicationEnvironment);

}  // namespace
