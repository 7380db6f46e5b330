/*
 * Turns a stored relative path into a real place at or below the root in two stages: each
 * component is checked as text, then links are resolved and the result is compared with the root
 * again.
 */
#include "core/library/StoredPaths.h"

#include <string>
#include <system_error>

#include "core/model/FileNaming.h"

namespace cadrillo {

namespace fs = std::filesystem;

std::optional<fs::path> resolveInsideRoot(const fs::path& root, std::string_view relativePath) {
    fs::path place = root;
    if (!relativePath.empty()) {
        std::size_t start = 0;
        while (true) {
            const std::size_t slash = relativePath.find('/', start);
            const std::string_view component = relativePath.substr(
                start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
            // A trailing or doubled slash gives an empty component, so "A/" and "A//B" are
            // refused.
            if (!FileNaming::isPlainComponent(component)) return std::nullopt;
            place /= fs::path(std::string(component));
            if (slash == std::string_view::npos) break;
            start = slash + 1;
        }
    }
    // Links on the way are resolved; wherever they lead must still be below the root.
    std::error_code ec;
    const fs::path real = fs::weakly_canonical(place, ec);
    if (ec) return std::nullopt;
    const std::string rootText = root.string();
    std::string realText = real.string();
    while (realText.size() > 1 && realText.back() == '/')
        realText.pop_back();
    if (realText == rootText) return fs::path(realText);
    // The closing slash keeps neighbours out: with root "/lib", "/library/x" starts with "/lib"
    // but not with "/lib/".
    const std::string prefix = rootText == "/" ? rootText : rootText + "/";
    if (!realText.starts_with(prefix)) return std::nullopt;
    return fs::path(realText);
}

}  // namespace cadrillo
