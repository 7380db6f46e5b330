#include "platform/audio/CAFDataChunk.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <span>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/audio/DiskSync.h"
#include "platform/audio/SndfileAudioFileReader.h"

namespace cadrillo {

namespace fs = std::filesystem;

namespace {

constexpr std::int64_t chunkHeader = 12;
constexpr std::int64_t descriptionSize = 32;
// A file holds a few chunks; more than this is no CAF of ours.
constexpr int chunkLimit = 64;
// Chunks written after the audio are small; behind a size field that lags they are
// looked for only in the file's last mebibyte.
constexpr std::int64_t laterChunkWindow = std::int64_t{1} << 20;

// The chunk types CAF defines, the only ones taken for chunks behind a size field that
// lags: anything else there is audio.
constexpr std::array<std::string_view, 17> knownTypes{
    "desc", "data", "pakt", "chan", "kuki", "strg", "mark", "regn", "inst",
    "midi", "ovvw", "peak", "edct", "info", "umid", "uuid", "free"};

// The file as it is read: its first bytes may be a header that stands for its own.
class OpenFile {
  public:
    explicit OpenFile(const fs::path& file, std::string_view header = {})
        : fd_(::open(file.c_str(), O_RDONLY | O_CLOEXEC)), header_(header) {
        struct stat facts {};
        if (fd_ >= 0 && ::fstat(fd_, &facts) == 0 && S_ISREG(facts.st_mode)) size_ = facts.st_size;
    }
    ~OpenFile() {
        if (fd_ >= 0) ::close(fd_);
    }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;

    // -1 when the file isn't a regular file that opens.
    std::int64_t size() const { return size_; }
    bool read(std::int64_t offset, std::span<unsigned char> bytes) const {
        if (offset < 0 || offset > size_ ||
            static_cast<std::int64_t>(bytes.size()) > size_ - offset)
            return false;
        std::size_t done = 0;
        for (; done < bytes.size() &&
               offset + static_cast<std::int64_t>(done) < static_cast<std::int64_t>(header_.size());
             ++done)
            bytes[done] =
                static_cast<unsigned char>(header_[static_cast<std::size_t>(offset) + done]);
        while (done < bytes.size()) {
            const ssize_t n = ::pread(fd_, bytes.data() + done, bytes.size() - done,
                                      static_cast<off_t>(offset) + static_cast<off_t>(done));
            if (n <= 0) return false;
            done += static_cast<std::size_t>(n);
        }
        return true;
    }

  private:
    int fd_;
    std::string_view header_;
    std::int64_t size_ = -1;
};

// The size field's bytes stating `size`.
std::array<unsigned char, 8> sizeField(std::int64_t size) {
    std::array<unsigned char, 8> field{};
    for (std::size_t i = 0; i < field.size(); ++i)
        field[i] = static_cast<unsigned char>(static_cast<std::uint64_t>(size) >>
                                              (8 * (field.size() - 1 - i)));
    return field;
}

// The file's bytes as a mend would leave them: its header (or the one that stands for it)
// with a size field that states what it holds.
class MendedBytes : public SndfileAudioFileReader::Bytes {
  public:
    MendedBytes(const fs::path& file, std::string header, std::int64_t fieldAt,
                std::int64_t heldSize)
        : header_(std::move(header)),
          file_(file, header_),
          fieldAt_(fieldAt),
          field_(sizeField(heldSize)) {}

    std::int64_t size() const override { return std::max<std::int64_t>(file_.size(), 0); }
    std::int64_t read(std::int64_t offset, void* into, std::int64_t count) const override {
        const std::int64_t n = std::clamp<std::int64_t>(size() - offset, 0, count);
        auto* bytes = static_cast<unsigned char*>(into);
        if (!file_.read(offset, std::span(bytes, static_cast<std::size_t>(n)))) return -1;
        for (std::int64_t i = std::max(offset, fieldAt_);
             i < std::min<std::int64_t>(offset + n, fieldAt_ + 8); ++i)
            bytes[i - offset] = field_[static_cast<std::size_t>(i - fieldAt_)];
        return n;
    }

