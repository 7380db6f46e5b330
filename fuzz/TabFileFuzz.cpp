// A tab file: any text reads, and what is read is written again.

#include "core/tabs/TabFile.h"
#include "fuzz/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace cadrillo;
    (void)TabFile::write(TabFile::read(fuzz::text(data, size)));
    return 0;
}
