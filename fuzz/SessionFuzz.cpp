// A multitrack session record, decoded as the library reads it: any bytes give a session or
// a decoding error, and a session is encoded again.

#include <exception>

#include "core/library/Library.h"
#include "core/model/LibraryJSON.h"
#include "core/multitrack/DAWSession.h"
#include "fuzz/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace cadrillo;
    try {
        const DAWSession session = DAWSession::fromJSON(
            LibraryJSONDecoder(Library::maxRecordValues).decode(fuzz::text(data, size)));
        (void)session.toJSON();
    } catch (const std::exception&) {
    }
    return 0;
}