  private:
    std::string header_;
    OpenFile file_;  // reads through `header_`, made before it
    std::int64_t fieldAt_;
    std::array<unsigned char, 8> field_;
};

std::uint64_t bigEndian(const unsigned char* bytes, std::size_t count) {
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < count; ++i)
        value = value << 8 | bytes[i];
    return value;
}

std::int64_t bigEndian64(const unsigned char* bytes) {
    return static_cast<std::int64_t>(bigEndian(bytes, 8));
}

std::uint32_t bigEndian32(const unsigned char* bytes) {
    return static_cast<std::uint32_t>(bigEndian(bytes, 4));
}

std::string_view typeOf(const unsigned char* header) {
    return {reinterpret_cast<const char*>(header), 4};
}

bool isKnownType(const unsigned char* header) {
    return std::find(knownTypes.begin(), knownTypes.end(), typeOf(header)) != knownTypes.end();
}

bool isPrintableType(const unsigned char* header) {
    return std::all_of(header, header + 4, [](unsigned char c) { return c >= 0x20 && c < 0x7f; });
}

// Whether chunks from `at` on fill the file exactly to its end.
bool chunksReachTheEnd(const OpenFile& file, std::int64_t at, bool knownTypesOnly) {
    for (int chunk = 0; chunk <= chunkLimit; ++chunk) {
        if (at == file.size()) return true;
        std::array<unsigned char, chunkHeader> header{};
        if (!file.read(at, header)) return false;
        if (!(knownTypesOnly ? isKnownType(header.data()) : isPrintableType(header.data())))
            return false;
        const std::int64_t size = bigEndian64(header.data() + 4);
        if (size < 0 || size > file.size() - at - chunkHeader) return false;
        at += chunkHeader + size;
    }
    return false;
}

// Where chunks of CAF's own types begin behind the audio and fill the file to its end: the
// earliest such start on a frame's edge in the file's last mebibyte.
std::optional<std::int64_t> laterChunks(const OpenFile& file, std::int64_t audio,
                                        std::int64_t bytesPerFrame) {
    const std::int64_t lastStart = file.size() - chunkHeader;
    if (lastStart < audio) return std::nullopt;
    const std::int64_t from = std::max(audio, file.size() - laterChunkWindow);
    std::vector<unsigned char> tail(static_cast<std::size_t>(file.size() - from));
    if (!file.read(from, tail)) return std::nullopt;
    std::optional<std::int64_t> found;
    for (std::int64_t at = audio + (lastStart - audio) / bytesPerFrame * bytesPerFrame; at >= from;
         at -= bytesPerFrame)
        if (isKnownType(tail.data() + (at - from)) && chunksReachTheEnd(file, at, true)) found = at;
    return found;
}

struct Description {
    double sampleRate = 0;
    std::uint32_t bytesPerPacket = 0;
    std::uint32_t framesPerPacket = 0;
    std::uint32_t channels = 0;
    bool linearPCM = false;
};

Description describe(const unsigned char* bytes) {
    Description description;
    description.sampleRate = std::bit_cast<double>(bigEndian(bytes, 8));
    description.linearPCM = typeOf(bytes + 8) == "lpcm";
    description.bytesPerPacket = bigEndian32(bytes + 16);
    description.framesPerPacket = bigEndian32(bytes + 20);
    description.channels = bigEndian32(bytes + 24);
    return description;
}

bool measurable(const Description& description) {
    return description.linearPCM && description.framesPerPacket == 1 &&
           description.bytesPerPacket > 0 && description.channels > 0 &&
           std::isfinite(description.sampleRate) && description.sampleRate > 0;
}

// The offset of the data chunk after a measurable description; none when the chunks
// before it don't lie within the file.
std::optional<std::int64_t> findData(const OpenFile& file, Description& description) {
    std::array<unsigned char, 8> head{};
    if (!file.read(0, head) || typeOf(head.data()) != "caff" || bigEndian(head.data() + 4, 2) != 1)
        return std::nullopt;
    std::int64_t at = 8;
    for (int chunk = 0; chunk < chunkLimit; ++chunk) {
        std::array<unsigned char, chunkHeader> header{};
        if (!file.read(at, header)) return std::nullopt;
        if (typeOf(header.data()) == "data") {
            if (!measurable(description)) return std::nullopt;
            return at;
        }
        const std::int64_t size = bigEndian64(header.data() + 4);
        if (size < 0 || size > file.size() - at - chunkHeader) return std::nullopt;
        if (typeOf(header.data()) == "desc") {
            std::array<unsigned char, descriptionSize> bytes{};
            if (size < descriptionSize || !file.read(at + chunkHeader, bytes)) return std::nullopt;
            description = describe(bytes.data());
        }
        at += chunkHeader + size;
    }
    return std::nullopt;
}

}  // namespace

