#include "core/library/Library.h"

#include <cstdint>
#include <system_error>
#include <type_traits>
#include <utility>

#include "core/library/CloudItem.h"
#include "core/library/CoordinatedFile.h"
#include "core/library/FileFacts.h"
#include "core/library/LibraryError.h"
#include "core/library/LibraryPaths.h"
#include "core/library/OfflineCopies.h"
#include "core/model/CloudPlaceholder.h"
#include "core/model/FileNaming.h"
#include "core/model/JSONFields.h"
#include "core/model/LibraryJSON.h"
#include "core/model/LibraryLayout.h"
#include "core/model/RecordCoding.h"
#include "core/model/StoredForm.h"
#include "core/model/UserError.h"
#include "core/text/UTF8.h"

namespace cadrillo {

namespace fs = std::filesystem;

namespace {

void appendUTF8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// UTF-16 after its byte-order mark; none when a unit is cut off or a surrogate is
// unpaired.
std::optional<std::string> decodeUTF16(std::string_view bytes, bool bigEndian) {
    if (bytes.size() % 2 != 0) return std::nullopt;
    auto unit = [&](std::size_t i) -> char16_t {
        const auto a = static_cast<unsigned char>(bytes[i]);
        const auto b = static_cast<unsigned char>(bytes[i + 1]);
        return static_cast<char16_t>(bigEndian ? (a << 8) | b : (b << 8) | a);
    };
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size(); i += 2) {
        const char16_t u = unit(i);
        if (u >= 0xD800 && u <= 0xDBFF) {
            if (i + 3 >= bytes.size()) return std::nullopt;
            const char16_t low = unit(i + 2);
            if (low < 0xDC00 || low > 0xDFFF) return std::nullopt;
            appendUTF8(out, 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (low - 0xDC00));
            i += 2;
        } else if (u >= 0xDC00 && u <= 0xDFFF) {
            return std::nullopt;
        } else {
            appendUTF8(out, u);
        }
    }
    return out;
}

std::optional<std::string> readCopy(const std::optional<fs::path>& copy,
                                    std::optional<std::uint64_t> maxSize) {
    if (!copy) return std::nullopt;
    // A copy larger than the read may take is no stand-in for the file.
    if (maxSize) {
        const auto stamp = fileSizeAndDate(*copy);
        if (!stamp || static_cast<std::uint64_t>(stamp->size) > *maxSize) return std::nullopt;
    }
    try {
        return readFileDirectly(*copy);
    } catch (...) {
        return std::nullopt;
    }
}

// A record's bytes as `decode` reads them; none when they are too many or don't decode.
template <PackageMeta T, class Decode>
std::optional<T> decodeWith(std::string_view bytes, Decode decode) {
    if (bytes.size() > Library::maxRecordSize) return std::nullopt;
    try {
        return decode(bytes);
    } catch (const DecodingError&) {
        return std::nullopt;
    }
}

template <PackageMeta T>
std::optional<T> decodeRecord(std::string_view bytes) {
    return decodeWith<T>(bytes, [](std::string_view b) {
        return T::fromJSON(LibraryJSONDecoder(Library::maxRecordValues).decode(b));
    });
}

// The fields of a song record that its outline reads (SongMeta::outlineFromJSON): the rest
// of a record, its takes above all, is not built for it.
constexpr std::string_view songOutlineFields[] = {"id", "formatVersion", "title", "status",
                                                  "parts"};

std::optional<SongMeta> decodeSongOutlineRecord(std::string_view bytes) {
    return decodeWith<SongMeta>(bytes, [](std::string_view b) {
        return SongMeta::outlineFromJSON(
            parseJSONFields(b, Library::maxRecordValues, songOutlineFields));
    });
}

}  // namespace

Library::Library(const fs::path& root, std::shared_ptr<OfflineCopies> offline,
                 std::chrono::nanoseconds readTimeout)
    : offline_(std::move(offline)), readTimeout_(readTimeout) {
    std::error_code ec;
    fs::path resolved = fs::weakly_canonical(fs::absolute(root), ec);
    root_ = fs::path(standardizedPathText(ec ? root : resolved));
}

