#include "core/library/PackageArchive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <utility>
#include <vector>

#include "core/library/CoordinatedFile.h"
#include "core/library/FileDescriptor.h"
#include "core/library/FileFacts.h"
#include "core/text/UTF8.h"

namespace cadrillo::PackageArchive {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view localSignature{"PK\x03\x04", 4};
constexpr std::string_view centralSignature{"PK\x01\x02", 4};
constexpr std::string_view endSignature{"PK\x05\x06", 4};
constexpr std::string_view zip64EndSignature{"PK\x06\x06", 4};
constexpr std::string_view zip64LocatorSignature{"PK\x06\x07", 4};
constexpr std::size_t endRecordSize = 22;
constexpr std::size_t zip64EndRecordSize = 56;
constexpr std::size_t zip64LocatorSize = 20;
constexpr std::uint16_t zip64ExtraID = 0x0001;
// A 32-bit field holding this stands for its 64-bit value in the ZIP64 extra field.
constexpr std::uint32_t zip64Marker = 0xFFFFFFFF;
constexpr std::size_t centralHeaderSize = 46;
constexpr std::size_t localHeaderSize = 30;
constexpr std::size_t chunkSize = 64 * 1024;

const std::string notAZip = "It isn't a zip.";
const std::string noDirectory = "The zip is damaged (no directory).";
const std::string damaged = "The zip is damaged.";
const std::string tooLarge = "The zip is too large to open.";
const std::string unknownMethod = "The zip uses a compression this app can't read.";
const std::string didNotUnpack = "The zip is damaged (a file didn't unpack).";
const std::string noSpace = "There isn't enough space on the disk to open the zip.";

std::string outsideItsFolder(const std::string& name) {
    return "The zip has a file outside its folder (" + name + ").";
}

[[noreturn]] void failWithErrno(const char* what, const fs::path& path, int error) {
    throw fs::filesystem_error(what, path, std::error_code(error, std::generic_category()));
}

// The zip file, read piece by piece at given offsets. Its size is taken once when it is
// opened; a file cut short by another program while it is read shows as damaged.
class ZipFile {
  public:
    explicit ZipFile(const fs::path& file) : path_(file), fd_(openRegularFile(file)) {
        if (!fd_) failWithErrno("cannot read the zip", file, errno);
        struct stat st {};
        if (::fstat(fd_.get(), &st) != 0) failWithErrno("cannot read the zip", file, errno);
        size_ = static_cast<std::uint64_t>(st.st_size);
    }

    std::uint64_t size() const { return size_; }

    // Whether `length` bytes from `at` lie inside the file; no overflow for any input.
    bool inside(std::uint64_t at, std::uint64_t length) const {
        return at <= size_ && length <= size_ - at;
    }

    // Fills the buffer from `at`; returns how many bytes there were before the end.
    std::size_t readSome(std::uint64_t at, char* buffer, std::size_t length) const {
        std::size_t got = 0;
        while (got < length) {
            const ssize_t n =
                ::pread(fd_.get(), buffer + got, length - got, static_cast<off_t>(at + got));
            if (n < 0) {
                if (errno == EINTR) continue;
                failWithErrno("cannot read the zip", path_, errno);
            }
            if (n == 0) break;
            got += static_cast<std::size_t>(n);
        }
        return got;
    }

    // Exactly `length` bytes from `at`; the file ending sooner means it is damaged.
    void read(std::uint64_t at, char* buffer, std::size_t length) const {
        if (readSome(at, buffer, length) != length) throw ArchiveError(damaged);
    }

    std::string read(std::uint64_t at, std::size_t length) const {
        std::string bytes(length, '\0');
        read(at, bytes.data(), length);
        return bytes;
    }

  private:
    fs::path path_;
    FileDescriptor fd_;
    std::uint64_t size_ = 0;
};

std::uint32_t read16(std::string_view bytes, std::uint64_t at) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data() + at);
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8;
}

std::uint32_t read32(std::string_view bytes, std::uint64_t at) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data() + at);
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
           std::uint32_t{p[3]} << 24;
}

std::uint64_t read64(std::string_view bytes, std::uint64_t at) {
    return std::uint64_t{read32(bytes, at)} | std::uint64_t{read32(bytes, at + 4)} << 32;
}

std::uint32_t updateCRC(std::uint32_t crc, const char* data, std::size_t length) {
    return static_cast<std::uint32_t>(
        ::crc32_z(crc, reinterpret_cast<const Bytef*>(data), static_cast<z_size_t>(length)));
}

