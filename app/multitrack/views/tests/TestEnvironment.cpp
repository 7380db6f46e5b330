#include "app/kit/tests/WidgetsEnvironment.h"

namespace {

[[maybe_unused]] ::testing::Environment* const widgets = ::testing::AddGlobalTestEnvironment(
    new cadrillo::testsupport::WidgetsEnvironment("cadrillo_app_multitrack_views_tests"));

}  // namespace

// Fontconfig keeps a parse buffer of its configuration, and RtAudio's PulseAudio backend
// and libpulse the allocations of a stream, for the life of the process.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\nleak:RtApiPulse::probeDeviceOpen\nleak:libpulse.so\n"
           "leak:libpulse-simple.so\n";
}