std::optional<std::string> Library::relativePath(const fs::path& url) const {
    const std::string rootText = root_.string();
    const std::string prefix = rootText == "/" ? rootText : rootText + "/";
    auto below = [&](const std::string& path) -> std::optional<std::string> {
        if (path.size() > prefix.size() && path.starts_with(prefix))
            return path.substr(prefix.size());
        return std::nullopt;
    };
    if (auto path = below(standardizedPathText(url))) return path;
    std::error_code ec;
    const fs::path resolved = fs::weakly_canonical(fs::absolute(url), ec);
    if (ec) return std::nullopt;
    return below(standardizedPathText(resolved));
}

std::string Library::readData(const fs::path& file, std::optional<std::uint64_t> maxSize) const {
    if (offline_) return readWithOfflineCopies(file, *offline_, maxSize, false);
    return readWithDeadline(file, maxSize);
}

std::string Library::readDataCopyingLater(const fs::path& file,
                                          std::optional<std::uint64_t> maxSize) const {
    if (offline_) return readWithOfflineCopies(file, *offline_, maxSize, true);
    return readWithDeadline(file, maxSize);
}

void Library::storeWaitingCopies() const noexcept {
    if (offline_) offline_->storeWaiting();
}

std::string Library::readWithDeadline(const fs::path& file,
                                      std::optional<std::uint64_t> maxSize) const {
    try {
        return CoordinatedFile::read(file, readTimeout_, maxSize);
    } catch (const CoordinatedFile::TimedOut&) {
        // Only a lock is in the way, and a writer never leaves a partial file, so read
        // it as it stands; that read has its deadline too.
        return CoordinatedFile::readAsItStands(file, readTimeout_, maxSize);
    }
}

std::string Library::readWithOfflineCopies(const fs::path& file, OfflineCopies& offline,
                                           std::optional<std::uint64_t> maxSize,
                                           bool copyLater) const {
    const auto path = relativePath(file);
    // Files outside the library and audio files are not copied.
    if (!path || OfflineCopies::isAudio(*path)) return readWithDeadline(file, maxSize);

    // A copy taken from the file as it is now.
    if (const auto stamp = fileSizeAndDate(file)) {
        if (auto bytes =
                readCopy(offline.currentCopyURL(*path, stamp->size, stamp->modified), maxSize)) {
            offline.clearStale(*path);
            return std::move(*bytes);
        }
    }

    // While reads are slow, any copy is better than waiting.
    if (offline.isSlow(offline.now())) {
        if (auto bytes = readCopy(offline.copyURL(*path), maxSize)) {
            offline.markStale(*path);
            return std::move(*bytes);
        }
        const auto values = cloudResourceValues(file);
        if (values && values->isCloudItem &&
            values->downloadingStatus == DownloadingStatus::notDownloaded) {
            startDownloading(file);
            throw CoordinatedFile::TimedOut();
        }
    }

    const auto before = fileSizeAndDate(file);
    std::string bytes;
    try {
        bytes = CoordinatedFile::read(file, readTimeout_, maxSize);
    } catch (const CoordinatedFile::TimedOut&) {
        offline.markSlow(offline.now());
        if (auto copy = readCopy(offline.copyURL(*path), maxSize)) {
            offline.markStale(*path);
            return std::move(*copy);
        }
        throw;
    } catch (const CoordinatedFile::TooLarge&) {
        throw;
    } catch (...) {
        // A file that is gone is never served from its copy.
        if (fileOrPlaceholderExists(file)) {
            if (auto copy = readCopy(offline.copyURL(*path), maxSize)) {
                offline.markStale(*path);
                return std::move(*copy);
            }
        }
        throw;
    }

    // Copy only what did not change while it was read.
    const auto after = fileSizeAndDate(file);
    if (before && after && *before == *after &&
        static_cast<std::int64_t>(bytes.size()) == after->size) {
        if (copyLater) {
            offline.storeLater({file, *path, bytes, *after});
        } else {
            offline.store(bytes, *path, after->size, after->modified);
            offline.saveManifestIfDue(offline.now());
        }
    }
    return bytes;
}

void Library::writeData(std::string_view bytes, const fs::path& file, bool force) {
    const auto path = offline_ ? relativePath(file) : std::nullopt;
    if (!force && path && offline_->stalePaths().contains(*path))
        throw LibraryError::outOfDate(file.filename().string());
    CoordinatedFile::write(bytes, file);
    if (path && !OfflineCopies::isAudio(*path)) {
        if (const auto stamp = fileSizeAndDate(file)) {
            offline_->store(bytes, *path, stamp->size, stamp->modified);
            offline_->saveManifestIfDue(offline_->now());
        }
    }
}