using Sink = std::function<void(const char*, std::size_t)>;
// Fills the buffer with the next compressed bytes; returns how many, 0 once all are given.
using Source = std::function<std::size_t(char*, std::size_t)>;

// Decodes raw deflate data piece by piece as the source gives it. The stream must end
// and produce exactly `expected` bytes; more is stopped as soon as it shows, before it
// reaches the sink. Returns the CRC-32 of what was produced.
std::uint32_t inflateInto(const Source& source, std::uint64_t expected, const Sink& sink) {
    z_stream stream{};
    if (::inflateInit2(&stream, -15) != Z_OK) throw std::bad_alloc();
    struct End {
        z_stream* stream;
        ~End() { ::inflateEnd(stream); }
    } end{&stream};

    std::vector<char> input(chunkSize);
    std::vector<char> buffer(chunkSize);
    std::uint64_t produced = 0;
    std::uint32_t crc = 0;
    for (;;) {
        if (stream.avail_in == 0) {
            stream.next_in = reinterpret_cast<Bytef*>(input.data());
            stream.avail_in = static_cast<uInt>(source(input.data(), input.size()));
        }
        stream.next_out = reinterpret_cast<Bytef*>(buffer.data());
        stream.avail_out = static_cast<uInt>(buffer.size());
        const int result = ::inflate(&stream, Z_NO_FLUSH);
        if (result != Z_OK && result != Z_STREAM_END) throw ArchiveError(didNotUnpack);
        const std::size_t piece = buffer.size() - stream.avail_out;
        produced += piece;
        if (produced > expected) throw ArchiveError(didNotUnpack);
        if (piece > 0) {
            crc = updateCRC(crc, buffer.data(), piece);
            sink(buffer.data(), piece);
        }
        if (result == Z_STREAM_END) break;
    }
    if (produced != expected) throw ArchiveError(didNotUnpack);
    return crc;
}

// Makes the folders of the path below the destination one by one. A component that is
// a symbolic link is never followed: the entry would land outside the destination.
fs::path makeFolders(const fs::path& destination, const std::vector<std::string>& components,
                     std::size_t count, const std::string& entryName) {
    fs::path folder = destination;
    for (std::size_t i = 0; i < count; ++i) {
        folder /= components[i];
        struct stat st {};
        if (::lstat(folder.c_str(), &st) == 0) {
            if (S_ISLNK(st.st_mode)) throw ArchiveError(outsideItsFolder(entryName));
            if (!S_ISDIR(st.st_mode)) failWithErrno("cannot create folder", folder, ENOTDIR);
            continue;
        }
        if (errno != ENOENT) failWithErrno("cannot create folder", folder, errno);
        if (::mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST)
            failWithErrno("cannot create folder", folder, errno);
    }
    return folder;
}

void writeAll(int fd, const char* data, std::size_t length, const fs::path& file) {
    while (length > 0) {
        const ssize_t written = ::write(fd, data, length);
        if (written < 0) {
            if (errno == EINTR) continue;
            failWithErrno("cannot write file", file, errno);
        }
        data += written;
        length -= static_cast<std::size_t>(written);
    }
}

struct Entry {
    std::string name;
    std::uint32_t method = 0;
    std::uint32_t crc = 0;
    std::uint64_t compressedSize = 0;
    std::uint64_t uncompressedSize = 0;
    std::uint64_t localHeaderOffset = 0;
};

// Where the entry's data begins, after its local header; checked to lie inside the zip.
std::uint64_t entryData(const ZipFile& zip, const Entry& entry) {
    const std::uint64_t at = entry.localHeaderOffset;
    if (!zip.inside(at, localHeaderSize)) throw ArchiveError(damaged);
    const std::string header = zip.read(at, localHeaderSize);
    if (std::string_view(header).substr(0, 4) != localSignature) throw ArchiveError(damaged);
    const std::uint64_t dataStart = at + localHeaderSize + read16(header, 26) + read16(header, 28);
    if (!zip.inside(dataStart, entry.compressedSize)) throw ArchiveError(damaged);
    return dataStart;
}

