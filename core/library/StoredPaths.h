#pragma once

// Paths read from stored records ("deleted.json" and the like) arrive by sync and by
// hand edits; they are turned into places only through this check.

#include <filesystem>
#include <optional>
#include <string_view>

namespace cadrillo {

// The place a stored library path ("A.cwpr/B.cwal", components joined by "/", the
// empty text for the root itself) names below the root, or none when it would lie
// anywhere else: an absolute path, an empty, "." or ".." component, a component that
// is not a plain name, or a symbolic link on the way that leads out of the root. The
// place need not exist; what exists of it is resolved, so the result is the real place.
// The root must already be absolute with its own links resolved.
std::optional<std::filesystem::path> resolveInsideRoot(const std::filesystem::path& root,
                                                       std::string_view relativePath);

}  // namespace cadrillo
