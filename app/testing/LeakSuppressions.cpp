// Fontconfig keeps its caches for the life of the process and frees them at no point Qt
// reaches; RtAudio 5.2 keeps a buffer of every PulseAudio stream it opened, and libpulse
// and its simple API some bytes with it; OpenSSL frees a thread's own state as the thread
// ends, which a pool thread ending while the process exits leaves half done. Those are
// theirs, not ours.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\nleak:libpulse.so\nleak:libpulse-simple.so\n"
           "leak:RtApiPulse::probeDeviceOpen\nleak:libcrypto.so\n";
}
