// The note beside a recording in progress: any bytes give a note or a DecodingError.

#include "core/model/UserError.h"
#include "fuzz/FuzzInput.h"
#include "platform/audio/RecordingNote.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace cadrillo;
    try {
        (void)RecordingNote::decoded(fuzz::text(data, size));
    } catch (const DecodingError&) {
    }
    return 0;
}
