# The fuzz targets: fuzz/<Name>Fuzz.cpp builds cadrillo_fuzz_<name>, whose seed corpus is
# testdata/fuzz/<name>.
set(CADRILLO_FUZZ_TARGETS part_midi drum_file tab_file session recording_note sample_set)