std::optional<std::string> Library::readText(std::string_view name, const fs::path& folder) const {
    // Names of section files come from records: a name that is no plain file name, or
    // that names nothing here, is a text that does not exist.
    const auto file = FileNaming::resolveStoredName(folder, name);
    if (!file) return std::nullopt;
    return readListedText(*file, name);
}

std::string Library::readListedText(const fs::path& file, std::string_view name) const {
    std::string bytes;
    try {
        bytes = readData(file);
    } catch (const std::system_error&) {
        // A pipe or a socket in a text's place: said in plain words, without the path.
        std::error_code ec;
        const fs::file_status status = fs::status(file, ec);
        if (!ec && fs::exists(status) && !fs::is_regular_file(status))
            throw LibraryError::unreadableText(std::string(name));
        throw;
    }
    return decodedText(std::move(bytes), name);
}

std::string Library::decodedText(std::string bytes, std::string_view name) {
    std::optional<std::string> text;
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
        static_cast<unsigned char>(bytes[1]) == 0xFE) {
        text = decodeUTF16(std::string_view(bytes).substr(2), false);
    } else if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFE &&
               static_cast<unsigned char>(bytes[1]) == 0xFF) {
        text = decodeUTF16(std::string_view(bytes).substr(2), true);
    } else if (text::isValidUTF8(bytes)) {
        text = std::move(bytes);
    }
    if (!text) throw LibraryError::unreadableText(std::string(name));
    return std::move(*text);
}

void Library::writeText(std::string_view text, std::string_view name, const fs::path& folder,
                        bool force) {
    if (!FileNaming::isPlainComponent(name)) throw LibraryError::unsafeFileName(std::string(name));
    // The file already there under another normalisation of the name is the one meant.
    const auto existing = FileNaming::resolveStoredName(folder, name);
    writeData(text, existing ? *existing : folder / fs::path(std::string(name)), force);
}

SectionLoad Library::loadSection(std::string_view name, const fs::path& folder,
                                 bool arriving) const {
    try {
        if (auto text = readText(name, folder)) return SectionLoad::loaded(std::move(*text));
        return arriving ? SectionLoad::arriving() : SectionLoad::loaded({});
    } catch (const std::exception& error) {
        return arriving ? SectionLoad::arriving() : SectionLoad::failed(error.what());
    }
}

std::string Library::identityPath(const fs::path& url) const {
    const std::string path = standardizedPathText(url);
    const std::string& rootText = root_.native();
    const std::string prefix = rootText == "/" ? rootText : rootText + "/";
    if (path.size() > prefix.size() && path.starts_with(prefix)) return path.substr(prefix.size());
    return path;
}

CoordinatedFile::UpdateLock Library::lockForUpdate(const fs::path& file) const {
    try {
        return CoordinatedFile::UpdateLock(file, readTimeout_);
    } catch (const CoordinatedFile::TimedOut&) {
        throw LibraryError::busy(file.filename().string());
    }
}

template <PackageMeta T>
LoadedMeta<T> Library::readMeta(const fs::path& folder) const {
    try {
        return decodeMeta<T>(readData(folder / std::string(T::fileName), maxRecordSize), folder);
    } catch (const CoordinatedFile::TooLarge&) {
        // Far more than any record holds: not worth the memory and time of parsing.
        return damagedMeta<T>(folder);
    }
}

template <PackageMeta T>
LoadedMeta<T> Library::decodeMeta(std::string_view bytes, const fs::path& folder) const {
    if (std::optional<T> meta = decodeRecord<T>(bytes)) return {std::move(*meta), false};
    return damagedMeta<T>(folder);
}

LoadedMeta<SongMeta> Library::decodeSongOutline(std::string_view bytes,
                                                const fs::path& folder) const {
    if (std::optional<SongMeta> meta = decodeSongOutlineRecord(bytes))
        return {std::move(*meta), false};
    return damagedMeta<SongMeta>(folder);
}

template <PackageMeta T>
LoadedMeta<T> Library::damagedMeta(const fs::path& folder) const {
    // Derived from where the folder is, so a damaged package keeps its id from one
    // load to the next while it stays in place.
    const fs::path name = fs::path(standardizedPathText(folder)).filename();
    return {T(stableUUID(identityPath(folder)), name.stem().string()), true};
}