void writeEntry(const ZipFile& zip, const Entry& entry, const fs::path& target) {
    const std::uint64_t dataStart = entryData(zip, entry);
    if (entry.method != 0 && entry.method != 8) throw ArchiveError(unknownMethod);

    // The entry's data, a bounded piece at a time.
    std::uint64_t offset = 0;
    const Source source = [&](char* buffer, std::size_t capacity) {
        const auto piece = static_cast<std::size_t>(
            std::min<std::uint64_t>(capacity, entry.compressedSize - offset));
        zip.read(dataStart + offset, buffer, piece);
        offset += piece;
        return piece;
    };

    // Never through a link, and a later entry of the same name replaces an earlier one.
    FileDescriptor fd(
        ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (!fd) {
        if (errno == ELOOP) throw ArchiveError(outsideItsFolder(entry.name));
        failWithErrno("cannot write file", target, errno);
    }
    try {
        const Sink sink = [&](const char* bytes, std::size_t length) {
            writeAll(fd.get(), bytes, length, target);
        };
        std::uint32_t crc = 0;
        if (entry.method == 0) {
            if (entry.compressedSize != entry.uncompressedSize) throw ArchiveError(didNotUnpack);
            std::vector<char> buffer(chunkSize);
            while (const std::size_t piece = source(buffer.data(), buffer.size())) {
                crc = updateCRC(crc, buffer.data(), piece);
                sink(buffer.data(), piece);
            }
        } else if (entry.uncompressedSize > 0) {
            crc = inflateInto(source, entry.uncompressedSize, sink);
        }
        if (crc != entry.crc) throw ArchiveError(didNotUnpack);
        if (const int error = fd.close()) failWithErrno("cannot write file", target, error);
    } catch (...) {
        // A half-written entry is no file of the archive.
        ::unlink(target.c_str());
        throw;
    }
}

}  // namespace

std::uint64_t freeSpace(const fs::path& folder) {
    struct statvfs st {};
    if (::statvfs(folder.c_str(), &st) != 0) failWithErrno("cannot read free space", folder, errno);
    return static_cast<std::uint64_t>(st.f_bavail) * static_cast<std::uint64_t>(st.f_frsize);
}

bool isZip(std::string_view bytes) {
    return bytes.size() >= 4 && bytes.substr(0, 4) == localSignature;
}

bool isZip(const fs::path& file) {
    return isZip(std::string_view(readStart(file, 4)));
}

namespace {

// Where the end record starts: the last end signature that leaves room for the record.
std::optional<std::uint64_t> findEndRecord(const ZipFile& zip) {
    if (zip.size() < endRecordSize) return std::nullopt;
    // Signatures may start below `limit`; each piece read overlaps the one above it by
    // the three bytes a signature may run on.
    std::uint64_t limit = zip.size() - endRecordSize + 1;
    std::string piece;
    while (limit > 0) {
        const std::uint64_t low = limit > chunkSize ? limit - chunkSize : 0;
        piece = zip.read(low, static_cast<std::size_t>(limit - low + 3));
        for (std::uint64_t at = limit; at-- > low;)
            if (std::string_view(piece).substr(at - low, 4) == endSignature) return at;
        limit = low;
    }
    return std::nullopt;
}

}  // namespace

