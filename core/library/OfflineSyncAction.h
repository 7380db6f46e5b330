#pragma once

// One step of an offline pass, for one library path.

#include <string>

namespace cadrillo {

struct OfflineSyncAction {
    enum class Kind {
        copy,      // on this computer, not audio, no current copy: read it and store it
        encode,    // on this computer, audio, no current copy: encode a small M4A copy
        download,  // a cloud item not on this computer: start its download
        remove,    // a copy whose file is gone from the library: remove the copy
    };

    Kind kind = Kind::copy;
    std::string path;

    friend bool operator==(const OfflineSyncAction&, const OfflineSyncAction&) = default;
};

}  // namespace cadrillo