namespace {

// Keeps the stored bytes of a record that does not decode beside it, as "<record>.damaged"
// or the first free "<record>.damaged N", before the record is written over them.
template <PackageMeta T>
void keepUndecodableRecord(Library& library, const fs::path& folder) {
    const fs::path file = folder / std::string(T::fileName);
    std::error_code ec;
    // A placeholder alone holds nothing to keep.
    if (!fs::exists(file, ec)) {
        if (ec) throw fs::filesystem_error("cannot look for the record", file, ec);
        return;
    }
    std::optional<std::string> stored;
    try {
        stored = library.readData(file, Library::maxRecordSize);
    } catch (const CoordinatedFile::TooLarge&) {
        // Kept below without holding it all in memory.
    }
    if (stored && decodeRecord<T>(*stored)) return;
    const std::string copyBase =
        std::string(T::fileName) + std::string(LibraryLayout::damagedSuffix);
    const fs::path copy = FileNaming::uniqueFileURL(folder, copyBase);
    if (stored)
        library.writeData(*stored, copy);
    else
        CoordinatedFile::copy(file, copy);
}

}  // namespace

template <PackageMeta T>
void Library::writeMeta(const T& meta, const fs::path& folder) {
    const fs::path file = folder / std::string(T::fileName);
    const auto lock = lockForUpdate(file);
    keepUndecodableRecord<T>(*this, folder);
    writeData(encodeRecord(meta), file);
}

namespace {

// Song records keep keys they do not know, and so the form they were stored in; project
// and album records drop such keys when they are written again.
template <PackageMeta T>
constexpr bool keepsStoredForm = std::is_same_v<T, SongMeta>;

// The changed record in the form its bytes were stored in wherever the change did not
// reach, so long as that form reads as the changed record; else as this version writes it.
template <PackageMeta T>
std::string keptForm(std::string_view stored, const JSONValue& read, const T& changed) {
    try {
        const JSONValue kept = keepStoredForm(
            LibraryJSONDecoder(Library::maxRecordValues).decode(stored), read, changed.toJSON());
        if (T::fromJSON(kept) == changed) return makeLibraryJSONEncoder().encode(kept);
    } catch (const DecodingError&) {
        // Written as this version writes it.
    }
    return encodeRecord(changed);
}

}  // namespace

template <PackageMeta T>
T Library::updateMeta(const fs::path& folder, const std::function<void(T&)>& change) {
    const fs::path file = folder / std::string(T::fileName);
    const auto lock = lockForUpdate(file);
    std::optional<std::string> stored;
    try {
        stored = readData(file, maxRecordSize);
    } catch (const CoordinatedFile::TooLarge&) {
        // Far more than any record holds: read as damaged.
    }
    LoadedMeta<T> loaded = stored ? decodeMeta<T>(*stored, folder) : damagedMeta<T>(folder);
    // What the record read writes, where that is not what is stored: a record written by
    // hand, by another version or with keys left at their defaults.
    std::optional<JSONValue> read;
    if constexpr (keepsStoredForm<T>)
        if (!loaded.isDamaged && encodeRecord(loaded.meta) != *stored) read = loaded.meta.toJSON();
    change(loaded.meta);
    // Held since it was read, so bytes that decoded then decode now.
    if (loaded.isDamaged) keepUndecodableRecord<T>(*this, folder);
    writeData(read ? keptForm(*stored, *read, loaded.meta) : encodeRecord(loaded.meta), file);
    return std::move(loaded.meta);
}

#define CADRILLO_LIBRARY_RECORD(T)                                                          \
    template LoadedMeta<T> Library::readMeta<T>(const fs::path&) const;                     \
    template LoadedMeta<T> Library::decodeMeta<T>(std::string_view, const fs::path&) const; \
    template void Library::writeMeta<T>(const T&, const fs::path&);                         \
    template T Library::updateMeta<T>(const fs::path&, const std::function<void(T&)>&);
CADRILLO_LIBRARY_RECORD(ProjectMeta)
CADRILLO_LIBRARY_RECORD(AlbumMeta)
CADRILLO_LIBRARY_RECORD(SongMeta)
#undef CADRILLO_LIBRARY_RECORD

}  // namespace cadrillo
