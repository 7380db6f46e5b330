// Reading and writing the folder records of projects, albums and songs.

#include <system_error>

#include "core/library/Library.h"
#include "core/library/LibraryPaths.h"
#include "core/model/FileNaming.h"
#include "core/model/LibraryJSON.h"
#include "core/model/UserError.h"

namespace cadrillo {

namespace fs = std::filesystem;

namespace {

// Gives nothing only for a DecodingError, which callers take as damage; any other exception passes
// through to them.
template <PackageMeta T>
std::optional<T> decodeRecord(std::string_view bytes) {
    try {
        return T::fromJSON(makeLibraryJSONDecoder().decode(bytes));
    } catch (const DecodingError&) {
        return std::nullopt;
    }
}

}  // namespace

// Gives the path below the root, so an id made from it survives moving the whole library. With
// root "/m/Lib", "/m/Lib/A/B" gives "A/B", while "/m/Lib2/A" and the root itself come back whole.
std::string Library::identityPath(const fs::path& url) const {
    const std::string path = standardizedPathText(url);
    const std::string& rootText = root_.native();
    // The closing slash stops "/m/Lib" from matching "/m/Lib2"; the root "/" already has it, and
    // "//" would match nothing.
    const std::string prefix = rootText == "/" ? rootText : rootText + "/";
    if (path.size() > prefix.size() && path.starts_with(prefix)) return path.substr(prefix.size());
    return path;
}

template <PackageMeta T>
LoadedMeta<T> Library::readMeta(const fs::path& folder) const {
    // A failed read is not caught here, so only bytes that were read but did not decode lead to
    // the default record.
    const std::string bytes = readData(folder / std::string(T::fileName));
    if (auto meta = decodeRecord<T>(bytes)) return {std::move(*meta), false};
    // Derived from where the folder is, so a damaged package keeps its id from one
    // load to the next while it stays in place.
    const fs::path name = fs::path(standardizedPathText(folder)).filename();
    // The standardized path matters: "Demo.x/" has an empty file name, while "Demo.x" gives the
    // title "Demo".
    return {T(stableUUID(identityPath(folder)), name.stem().string()), true};
}

// Replaces the record, first putting bytes that do not decode into a separate ".damaged" file. The
// copy comes before the overwrite, so if making it throws, the stored record is still untouched.
template <PackageMeta T>
void Library::writeMeta(const T& meta, const fs::path& folder) const {
    const fs::path file = folder / std::string(T::fileName);
    std::error_code ec;
    // A placeholder alone holds nothing to keep.
    if (fs::exists(file, ec)) {
        const std::string stored = readData(file);
        if (!decodeRecord<T>(stored)) {
            const std::string copyBase = std::string(T::fileName) + ".damaged";
            writeData(stored, FileNaming::uniqueFileURL(folder, copyBase));
        }
    } else if (ec) {
        // A missing file leaves ec clear and is simply created. With ec set, a record may be there
        // unseen, so nothing is written over it.
        throw fs::filesystem_error("cannot look for the record", file, ec);
    }
    writeData(makeLibraryJSONEncoder().encode(meta.toJSON()), file);
}

// Reads, changes and writes back the whole record without a lock of its own. If the change throws,
// the file stays as it was. For a damaged record the change lands on the default one, and
// writeMeta keeps the old bytes.
template <PackageMeta T>
T Library::updateMeta(const fs::path& folder, const std::function<void(T&)>& change) const {
    T meta = readMeta<T>(folder).meta;
    change(meta);
    writeMeta(meta, folder);
    return meta;
}

// The template bodies exist only in this file, so other files link against these instantiations; a
// further record type needs its own here.
template LoadedMeta<ProjectMeta> Library::readMeta<ProjectMeta>(const fs::path&) const;
template LoadedMeta<AlbumMeta> Library::readMeta<AlbumMeta>(const fs::path&) const;
template LoadedMeta<SongMeta> Library::readMeta<SongMeta>(const fs::path&) const;
template void Library::writeMeta<ProjectMeta>(const ProjectMeta&, const fs::path&) const;
template void Library::writeMeta<AlbumMeta>(const AlbumMeta&, const fs::path&) const;
template void Library::writeMeta<SongMeta>(const SongMeta&, const fs::path&) const;
template ProjectMeta Library::updateMeta<ProjectMeta>(
    const fs::path&, const std::function<void(ProjectMeta&)>&) const;
template AlbumMeta Library::updateMeta<AlbumMeta>(const fs::path&,
                                                  const std::function<void(AlbumMeta&)>&) const;
template SongMeta Library::updateMeta<SongMeta>(const fs::path&,
                                                const std::function<void(SongMeta&)>&) const;

LoadedMeta<ProjectMeta> Library::readProjectMeta(const fs::path& folder) const {
    return readMeta<ProjectMeta>(folder);
}
LoadedMeta<AlbumMeta> Library::readAlbumMeta(const fs::path& folder) const {
    return readMeta<AlbumMeta>(folder);
}
LoadedMeta<SongMeta> Library::readSongMeta(const fs::path& folder) const {
    return readMeta<SongMeta>(folder);
}
void Library::writeProjectMeta(const ProjectMeta& meta, const fs::path& folder) const {
    writeMeta(meta, folder);
}
void Library::writeAlbumMeta(const AlbumMeta& meta, const fs::path& folder) const {
    writeMeta(meta, folder);
}
void Library::writeSongMeta(const SongMeta& meta, const fs::path& folder) const {
    writeMeta(meta, folder);
}

}  // namespace cadrillo
