// A part's MIDI file: any bytes read or fail with MIDIFile::Error, and what is read is
// written again.

#include "core/model/MIDIFile.h"
#include "fuzz/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        const cadrillo::MIDIFile file = cadrillo::MIDIFile::parse(cadrillo::fuzz::text(data, size));
        (void)file.encoded();
    } catch (const cadrillo::MIDIFile::Error&) {
    }
    return 0;
}
