// A sampled instrument's description: any text gives one or an error.

#include <exception>

#include "core/render/SoundMeta.h"
#include "fuzz/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        (void)cadrillo::SoundMeta::parse(cadrillo::fuzz::text(data, size));
    } catch (const std::exception&) {
    }
    return 0;
}
