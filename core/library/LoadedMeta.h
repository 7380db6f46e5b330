#pragma once

namespace cadrillo {

// A folder record as read: the record, and whether the stored file failed to decode so
// that `meta` holds the folder's defaults.
template <class T>
struct LoadedMeta {
    T meta;
    bool isDamaged = false;

    friend bool operator==(const LoadedMeta&, const LoadedMeta&) = default;
};

}  // namespace cadrillo
