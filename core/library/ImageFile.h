#pragma once

// Whether the file holds an image in a format the program can show: PNG, JPEG, GIF,
// BMP, TIFF, WebP or the HEIF family (HEIC, AVIF), told by its header. False for a
// file that cannot be read. Never throws.

#include <filesystem>

namespace cadrillo {

bool isImageFile(const std::filesystem::path& file) noexcept;

}  // namespace cadrillo
