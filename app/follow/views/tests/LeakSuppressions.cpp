// Fontconfig keeps its caches for the life of the process and frees them at no point
// Qt reaches; libpulse and RtAudio's PulseAudio streams keep some bytes of their own.
// Those are not our leaks.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\nleak:libpulse.so\nleak:RtApiPulse::probeDeviceOpen\n";
}
