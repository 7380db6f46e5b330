/*
 * Registers the widgets' environment during static initialisation, before gtest runs the tests.
 */
#include "app/kit/tests/WidgetsEnvironment.h"

namespace {

[[maybe_unused]] ::testing::Environment* const widgets = ::testing::AddGlobalTestEnvironment(
    new cadrillo::testsupport::WidgetsEnvironment("cadrillo_app_tuner_views_tests"));

}  // namespace
