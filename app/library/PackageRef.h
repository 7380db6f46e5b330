/*
 * Pairs a record's id with the kind of package it belongs to, as one value that can be compared
 * and used as a hash key.
 */
#pragma once

// A project, album or song of the library, by its record's id.

#include <cstddef>
#include <functional>

#include "core/model/UUID.h"

namespace cadrillo {

struct PackageRef {
    enum class Kind { project, album, song };

    Kind kind = Kind::song;
    UUID id;

    static PackageRef project(const UUID& id) { return {Kind::project, id}; }
    static PackageRef album(const UUID& id) { return {Kind::album, id}; }
    static PackageRef song(const UUID& id) { return {Kind::song, id}; }

    friend bool operator==(const PackageRef&, const PackageRef&) = default;
};

}  // namespace cadrillo

template <>
struct std::hash<cadrillo::PackageRef> {
    std::size_t operator()(const cadrillo::PackageRef& ref) const noexcept {
        // Times 3 leaves room for kinds 0 to 2: an id hash of 10 gives 30, 31 or 32.
        return std::hash<cadrillo::UUID>{}(ref.id) * 3 + static_cast<std::size_t>(ref.kind);
    }
};