std::optional<CAFDataChunk> CAFDataChunk::measure(const fs::path& caf) {
    return measure(caf, {});
}

std::optional<CAFDataChunk> CAFDataChunk::measure(const fs::path& caf, std::string header) {
    const OpenFile file(caf, header);
    if (file.size() < 0) return std::nullopt;
    Description description;
    const auto data = findData(file, description);
    if (!data) return std::nullopt;
    CAFDataChunk chunk;
    chunk.sampleRate_ = description.sampleRate;
    chunk.channels_ = description.channels;
    chunk.bytesPerFrame_ = description.bytesPerPacket;
    chunk.sizeField_ = *data + 4;
    std::array<unsigned char, 8> field{};
    const bool stated = file.read(chunk.sizeField_, field);
    const std::int64_t statedSize = stated ? bigEndian64(field.data()) : -1;
    const std::int64_t body = *data + chunkHeader;
    // A size that fits is believed only where valid chunks or the file's end follow it:
    // anything else behind it is audio it doesn't count yet.
    const bool fits = statedSize >= 4 && statedSize <= file.size() - body;
    std::int64_t end = file.size();
    if (fits && chunksReachTheEnd(file, body + statedSize, false))
        end = body + statedSize;
    else if (const auto later = laterChunks(file, chunk.audioOffset(), chunk.bytesPerFrame_))
        end = *later;
    chunk.frames_ = std::max<std::int64_t>(0, end - chunk.audioOffset()) / chunk.bytesPerFrame_;
    chunk.statesIt_ = fits && (statedSize - 4) / chunk.bytesPerFrame_ == chunk.frames_;
    chunk.header_ = std::move(header);
    return chunk;
}

std::unique_ptr<AudioFileReader> CAFDataChunk::open(const fs::path& caf) const {
    return std::make_unique<SndfileAudioFileReader>(
        std::make_unique<MendedBytes>(caf, header_, sizeField_, heldSize()), caf);
}

fs::path CAFDataChunk::mendingCopy(const fs::path& caf) {
    fs::path copy = caf;
    copy += ".mending";
    return copy;
}

bool CAFDataChunk::mend(const fs::path& caf) const {
    const fs::path copy = mendingCopy(caf);
    std::error_code error;
    fs::remove(copy, error);
    const auto fail = [&] {
        std::error_code ignored;
        fs::remove(copy, ignored);
        return false;
    };
    if (!fs::copy_file(caf, copy, error) || error) return fail();
    const std::array<unsigned char, 8> field = sizeField(heldSize());
    const int descriptor = ::open(copy.c_str(), O_WRONLY | O_CLOEXEC);
    if (descriptor < 0) return fail();
    const bool written =
        (header_.empty() || ::pwrite(descriptor, header_.data(), header_.size(), 0) ==
                                static_cast<ssize_t>(header_.size())) &&
        ::pwrite(descriptor, field.data(), field.size(), static_cast<off_t>(sizeField_)) ==
            static_cast<ssize_t>(field.size()) &&
        ::fsync(descriptor) == 0;
    if (::close(descriptor) != 0 || !written) return fail();
    fs::rename(copy, caf, error);
    if (error) return fail();
    // The rename is kept by a crash of the system once the folder is synced; the copy is
    // whole either way.
    syncToDisk(caf.parent_path().empty() ? fs::path(".") : caf.parent_path());
    return true;
}

}  // namespace cadrillo
