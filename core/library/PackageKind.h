#pragma once

// The kinds of package folder, as their records name them: a kind's folder extension
// and record file are those of its record type.

#include <array>
#include <filesystem>
#include <optional>
#include <string_view>

#include "core/model/AlbumMeta.h"
#include "core/model/ProjectMeta.h"
#include "core/model/SongMeta.h"

namespace cadrillo {

enum class PackageKind { project, album, song };

inline constexpr std::array<PackageKind, 3> packageKinds{PackageKind::project, PackageKind::album,
                                                         PackageKind::song};

// The folder extensions of library packages: project, album, song.
inline constexpr std::array<std::string_view, 3> packageExtensions{
    ProjectMeta::folderExtension, AlbumMeta::folderExtension, SongMeta::folderExtension};

constexpr std::string_view folderExtension(PackageKind kind) {
    return packageExtensions[static_cast<std::size_t>(kind)];
}

constexpr std::string_view recordFileName(PackageKind kind) {
    switch (kind) {
        case PackageKind::project:
            return ProjectMeta::fileName;
        case PackageKind::album:
            return AlbumMeta::fileName;
        case PackageKind::song:
            return SongMeta::fileName;
    }
    return {};
}

// The kind whose folder extension this is, ignoring the letter case of A to Z; none for
// any other extension. The extension comes without its dot.
std::optional<PackageKind> packageKind(std::string_view extension);

// The kind of a folder by its name's extension.
std::optional<PackageKind> packageKindOfFolder(const std::filesystem::path& folder);

}  // namespace cadrillo
