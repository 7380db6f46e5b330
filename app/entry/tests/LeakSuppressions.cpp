// RtAudio 5.2 keeps a buffer of every PulseAudio stream it opened, and libpulse's simple
// API some bytes with it; fontconfig keeps its caches for the life of the process. They
// are theirs, not ours.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:RtApiPulse::probeDeviceOpen\nleak:libpulse.so\nleak:libpulse-simple.so\n"
           "leak:libfontconfig.so\n";
}
