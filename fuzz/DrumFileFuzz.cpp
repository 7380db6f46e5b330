// A drum file: any text reads, and what is read is written again.

#include "core/drums/DrumFile.h"
#include "fuzz/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace cadrillo;
    const DrumFile::Parsed parsed = DrumFile::parse(fuzz::text(data, size));
    (void)DrumFile::write(parsed.machine, parsed.unknownLines,
                          parsed.meter.value_or(TimeSignature::fourFour));
    return 0;
}
