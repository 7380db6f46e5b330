#pragma once

// Path texts as the library store compares them.

#include <filesystem>
#include <string>

namespace cadrillo {

// The absolute, lexically normalised path without a trailing "/"; symbolic links are
// not resolved.
std::string standardizedPathText(const std::filesystem::path& path);

}  // namespace cadrillo
