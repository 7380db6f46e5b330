// Fontconfig keeps its caches for the life of the process and frees them at no point
// Qt reaches; those are not our leaks.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}
