/*
 * Registers the shared application environment with GoogleTest before any test runs.
 */
#include "app/account/views/tests/ScreenFixture.h"

namespace {

const auto* const environment =
    ::testing::AddGlobalTestEnvironment(new cadrillo::testsupport::ApplicationEnvironment);

}  // namespace
