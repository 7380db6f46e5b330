/*
 * Makes one text from a path, so that spellings differing only in dots or extra slashes compare
 * equal.
 */
#include "core/library/LibraryPaths.h"

#include <system_error>

namespace cadrillo {

std::string standardizedPathText(const std::filesystem::path& path) {
    std::error_code ec;
    std::filesystem::path absolute = std::filesystem::absolute(path, ec);
    if (ec) absolute = path;
    std::string text = absolute.lexically_normal().string();
    // "/a/b/" becomes "/a/b"; the size test keeps the root "/" from ending up empty.
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();
    return text;
}

}  // namespace cadrillo
