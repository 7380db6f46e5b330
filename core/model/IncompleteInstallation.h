#pragma once

// What a model's "missing from this copy" message ends with: the file that was looked for
// and the folder it was looked for in.

#include <filesystem>
#include <string>

namespace cadrillo {

inline std::string missingModelFileSentence(const std::filesystem::path& file) {
    return "“" + file.filename().string() + "” is not in " + file.parent_path().string() + ".";
}

}  // namespace cadrillo
