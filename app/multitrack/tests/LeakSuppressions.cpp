// RtAudio's PulseAudio backend and libpulse keep allocations of a stream for the life of
// the process; they are not ours to free.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:RtApiPulse::probeDeviceOpen\nleak:libpulse.so\nleak:libpulse-simple.so\n";
}