namespace {

// Where the central directory is and how many entries it holds: from the end record,
// or from the ZIP64 end record that a locator right before it points to.
struct Directory {
    std::uint64_t entryCount = 0;
    std::uint64_t offset = 0;
};

Directory readDirectory(const ZipFile& zip, std::uint64_t endRecord) {
    const std::string end = zip.read(endRecord, endRecordSize);
    Directory directory{read16(end, 10), read32(end, 16)};
    if (endRecord < zip64LocatorSize) return directory;
    const std::string locator = zip.read(endRecord - zip64LocatorSize, zip64LocatorSize);
    if (std::string_view(locator).substr(0, 4) != zip64LocatorSignature) return directory;
    const std::uint64_t at = read64(locator, 8);
    if (!zip.inside(at, zip64EndRecordSize)) throw ArchiveError(damaged);
    const std::string record = zip.read(at, zip64EndRecordSize);
    if (std::string_view(record).substr(0, 4) != zip64EndSignature) throw ArchiveError(damaged);
    return {read64(record, 32), read64(record, 48)};
}

// The 64-bit values of the fields that hold the marker, from the ZIP64 extra field; in
// its order: uncompressed size, compressed size, local header offset.
void readZip64Extra(std::string_view extra, Entry& entry, std::uint32_t uncompressed32,
                    std::uint32_t compressed32, std::uint32_t offset32) {
    if (uncompressed32 != zip64Marker && compressed32 != zip64Marker && offset32 != zip64Marker)
        return;
    for (std::size_t at = 0; at + 4 <= extra.size();) {
        const std::uint32_t id = read16(extra, at);
        const std::size_t size = read16(extra, at + 2);
        if (size > extra.size() - at - 4) break;
        if (id == zip64ExtraID) {
            const std::string_view data = extra.substr(at + 4, size);
            std::size_t field = 0;
            auto next = [&](std::uint64_t& value) {
                if (field + 8 > data.size()) throw ArchiveError(damaged);
                value = read64(data, field);
                field += 8;
            };
            if (uncompressed32 == zip64Marker) next(entry.uncompressedSize);
            if (compressed32 == zip64Marker) next(entry.compressedSize);
            if (offset32 == zip64Marker) next(entry.localHeaderOffset);
            return;
        }
        at += 4 + size;
    }
    // A marker without its value: the 32-bit one stands, as readers without ZIP64 take it.
}

// One central directory header at the position: the entry, and where the next begins.
Entry readCentralHeader(const ZipFile& zip, std::uint64_t& position) {
    if (!zip.inside(position, centralHeaderSize)) throw ArchiveError(damaged);
    const std::string header = zip.read(position, centralHeaderSize);
    if (std::string_view(header).substr(0, 4) != centralSignature) throw ArchiveError(damaged);
    Entry entry;
    entry.method = read16(header, 10);
    entry.crc = read32(header, 16);
    const std::uint32_t compressed32 = read32(header, 20);
    const std::uint32_t uncompressed32 = read32(header, 24);
    const std::uint32_t nameLength = read16(header, 28);
    const std::uint32_t extraLength = read16(header, 30);
    const std::uint32_t commentLength = read16(header, 32);
    const std::uint32_t offset32 = read32(header, 42);
    entry.compressedSize = compressed32;
    entry.uncompressedSize = uncompressed32;
    entry.localHeaderOffset = offset32;
    if (!zip.inside(position + centralHeaderSize, nameLength)) throw ArchiveError(damaged);
    entry.name = text::wellFormedUTF8(zip.read(position + centralHeaderSize, nameLength));
    const std::uint64_t extraAt = position + centralHeaderSize + nameLength;
    if (zip.inside(extraAt, extraLength))
        readZip64Extra(zip.read(extraAt, extraLength), entry, uncompressed32, compressed32,
                       offset32);
    position += centralHeaderSize + nameLength + extraLength + commentLength;
    return entry;
}

// The components of the entry's name below the destination; refuses a name that leads
// outside it.
std::vector<std::string> nameComponents(const std::string& name) {
    std::vector<std::string> components;
    for (std::size_t start = 0; start <= name.size();) {
        const std::size_t slash = std::min(name.find('/', start), name.size());
        const std::string component = name.substr(start, slash - start);
        if (component == ".." || component.find('\0') != std::string::npos)
            throw ArchiveError(outsideItsFolder(name));
        if (!component.empty() && component != ".") components.push_back(component);
        start = slash + 1;
    }
    if (name.starts_with('/')) throw ArchiveError(outsideItsFolder(name));
    return components;
}

bool isMetadataEntry(const Entry& entry) {
    return entry.name.starts_with(std::string(macOSMetadataFolderName) + "/");
}

// The space left where the destination is, or would be once made.
std::uint64_t spaceAt(const fs::path& destination, const Limits& limits) {
    fs::path folder = destination;
    std::error_code ec;
    while (!fs::is_directory(folder, ec) && folder.has_relative_path())
        folder = folder.parent_path();
    return limits.freeSpace(folder);
}

}  // namespace

void unzip(const fs::path& zip, const fs::path& destination, const Limits& limits) {
    const ZipFile file(zip);
    char head[4];
    if (file.readSome(0, head, sizeof head) != sizeof head ||
        !isZip(std::string_view(head, sizeof head)))
        throw ArchiveError(notAZip);

    const std::optional<std::uint64_t> endRecord = findEndRecord(file);
    if (!endRecord) throw ArchiveError(noDirectory);
    const Directory directory = readDirectory(file, *endRecord);

    // First the whole directory is checked: names, methods, where each entry's data
    // lies and what all of them unpack to. Only an archive that passes is unpacked,
    // so one that is refused writes nothing.
    std::uint64_t total = 0;
    std::uint64_t position = directory.offset;
    for (std::uint64_t index = 0; index < directory.entryCount; ++index) {
        const Entry entry = readCentralHeader(file, position);
        if (isMetadataEntry(entry)) continue;
        const std::vector<std::string> components = nameComponents(entry.name);
        if (entry.name.ends_with('/')) continue;
        if (entry.uncompressedSize > limits.maxTotalSize - std::min(total, limits.maxTotalSize))
            throw ArchiveError(tooLarge);
        total += entry.uncompressedSize;
        if (components.empty()) throw ArchiveError(damaged);
        entryData(file, entry);
        if (entry.method != 0 && entry.method != 8) throw ArchiveError(unknownMethod);
    }
    if (total > spaceAt(destination, limits)) throw ArchiveError(noSpace);

    position = directory.offset;
    for (std::uint64_t index = 0; index < directory.entryCount; ++index) {
        const Entry entry = readCentralHeader(file, position);
        if (isMetadataEntry(entry)) continue;
        const std::vector<std::string> components = nameComponents(entry.name);
        fs::create_directories(destination);
        if (entry.name.ends_with('/')) {
            makeFolders(destination, components, components.size(), entry.name);
            continue;
        }
        const fs::path folder =
            makeFolders(destination, components, components.size() - 1, entry.name);
        // The disk may have filled since the directory was checked.
        if (entry.uncompressedSize > limits.freeSpace(folder)) throw ArchiveError(noSpace);
        writeEntry(file, entry, folder / components.back());
    }
}

