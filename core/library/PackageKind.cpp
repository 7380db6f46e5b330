/*
 * Finds the package kind for a folder extension, or for a folder by its name, by lower-casing A to
 * Z and comparing with each kind's own extension.
 */
#include "core/library/PackageKind.h"

#include <string>

#include "core/text/Unicode.h"

namespace cadrillo {

std::optional<PackageKind> packageKind(std::string_view extension) {
    const std::string lower = text::asciiLowercased(extension);
    for (PackageKind kind : packageKinds)
        if (lower == folderExtension(kind)) return kind;
    return std::nullopt;
}

std::optional<PackageKind> packageKindOfFolder(const std::filesystem::path& folder) {
    std::string extension = folder.filename().extension().string();
    // Without this return, substr(1), which drops the dot, would throw on an empty string.
    if (extension.empty()) return std::nullopt;
    return packageKind(std::string_view(extension).substr(1));
}

}  // namespace cadrillo
