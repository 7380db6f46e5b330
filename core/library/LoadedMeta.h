#pragma once

// A package's record as read from its folder. A record whose stored bytes do not
// decode is stood for by the folder's default record, marked damaged, so that a broken
// file never hides its package.

#include "core/model/PackageMeta.h"

namespace cadrillo {

template <PackageMeta T>
struct LoadedMeta {
    T meta;
    // The stored record did not decode; `meta` is the default record of the folder.
    bool isDamaged = false;

    friend bool operator==(const LoadedMeta&, const LoadedMeta&) = default;
};

}  // namespace cadrillo