std::string inflate(std::string_view data, std::uint64_t uncompressedSize) {
    std::string content;
    if (uncompressedSize == 0) return content;
    std::size_t offset = 0;
    const Source source = [&](char* buffer, std::size_t capacity) {
        const std::size_t piece = std::min(capacity, data.size() - offset);
        std::copy_n(data.data() + offset, piece, buffer);
        offset += piece;
        return piece;
    };
    inflateInto(source, uncompressedSize,
                [&](const char* bytes, std::size_t length) { content.append(bytes, length); });
    return content;
}

namespace {

struct ZipEntry {
    std::string name;
    std::string data;
    bool isFolder = false;
};

void collectEntries(const fs::path& folder, const std::string& prefix,
                    std::vector<ZipEntry>& entries) {
    std::vector<std::string> names;
    for (const auto& item : fs::directory_iterator(folder)) {
        std::string name = item.path().filename().string();
        if (!name.starts_with('.')) names.push_back(std::move(name));
    }
    std::sort(names.begin(), names.end());
    for (const auto& name : names) {
        const fs::path item = folder / name;
        if (isDirectory(item)) {
            entries.push_back({prefix + name + "/", {}, true});
            collectEntries(item, prefix + name + "/", entries);
        } else {
            entries.push_back({prefix + name, CoordinatedFile::read(item), false});
        }
    }
}

void put16(std::string& out, std::uint64_t value) {
    if (value > 0xFFFF) throw std::length_error("the folder is too large for a zip");
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>(value >> 8 & 0xFF);
}

void put32(std::string& out, std::uint64_t value) {
    if (value > 0xFFFFFFFF) throw std::length_error("the folder is too large for a zip");
    for (int shift = 0; shift < 32; shift += 8)
        out += static_cast<char>(value >> shift & 0xFF);
}

}  // namespace

std::string zipFolder(const fs::path& folder) {
    fs::path normal = folder.lexically_normal();
    if (!normal.has_filename()) normal = normal.parent_path();
    const std::string top = normal.filename().string();
    std::vector<ZipEntry> entries{{top + "/", {}, true}};
    collectEntries(folder, top + "/", entries);

    constexpr std::uint32_t utf8Names = 0x0800;
    constexpr std::uint32_t date1980 = 0x0021;
    std::string out;
    std::vector<std::uint64_t> offsets;
    std::vector<std::uint32_t> crcs;
    for (const auto& entry : entries) {
        offsets.push_back(out.size());
        crcs.push_back(entry.data.empty() ? 0 : updateCRC(0, entry.data.data(), entry.data.size()));
        out += localSignature;
        put16(out, 20);
        put16(out, utf8Names);
        put16(out, 0);
        put16(out, 0);
        put16(out, date1980);
        put32(out, crcs.back());
        put32(out, entry.data.size());
        put32(out, entry.data.size());
        put16(out, entry.name.size());
        put16(out, 0);
        out += entry.name;
        out += entry.data;
    }
    const std::uint64_t directoryStart = out.size();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const auto& entry = entries[i];
        out += centralSignature;
        put16(out, 20);
        put16(out, 20);
        put16(out, utf8Names);
        put16(out, 0);
        put16(out, 0);
        put16(out, date1980);
        put32(out, crcs[i]);
        put32(out, entry.data.size());
        put32(out, entry.data.size());
        put16(out, entry.name.size());
        put16(out, 0);
        put16(out, 0);
        put16(out, 0);
        put16(out, 0);
        put32(out, entry.isFolder ? 16 : 0);
        put32(out, offsets[i]);
        out += entry.name;
    }
    const std::uint64_t directorySize = out.size() - directoryStart;
    out += endSignature;
    put16(out, 0);
    put16(out, 0);
    put16(out, entries.size());
    put16(out, entries.size());
    put32(out, directorySize);
    put32(out, directoryStart);
    put16(out, 0);
    return out;
}

}  // namespace cadrillo::PackageArchive
