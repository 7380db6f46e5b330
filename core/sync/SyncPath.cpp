/*
 * Judges and takes apart sync paths by their text alone, without touching the disk. isSafe and
 * isIgnored answer separate questions and neither calls the other: a path may be safe and still
 * ignored, such as "a/.DS_Store". kind builds on components and extension, and isIgnored ends with
 * isTemporary. The views that components and lastComponent return point into the argument, so they
 * must not outlive its text.
 */
#include "core/sync/SyncPath.h"

#include <algorithm>
#include <vector>

#include "core/model/TakeList.h"
#include "core/text/Unicode.h"

namespace cadrillo::SyncPath {

namespace {

bool isNotesFolder(std::string_view component) {
    return text::caseFolded(component) == notesFolderName;
}

template <std::size_t N>
bool among(const std::array<std::string_view, N>& set, std::string_view value) {
    return std::find(set.begin(), set.end(), value) != set.end();
}

bool isHexDigit(std::string_view cluster) {
    // A digit carrying a combining mark is one cluster of several bytes, and no hexadecimal digit.
    if (cluster.size() != 1) return false;
    const char c = cluster[0];
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

}  // namespace

bool isSafe(std::string_view path) {
    if (path.empty() || path.front() == '/') return false;
    if (path.find('\\') != std::string_view::npos || path.find('\0') != std::string_view::npos)
        return false;
    std::size_t start = 0;
    bool first = true;
    while (true) {
        const std::size_t slash = path.find('/', start);
        const std::string_view component = path.substr(
            start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
        // An empty component also catches "a//b" and a trailing "/".
        if (component.empty() || component == "." || component == "..") return false;
        // Only at the root: ".SYNC/x" is refused, "a/.sync" is not.
        if (first && isNotesFolder(component)) return false;
        first = false;
        if (slash == std::string_view::npos) return true;
        start = slash + 1;
    }
}

bool isIgnored(std::string_view path) {
    // Only the first and the last component matter.
    const std::size_t begin = path.find_first_not_of('/');
    // An empty path, or one of slashes only, names no file.
    if (begin == std::string_view::npos) return true;
    const std::size_t firstEnd = std::min(path.find('/', begin), path.size());
    if (isNotesFolder(path.substr(begin, firstEnd - begin))) return true;
    // The running Cadrillo's lock belongs to this computer; one written over it from
    // elsewhere would break it.
    if (firstEnd == path.size() &&
        text::caseFolded(path.substr(begin)) == LibraryLayout::lockFileName)
        return true;
    // Trailing slashes are left out of the name: for "a/b/" the end is 3 and the last slash before
    // it is at 1, which leaves "b".
    const std::size_t end = path.find_last_not_of('/') + 1;
    const std::size_t lastSlash = path.rfind('/', end - 1);
    const std::string_view name =
        path.substr(lastSlash == std::string_view::npos ? 0 : lastSlash + 1,
                    end - (lastSlash == std::string_view::npos ? 0 : lastSlash + 1));
    if (name == ".DS_Store" || name == "Icon\r" || name.starts_with("._")) return true;
    // ".icloud" is 7 characters and the leading dot makes 8, so more than 8 means there is a name
    // in between.
    if (name.starts_with('.') && name.ends_with(".icloud") && text::graphemeCount(name) > 8)
        return true;
    return isTemporary(name);
}

bool isTemporary(std::string_view name) {
    if (!name.starts_with('.') || !name.ends_with(".tmp")) return false;
    const auto clusters = text::graphemes(name);
    // "." + middle + "." "t" "m" "p", counted in user-perceived characters.
    if (clusters.size() < 5 || clusters.front() != "." || clusters[clusters.size() - 4] != ".")
        return false;
    const std::size_t middleBegin = 1;
    const std::size_t middleEnd = clusters.size() - 4;
    // The middle needs at least one character of base name, a "." and the 36 of the UUID, 38 in
    // all. The shortest match thus has 43 clusters: its UUID begins at index 3 and ends before
    // index 39, where ".tmp" starts.
    if (middleEnd - middleBegin < 38) return false;
    const std::size_t uuidBegin = middleEnd - 36;
    if (clusters[uuidBegin - 1] != ".") return false;
    for (std::size_t k = 0; k < 36; ++k) {
        const std::string_view c = clusters[uuidBegin + k];
        // The dashes of a UUID in its 8-4-4-4-12 form.
        const bool dash = k == 8 || k == 13 || k == 18 || k == 23;
        if (dash ? c != "-" : !isHexDigit(c)) return false;
    }
    return true;
}

std::string extension(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return {};
    return text::lowercased(name.substr(dot + 1));
}

std::vector<std::string_view> components(std::string_view path) {
    std::vector<std::string_view> out;
    std::size_t start = 0;
    // The last step sets start to one past the size, which ends the loop; an empty path gives no
    // pieces.
    while (start <= path.size()) {
        const std::size_t slash = std::min(path.find('/', start), path.size());
        if (slash > start) out.push_back(path.substr(start, slash - start));
        start = slash + 1;
    }
    return out;
}

bool isInside(std::string_view path, std::string_view folder) {
    // The length test comes first so that the index is valid. "ab/c" is not inside "a", and a
    // folder is not inside itself.
    return path.size() > folder.size() && path.starts_with(folder) && path[folder.size()] == '/';
}

std::string_view lastComponent(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string_view kind(std::string_view path) {
    const auto parts = components(path);
    if (parts.empty()) return otherKind;
    const std::string ext = extension(parts.back());
    if (among(audioFileExtensions, ext)) return audioKind;
    if (ext == "md") return textKind;
    if (ext == "json") {
        // The last component is the file itself, so only its folders are tested. A JSON file
        // outside a package folder falls through to "other".
        for (std::size_t k = 0; k + 1 < parts.size(); ++k)
            if (among(packageExtensions, extension(parts[k]))) return metaKind;
    }
    // The extension alone is not enough: "Art.PNG" is art, "cover.png" is "other".
    if (among(artExtensions, ext) && text::lowercased(parts.back()).starts_with("art."))
        return artKind;
    return otherKind;
}

std::string nfc(std::string_view path) {
    return text::nfc(path);
}

bool isNFC(std::string_view path) {
    // ASCII text is in NFC already, which spares most plain paths the conversion and its copy.
    const bool ascii = std::all_of(path.begin(), path.end(),
                                   [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    return ascii || text::nfc(path) == path;
}

}  // namespace cadrillo::SyncPath
