#include "app/kit/tests/WidgetsEnvironment.h"

[[maybe_unused]] static ::testing::Environment* const widgets = ::testing::AddGlobalTestEnvironment(
    new cadrillo::testsupport::WidgetsEnvironment("cadrillo_app_export_views_tests"));

// Fontconfig keeps a parse buffer of its configuration for the life of the process;
// libpulse some bytes of its own; RtAudio a buffer of every PulseAudio stream it opened.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\nleak:libpulse.so\nleak:RtApiPulse::probeDeviceOpen\n";
}
