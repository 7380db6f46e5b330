#include "core/sync/SyncFolder.h"

#include <system_error>

#include "core/library/CoordinatedFile.h"
#include "core/model/LibraryJSON.h"
#include "core/model/UserError.h"
#include "core/sync/BeneathRoot.h"
#include "core/sync/SyncCoding.h"
#include "core/sync/SyncPath.h"

namespace cadrillo {

namespace fs = std::filesystem;

namespace {

std::string notesText(const JSONValue& value) {
    return LibraryJSONEncoder({.pretty = false, .escapeSlashes = true}).encode(value);
}

JSONValue decode(const std::string& bytes) {
    return makeLibraryJSONDecoder().decode(bytes);
}

std::string notePath(std::string_view name) {
    return std::string(SyncPath::notesFolderName) + "/" + std::string(name);
}

}  // namespace

SyncFolder::SyncFolder(fs::path libraryRoot) : root_(std::move(libraryRoot)) {}

fs::path SyncFolder::folder() const {
    return root_ / std::string(SyncPath::notesFolderName);
}

std::optional<std::string> SyncFolder::readAt(const std::string& relative) const {
    const auto place = BeneathRoot::locate(root_, relative, false);
    if (!place.exists()) return std::nullopt;
    BeneathRoot::requireFileOrNothing(place);
    return CoordinatedFile::read(place.path());
}

void SyncFolder::writeAt(const std::string& relative, std::string_view bytes) const {
    const auto place = BeneathRoot::locate(root_, relative, true);
    BeneathRoot::requireFileOrNothing(place);
    CoordinatedFile::write(bytes, place.path());
}

std::optional<std::string> SyncFolder::readNote(std::string_view name) const {
    return readAt(notePath(name));
}

bool SyncFolder::hasNote(std::string_view name) const {
    return BeneathRoot::locate(root_, notePath(name), false).exists();
}

void SyncFolder::writeNote(std::string_view name, std::string_view bytes) const {
    writeAt(notePath(name), bytes);
}

std::optional<SyncStoredState> SyncFolder::loadState() const {
    const auto bytes = readNote(stateFileName);
    if (!bytes) return std::nullopt;
    SyncStoredState state = SyncStoredState::fromJSON(decode(*bytes));
    if (state.lastSeq < 0) throw DecodingError("state.json holds a negative lastSeq");
    return state;
}

void SyncFolder::saveState(const SyncStoredState& state) const {
    writeNote(stateFileName, notesText(state.toJSON()));
}

std::map<std::string, SyncPending> SyncFolder::loadPending() const {
    const auto bytes = readNote(pendingFileName);
    if (!bytes) return {};
    return SyncCoding::readMap<SyncPending>(decode(*bytes));
}

void SyncFolder::savePending(const std::map<std::string, SyncPending>& pending) const {
    writeNote(pendingFileName, notesText(SyncCoding::writeMap(pending)));
}

std::map<std::string, SyncCloudOnly> SyncFolder::loadCloudOnly() const {
    const auto bytes = readNote(cloudOnlyFileName);
    if (!bytes) return {};
    return SyncCoding::readMap<SyncCloudOnly>(decode(*bytes));
}

void SyncFolder::saveCloudOnly(const std::map<std::string, SyncCloudOnly>& cloudOnly) const {
    writeNote(cloudOnlyFileName, notesText(SyncCoding::writeMap(cloudOnly)));
}

SyncHashes SyncFolder::loadHashes() const {
    try {
        const auto bytes = readNote(hashesFileName);
        if (!bytes) return {};
        const auto map = SyncCoding::readMap<SyncHashStamp>(decode(*bytes));
        return SyncHashes(map.begin(), map.end());
    } catch (const std::exception&) {
        return {};
    }
}

void SyncFolder::saveHashes(const SyncHashes& hashes) const {
    JSONObject object;
    for (const auto& [path, stamp] : hashes)
        object.emplace(path, stamp.toJSON());
    writeNote(hashesFileName, notesText(JSONValue(std::move(object))));
}

std::string SyncFolder::basePath(std::string_view path) const {
    if (!SyncPath::isSafe(path))
        throw fs::filesystem_error("not a usable sync path", root_ / std::string(path),
                                   std::make_error_code(std::errc::invalid_argument));
    return notePath(baseFolderName) + "/" + std::string(path);
}

std::optional<std::string> SyncFolder::readBase(std::string_view path) const {
    return readAt(basePath(path));
}

void SyncFolder::writeBase(std::string_view path, std::string_view bytes) const {
    writeAt(basePath(path), bytes);
}

void SyncFolder::removeBase(std::string_view path) const {
    const auto place = BeneathRoot::locate(root_, basePath(path), false);
    if (!place.exists()) return;
    if (place.isDirectory())
        throw fs::filesystem_error("a folder is in the way", place.path(),
                                   std::make_error_code(std::errc::is_a_directory));
    CoordinatedFile::remove(place.path());
}

void SyncFolder::moveBase(std::string_view from, std::string_view to) const {
    const std::string source = basePath(from);
    const std::string destination = basePath(to);
    const auto sourcePlace = BeneathRoot::locate(root_, source, false);
    if (!sourcePlace.exists() || BeneathRoot::locate(root_, destination, false).exists()) return;
    const auto destinationPlace = BeneathRoot::locate(root_, destination, true);
    CoordinatedFile::move(sourcePlace.path(), destinationPlace.path());
}

}  // namespace cadrillo
