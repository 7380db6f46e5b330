#include "core/library/SearchIndex.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <exception>
#include <memory>
#include <stdexcept>
#include <system_error>
#include <unordered_map>

#include <unicode/brkiter.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>

#include "core/library/CoordinatedFile.h"
#include "core/library/Library.h"
#include "core/library/LibrarySnapshot.h"
#include "core/library/LocalFiles.h"
#include "core/library/Parallel.h"
#include "core/model/CloudPlaceholder.h"
#include "core/model/FileNaming.h"
#include "core/model/LibraryLayout.h"
#include "core/text/CodePoints.h"

namespace cadrillo {

namespace fs = std::filesystem;

namespace {

// ---- Folding ----------------------------------------------------------------------
//
// Letter case and diacritics are ignored by comparing folded forms: each code point is
// decomposed canonically, its non-spacing marks are dropped and the rest is case-folded
// (full folding, no locale). Folding one code point at a time keeps a way back from a
// position in the folded text to the code point it came from.

const icu::Normalizer2& nfd() {
    static const icu::Normalizer2* instance = [] {
        UErrorCode status = U_ZERO_ERROR;
        const icu::Normalizer2* n = icu::Normalizer2::getNFDInstance(status);
        if (U_FAILURE(status)) throw std::runtime_error("Unicode normalisation data is missing");
        return n;
    }();
    return *instance;
}

icu::UnicodeString withoutMarks(const icu::UnicodeString& s) {
    icu::UnicodeString out;
    for (int32_t i = 0; i < s.length();) {
        const UChar32 c = s.char32At(i);
        if (u_charType(c) != U_NON_SPACING_MARK) out.append(c);
        i += U16_LENGTH(c);
    }
    return out;
}

std::string foldedCodePoint(UChar32 c) {
    icu::UnicodeString decomposed;
    if (!nfd().getDecomposition(c, decomposed)) decomposed = icu::UnicodeString(c);
    icu::UnicodeString s = withoutMarks(decomposed);
    s.foldCase(U_FOLD_CASE_DEFAULT);
    // Folding can give back characters that decompose (a capital with its accent folds to
    // a small letter with it), so the marks are dropped once more.
    UErrorCode status = U_ZERO_ERROR;
    s = withoutMarks(nfd().normalize(s, status));
    std::string out;
    s.toUTF8String(out);
    return out;
}

// Appends the folded form of one code point; ill-formed bytes count as U+FFFD.
void appendFolded(UChar32 c, std::string& out) {
    if (c >= 0 && c < 0x80) {
        out.push_back(static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c));
        return;
    }
    if (c < 0) c = 0xFFFD;
    // Texts use few distinct characters; the bound keeps a text of every script from
    // growing the cache without end.
    thread_local std::unordered_map<UChar32, std::string> cache;
    if (cache.size() > 4096) cache.clear();
    auto found = cache.find(c);
    if (found == cache.end()) found = cache.emplace(c, foldedCodePoint(c)).first;
    out += found->second;
}

UChar32 nextCodePoint(std::string_view text, std::size_t& i) {
    const text::CodePoint c = text::codePointAt(text, i);
    i += c.bytes.size();
    return c.value;
}

std::string folded(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        // Runs of ASCII, most of any text, only lose their capitals.
        std::size_t end = i;
        while (end < text.size() && static_cast<unsigned char>(text[end]) < 0x80)
            ++end;
        const std::size_t at = out.size();
        out.resize(at + (end - i));
        std::transform(text.begin() + static_cast<std::ptrdiff_t>(i),
                       text.begin() + static_cast<std::ptrdiff_t>(end),
                       out.begin() + static_cast<std::ptrdiff_t>(at), [](char c) {
                           return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
                       });
        i = end;
        if (i < text.size()) appendFolded(nextCodePoint(text, i), out);
    }
    return out;
}

// The offsets in `text` of the code points that gave the folded bytes at `first` and
// `last`, walking only as far as `last` needs.
std::pair<std::size_t, std::size_t> foldedOrigins(std::string_view text, std::size_t first,
                                                  std::size_t last) {
    std::size_t folded = 0;
    std::size_t firstOrigin = 0;
    std::string piece;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t start = i;
        const UChar32 c = nextCodePoint(text, i);
        std::size_t length = 1;
        if (c < 0 || c >= 0x80) {
            piece.clear();
            appendFolded(c, piece);
            length = piece.size();
        }
        if (folded <= first && first < folded + length) firstOrigin = start;
        if (folded <= last && last < folded + length) return {firstOrigin, start};
        folded += length;
    }
    return {firstOrigin, text.size()};
}

// ---- Characters as the user sees them -----------------------------------------------

class CharacterBreaks {
  public:
    CharacterBreaks() {
        UErrorCode status = U_ZERO_ERROR;
        iterator_.reset(
            icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        if (U_FAILURE(status) || !iterator_)
            throw std::runtime_error("Unicode character break data is missing");
    }

    // Iterates `text`, which must outlive the use of the iterator.
    icu::BreakIterator& over(std::string_view text) {
        UErrorCode status = U_ZERO_ERROR;
        utext_ = utext_openUTF8(utext_, text.data(), static_cast<int64_t>(text.size()), &status);
        iterator_->setText(utext_, status);
        if (U_FAILURE(status)) throw std::runtime_error("Text cannot be cut into characters");
        return *iterator_;
    }

    ~CharacterBreaks() { utext_close(utext_); }
    CharacterBreaks(const CharacterBreaks&) = delete;
    CharacterBreaks& operator=(const CharacterBreaks&) = delete;

  private:
    std::unique_ptr<icu::BreakIterator> iterator_;
    UText* utext_ = nullptr;
};

CharacterBreaks& characterBreaks() {
    thread_local CharacterBreaks breaks;
    return breaks;
}

// The user-perceived characters of a text: their count and where each begins. Plain
// ASCII without CR LF needs no break iterator, one byte being one character.
class Characters {
  public:
    explicit Characters(std::string_view text) : size_(text.size()) {
        const bool plain =
            std::all_of(text.begin(), text.end(),
                        [](char c) { return static_cast<unsigned char>(c) < 0x80; }) &&
            text.find("\r\n") == std::string_view::npos;
        if (plain || text.empty()) return;
        boundaries_.push_back(0);
        icu::BreakIterator& it = characterBreaks().over(text);
        for (int32_t b = it.next(); b != icu::BreakIterator::DONE; b = it.next())
            boundaries_.push_back(static_cast<std::size_t>(b));
    }

    std::size_t count() const { return boundaries_.empty() ? size_ : boundaries_.size() - 1; }
    // The byte offset where character `index` begins; the text's size for `count()`.
    std::size_t offset(std::size_t index) const {
        return boundaries_.empty() ? index : boundaries_[index];
    }

  private:
    std::size_t size_;
    std::vector<std::size_t> boundaries_;
};

std::size_t characterCount(std::string_view text) {
    return Characters(text).count();
}

bool isASCII(std::string_view text, std::size_t i) {
    return i >= text.size() || static_cast<unsigned char>(text[i]) < 0x80;
}

// Between two ASCII characters there is always a character boundary, except inside CR LF.
bool isPlainBoundary(std::string_view text, std::size_t i) {
    if (i == 0 || i >= text.size()) return true;
    return isASCII(text, i - 1) && isASCII(text, i) && !(text[i - 1] == '\r' && text[i] == '\n');
}

// ---- White space and line breaks ------------------------------------------------------

bool isWhiteSpaceOrLineBreak(UChar32 c) {
    if ((c >= 0x09 && c <= 0x0D) || c == 0x85) return true;
    const auto type = u_charType(c);
    return type == U_SPACE_SEPARATOR || type == U_LINE_SEPARATOR || type == U_PARAGRAPH_SEPARATOR;
}

std::string_view trimmed(std::string_view text) {
    std::size_t begin = 0;
    while (begin < text.size()) {
        std::size_t next = begin;
        if (!isWhiteSpaceOrLineBreak(nextCodePoint(text, next))) break;
        begin = next;
    }
    auto end = static_cast<int32_t>(text.size());
    while (end > static_cast<int32_t>(begin)) {
        int32_t previous = end;
        UChar32 c = 0;
        U8_PREV(text.data(), 0, previous, c);
        if (!isWhiteSpaceOrLineBreak(c)) break;
        end = previous;
    }
    return text.substr(begin, static_cast<std::size_t>(end) - begin);
}

// Length in bytes of the line break that begins at `i`, or 0: LF, CR, CR LF, U+0085,
// U+2028, U+2029.
std::size_t lineBreakAt(std::string_view text, std::size_t i) {
    const std::string_view rest = text.substr(i);
    if (rest.starts_with("\r\n")) return 2;
    if (rest.starts_with('\n') || rest.starts_with('\r')) return 1;
    if (rest.starts_with("\xC2\x85")) return 2;
    if (rest.starts_with("\xE2\x80\xA8") || rest.starts_with("\xE2\x80\xA9")) return 3;
    return 0;
}

// Whether a line break ends just before `i`.
bool lineBreakEndsAt(std::string_view text, std::size_t i) {
    const std::string_view before = text.substr(0, i);
    return before.ends_with('\n') || before.ends_with('\r') || before.ends_with("\xC2\x85") ||
           before.ends_with("\xE2\x80\xA8") || before.ends_with("\xE2\x80\xA9");
}

// ---- Matching -------------------------------------------------------------------------

// glibc's memmem (two-way search) keeps its speed on long texts and common letters.
std::size_t find(std::string_view haystack, std::string_view needle) {
    if (needle.empty()) return std::string_view::npos;
    const void* found = memmem(haystack.data(), haystack.size(), needle.data(), needle.size());
    return found ? static_cast<std::size_t>(static_cast<const char*>(found) - haystack.data())
                 : std::string_view::npos;
}

// The range in `text` of the folded bytes [at, at + length) of its folded form.
SearchIndex::TextRange rangeOfFoldedMatch(std::string_view text, std::size_t at,
                                          std::size_t length) {
    auto [begin, end] = foldedOrigins(text, at, at + length - 1);
    nextCodePoint(text, end);
    if (isPlainBoundary(text, begin) && isPlainBoundary(text, end))
        return SearchIndex::TextRange{begin, end};
    // A match that takes part of a character (a letter without the mark written after it)
    // takes the whole character.
    icu::BreakIterator& it = characterBreaks().over(text);
    if (!it.isBoundary(static_cast<int32_t>(begin)))
        begin = static_cast<std::size_t>(it.preceding(static_cast<int32_t>(begin)));
    if (!it.isBoundary(static_cast<int32_t>(end)))
        end = static_cast<std::size_t>(it.following(static_cast<int32_t>(end)));
    return SearchIndex::TextRange{begin, end};
}

std::string foldedQuery(std::string_view query) {
    return folded(trimmed(query));
}

const std::array<std::pair<SearchIndex::Field, std::string_view>, 3> builtInTexts{{
    {SearchIndex::Field::lyrics, LibraryLayout::lyricsFileName},
    {SearchIndex::Field::chords, LibraryLayout::chordsFileName},
    {SearchIndex::Field::notes, LibraryLayout::notesFileName},
}};

// A song's texts as its record names them: the built-in ones, then its custom sections'
// files, in the order they are indexed.
std::vector<std::pair<SearchIndex::Field, std::string_view>> textFiles(const SongMeta& meta) {
    std::vector<std::pair<SearchIndex::Field, std::string_view>> files(builtInTexts.begin(),
                                                                       builtInTexts.end());
    for (const CustomSection& section : meta.customSections)
        files.emplace_back(SearchIndex::Field::other, section.file);
    return files;
}

// A song folder looked at once for all of its texts: for each text, the name of the
// entry holding it (none when there is none) and, when the look read it too, its text
// (none when empty or unreadable); and a stamp that changes when a text comes, goes or
// changes its size or time, or when the record asks for other texts. Other files have no
// part in the index and are not asked about.
struct ListedText {
    std::optional<std::string> name;
    bool read = false;
    std::optional<std::string> text;
};

struct FolderListing {
    std::vector<ListedText> texts;
    std::uint64_t stamp = 0;
};

std::uint64_t mixed(std::uint64_t seed, std::initializer_list<std::int64_t> values) {
    for (const std::int64_t value : values)
        seed = (seed ^ static_cast<std::uint64_t>(value)) * 1099511628211ull;
    return seed;
}

// Whether a name can only be stored as it is spelt: plain ASCII, which normalisation leaves
// alone, without the three letters that other code points normalise to (the Kelvin sign
// to K, the Greek question mark to ";" and the Greek varia to "`").
bool hasOneSpelling(std::string_view name) {
    return std::all_of(name.begin(), name.end(), [](char c) {
        return static_cast<unsigned char>(c) < 0x80 && c != 'K' && c != ';' && c != '`';
    });
}

// The names in the folder, sorted.
std::vector<std::string> entryNames(int folder) {
    std::vector<std::string> names;
    const int fd = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return names;
    if (DIR* dir = ::fdopendir(fd)) {
        while (const dirent* entry = ::readdir(dir)) {
            const std::string_view name = entry->d_name;
            if (name != "." && name != "..") names.emplace_back(name);
        }
        ::closedir(dir);
    } else {
        ::close(fd);
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::uint64_t mixedFacts(std::uint64_t into, const struct stat& facts) {
    return mixed(into, {static_cast<std::int64_t>(facts.st_size),
                        static_cast<std::int64_t>(facts.st_mtim.tv_sec),
                        static_cast<std::int64_t>(facts.st_mtim.tv_nsec)});
}

// The text `read` gives, or none when it is empty or can't be read.
template <class Read>
std::optional<std::string> indexedText(Read&& read) {
    try {
        std::string text = read();
        if (text.empty()) return std::nullopt;
        return text;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// With `reading`, the texts found are read as they are found, from the folder opened
// once, where that needs no waiting; the stamp is the same either way.
FolderListing listFolder(const fs::path& folder, const SongMeta& meta,
                         const Library* reading = nullptr) {
    const auto files = textFiles(meta);
    FolderListing listing;
    listing.texts.resize(files.size());
    std::uint64_t stamp = mixed(0, {static_cast<std::int64_t>(files.size())});
    // Offline copies stand in for files that are slow to read, so those reads go through
    // the library.
    const bool readHere = reading && !reading->offline();
    int fd = readHere ? LocalFiles::openFolder(folder) : -1;
    const bool opened = fd >= 0;
    if (!opened) fd = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        listing.stamp = stamp;
        return listing;
    }
    // The item's size and time mixed in, or whether it is missing; true when it is there.
    auto stamped = [&](const std::string& name, std::uint64_t& into) {
        struct stat facts {};
        if (::fstatat(fd, name.c_str(), &facts, AT_SYMLINK_NOFOLLOW) != 0) {
            into = mixed(into, {-1});
            return false;
        }
        into = mixedFacts(into, facts);
        return true;
    };
    // Listed only for a name that may be stored in another normalisation.
    std::optional<std::vector<std::string>> names;
    for (std::size_t t = 0; t < files.size(); ++t) {
        const std::string_view file = files[t].second;
        std::uint64_t text = std::hash<std::string_view>{}(file);
        ListedText& listed = listing.texts[t];
        if (FileNaming::isPlainComponent(file) && hasOneSpelling(file)) {
            // Names come from the song record: only a plain name is looked for, and a
            // text waiting in the cloud stands as its placeholder.
            const std::string plain(file);
            std::optional<CoordinatedFile::FolderRead> read;
            if (opened) {
                try {
                    read = CoordinatedFile::readInFolder(fd, plain, folder / plain);
                } catch (const std::exception&) {
                    // Too large to hold: left to the usual read, which says so.
                }
            }
            using Outcome = CoordinatedFile::FolderRead::Outcome;
            if (read && read->facts) {
                // Not a link (that is read the usual way), so the open file's facts are
                // the entry's own.
                text = mixedFacts(text, *read->facts);
                listed.name = plain;
                if (read->outcome == Outcome::read) {
                    listed.read = true;
                    listed.text = indexedText(
                        [&] { return Library::decodedText(std::move(read->bytes), file); });
                }
            } else if (read && read->outcome == Outcome::missing) {
                text = mixed(text, {-1});
                if (stamped(placeholderPath(plain).native(), text)) listed.name = plain;
            } else if (stamped(plain, text) || stamped(placeholderPath(plain).native(), text)) {
                listed.name = plain;
            }
        } else {
            if (!names) names = entryNames(fd);
            listed.name = FileNaming::matchStoredName(file, *names);
            for (const std::string& entry : *names)
                text = mixed(text, {static_cast<std::int64_t>(std::hash<std::string>{}(entry))});
            if (listed.name) stamped(*listed.name, text);
        }
        stamp = mixed(stamp, {static_cast<std::int64_t>(text)});
    }
    ::close(fd);
    listing.stamp = stamp;
    return listing;
}

// The text of a file in the song folder, or none when it is missing, unreadable or empty.
std::optional<std::string> readIndexedText(const Library& library, std::string_view file,
                                           const fs::path& songFolder, const ListedText& listed) {
    if (listed.read) return listed.text;
    if (!listed.name) return std::nullopt;
    return indexedText([&] { return library.readListedText(songFolder / *listed.name, file); });
}

// The titles of the song's parts whose files are there, as the snapshot found them.
std::vector<SearchIndex::Text> partTitles(const SongNode& song) {
    std::vector<SearchIndex::Text> titles;
    for (const InstrumentPart& part : song.parts())
        titles.push_back({SearchIndex::Field::part, part.id.text(), part.title});
    return titles;
}

// The part titles an entry leads its texts with.
std::vector<SearchIndex::Text> partTitles(const SearchIndex::Entry& entry) {
    std::vector<SearchIndex::Text> titles;
    for (const SearchIndex::Text& text : entry.texts)
        if (text.field == SearchIndex::Field::part) titles.push_back(text);
    return titles;
}

// Reads the song's texts, given its folder's listing, after its parts' titles.
SearchIndex::Entry readEntry(const Library& library, const SongMeta& meta,
                             const fs::path& songFolder, std::string context,
                             const FolderListing& listing, std::vector<SearchIndex::Text> parts) {
    SearchIndex::Entry entry{meta.id, meta.title, std::move(context), std::move(parts)};
    const auto files = textFiles(meta);
    for (std::size_t t = 0; t < files.size() && t < listing.texts.size(); ++t) {
        const auto& [field, file] = files[t];
        if (auto text = readIndexedText(library, file, songFolder, listing.texts[t]))
            entry.texts.push_back(SearchIndex::Text{field, std::string(file), std::move(*text)});
    }
    return entry;
}

}  // namespace

std::string SearchIndex::Hit::id() const {
    return songID.text() + "-" + std::string(enumName(field)) + "-" + (file ? *file : "title");
}

std::optional<UUID> SearchIndex::Hit::partID() const {
    if (field != Field::part || !file) return std::nullopt;
    return UUID::parse(*file);
}

SearchIndex::SearchIndex(std::vector<Entry> entries)
    : entries_(std::move(entries)), folded_(entries_.size()), sources_(entries_.size()) {
    indexAll([&](std::size_t e) { folded_[e] = foldedTexts(entries_[e]); });
}

SearchIndex::FoldedTexts SearchIndex::foldedTexts(const Entry& entry) {
    FoldedTexts texts;
    texts.reserve(entry.texts.size() + 1);
    texts.push_back(folded(entry.songTitle));
    for (const Text& text : entry.texts)
        texts.push_back(folded(text.text));
    return texts;
}

namespace {

std::uint32_t pieceAt(std::string_view folded, std::size_t i) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(folded[i])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(folded[i + 1])) << 8 |
           static_cast<unsigned char>(folded[i + 2]);
}

// Calls f with every three-byte piece of each text; a piece may come more than once.
template <class F>
void forEachPiece(const std::vector<std::string>& texts, F&& f) {
    for (const std::string& text : texts)
        for (std::size_t i = 0; i + 3 <= text.size(); ++i)
            f(pieceAt(text, i));
}

}  // namespace

namespace {

// The slot where the search for a piece begins in an open-addressed table of 2^bits slots.
std::size_t firstSlot(std::uint32_t piece, int bits) {
    return (piece * 0x9E3779B1u) >> (32 - bits);
}

}  // namespace

std::vector<std::uint32_t>* SearchIndex::holdersOf(std::uint32_t piece, bool create) {
    if (create && (holders_.size() + 1) * 2 > pieceSlots_.size()) {
        // Kept at most half full, so that a search ends soon on an empty slot.
        std::vector<PieceSlot> old = std::move(pieceSlots_);
        pieceSlots_.assign(std::max<std::size_t>(1024, old.size() * 2), PieceSlot{});
        for (const PieceSlot& slot : old)
            if (slot.holders != 0) *emptySlotFor(slot.piece) = slot;
    }
    if (pieceSlots_.empty()) return nullptr;
    const int bits = std::countr_zero(pieceSlots_.size());
    for (std::size_t at = firstSlot(piece, bits);; at = (at + 1) & (pieceSlots_.size() - 1)) {
        PieceSlot& slot = pieceSlots_[at];
        if (slot.holders != 0 && slot.piece == piece) return &holders_[slot.holders - 1];
        if (slot.holders != 0) continue;
        if (!create) return nullptr;
        holders_.emplace_back();
        slot = {piece, static_cast<std::uint32_t>(holders_.size())};
        return &holders_.back();
    }
}

SearchIndex::PieceSlot* SearchIndex::emptySlotFor(std::uint32_t piece) {
    const int bits = std::countr_zero(pieceSlots_.size());
    std::size_t at = firstSlot(piece, bits);
    while (pieceSlots_[at].holders != 0)
        at = (at + 1) & (pieceSlots_.size() - 1);
    return &pieceSlots_[at];
}

const std::vector<std::uint32_t>* SearchIndex::holdersOf(std::uint32_t piece) const {
    if (pieceSlots_.empty()) return nullptr;
    const int bits = std::countr_zero(pieceSlots_.size());
    for (std::size_t at = firstSlot(piece, bits);; at = (at + 1) & (pieceSlots_.size() - 1)) {
        const PieceSlot& slot = pieceSlots_[at];
        if (slot.holders == 0) return nullptr;
        if (slot.piece == piece) return &holders_[slot.holders - 1];
    }
}

void SearchIndex::addPieces(std::uint32_t entry) {
    forEachPiece(folded_[entry], [&](std::uint32_t piece) {
        std::vector<std::uint32_t>& holders = *holdersOf(piece, true);
        // Entries are mostly added in order, so the place is usually the end.
        if (holders.empty() || holders.back() < entry) {
            holders.push_back(entry);
            return;
        }
        const auto at = std::lower_bound(holders.begin(), holders.end(), entry);
        if (at == holders.end() || *at != entry) holders.insert(at, entry);
    });
}

void SearchIndex::removePieces(std::uint32_t entry) {
    forEachPiece(folded_[entry], [&](std::uint32_t piece) {
        std::vector<std::uint32_t>* holders = holdersOf(piece, false);
        if (!holders) return;
        const auto at = std::lower_bound(holders->begin(), holders->end(), entry);
        if (at != holders->end() && *at == entry) holders->erase(at);
    });
}

namespace {

// The distinct pieces of a run of entries as one thread gathers them: each piece gets a
// number in the order it is first met, and each entry the numbers of the pieces it holds,
// once each. A small table of its own, rather than one of every ASCII piece, keeps each
// thread's work in cache.
class RunPieces {
  public:
    explicit RunPieces(std::uint32_t firstEntry) : firstEntry_(firstEntry) { grow(); }

    // Gathers the pieces of the run's next entry.
    void addEntry(const std::vector<std::string>& texts) {
        const auto entry = static_cast<std::uint32_t>(firstEntry_ + heldEnd_.size());
        std::size_t most = 0;
        for (const std::string& text : texts)
            most += text.size();
        std::size_t count = held_.size();
        held_.resize(count + most);
        // Kept in locals, so that the stores into slots don't make the compiler load
        // them again for every byte.
        std::uint32_t* const held = held_.data();
        Slot* slots = slots_.data();
        std::size_t mask = mask_;
        int bits = bits_;
        for (const std::string& text : texts) {
            if (text.size() < 3) continue;
            const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
            std::uint32_t piece = static_cast<std::uint32_t>(bytes[0]) << 8 | bytes[1];
            for (std::size_t i = 2; i < text.size(); ++i) {
                piece = (piece << 8 | bytes[i]) & 0xFFFFFFu;
                std::size_t at = firstSlot(piece, bits);
                while (slots[at].piece != piece && slots[at].piece != emptyPiece)
                    at = (at + 1) & mask;
                if (slots[at].piece == emptyPiece) {
                    at = claim(piece, at);
                    slots = slots_.data();
                    mask = mask_;
                    bits = bits_;
                }
                Slot& slot = slots[at];
                // Without a branch: whether a piece comes again within an entry is
                // too random to guess.
                const std::uint32_t fresh = slot.lastHolder != entry;
                slot.lastHolder = entry;
                slot.holders += fresh;
                held[count] = slot.number;
                count += fresh;
            }
        }
        held_.resize(count);
        heldEnd_.push_back(static_cast<std::uint32_t>(count));
    }

    // The pieces by number, with how many entries hold each.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> pieces() const {
        std::vector<std::pair<std::uint32_t, std::uint32_t>> out(size_);
        for (const Slot& slot : slots_)
            if (slot.piece != emptyPiece) out[slot.number] = {slot.piece, slot.holders};
        return out;
    }

    // Calls f(entry, number) for every piece each entry holds, entries ascending.
    template <class F>
    void forEachHeld(F&& f) const {
        std::uint32_t begin = 0;
        for (std::size_t k = 0; k < heldEnd_.size(); ++k) {
            const auto entry = static_cast<std::uint32_t>(firstEntry_ + k);
            for (std::uint32_t i = begin; i < heldEnd_[k]; ++i)
                f(entry, held_[i]);
            begin = heldEnd_[k];
        }
    }

  private:
    // Pieces are three bytes, so no piece is this.
    static constexpr std::uint32_t emptyPiece = UINT32_MAX;

    struct Slot {
        std::uint32_t piece = emptyPiece;
        std::uint32_t number = 0;
        std::uint32_t lastHolder = UINT32_MAX;
        std::uint32_t holders = 0;
    };

    // Gives the piece the empty slot `at`, where its search ended, or a slot of a grown
    // table; returns the slot it has.
    std::size_t claim(std::uint32_t piece, std::size_t at) {
        if ((size_ + 1) * 2 > slots_.size()) {
            grow();
            at = firstSlot(piece, bits_);
            while (slots_[at].piece != emptyPiece)
                at = (at + 1) & mask_;
        }
        slots_[at].piece = piece;
        slots_[at].number = size_++;
        return at;
    }

    void grow() {
        std::vector<Slot> old = std::move(slots_);
        // Small at first: a run of a few songs holds a few thousand pieces, and a table
        // that stays in the nearest cache is what makes gathering fast.
        bits_ = old.empty() ? 10 : bits_ + 1;
        slots_.assign(std::size_t{1} << bits_, Slot{});
        mask_ = slots_.size() - 1;
        for (const Slot& slot : old) {
            if (slot.piece == emptyPiece) continue;
            std::size_t at = firstSlot(slot.piece, bits_);
            while (slots_[at].piece != emptyPiece)
                at = (at + 1) & mask_;
            slots_[at] = slot;
        }
    }

    std::uint32_t firstEntry_;
    int bits_ = 0;
    std::size_t mask_ = 0;
    std::uint32_t size_ = 0;
    std::vector<Slot> slots_;
    // The numbers of the pieces of each entry in turn; heldEnd_ says where each entry's end.
    std::vector<std::uint32_t> held_;
    std::vector<std::uint32_t> heldEnd_;
};

}  // namespace

void SearchIndex::indexAll(const std::function<void(std::size_t)>& prepare) {
    // Each thread gathers the pieces of one run of entries; every piece's holders are then
    // sized once and each run writes its entries into its own stretch of them, the runs in
    // entry order, so every piece's holders stay ascending. Called on an index without
    // pieces. A few runs per thread even out threads that start late.
    const std::size_t runs =
        std::clamp<std::size_t>(entries_.size() / 32, 1, 4 * Parallel::threadCount());
    std::vector<RunPieces> gathered;
    gathered.reserve(runs);
    for (std::size_t r = 0; r < runs; ++r)
        gathered.emplace_back(static_cast<std::uint32_t>(entries_.size() * r / runs));
    Parallel::forEachIndex(runs, [&](std::size_t r) {
        const std::size_t begin = entries_.size() * r / runs;
        const std::size_t end = entries_.size() * (r + 1) / runs;
        for (std::size_t e = begin; e < end; ++e) {
            if (prepare) prepare(e);
            gathered[r].addEntry(folded_[e]);
        }
    });
    // Per run, where each of its pieces' holders are in holders_ and where its stretch
    // of them begins.
    std::vector<std::vector<std::uint32_t>> place(runs), cursor(runs);
    std::vector<std::uint32_t> sizes;
    for (std::size_t r = 0; r < runs; ++r) {
        const auto pieces = gathered[r].pieces();
        place[r].resize(pieces.size());
        cursor[r].resize(pieces.size());
        for (std::size_t n = 0; n < pieces.size(); ++n) {
            // Found first: finding a new piece can move holders_.
            const std::vector<std::uint32_t>* holders = holdersOf(pieces[n].first, true);
            const auto g = static_cast<std::uint32_t>(holders - holders_.data());
            if (g >= sizes.size()) sizes.resize(g + 1, 0);
            place[r][n] = g;
            cursor[r][n] = sizes[g];
            sizes[g] += pieces[n].second;
        }
    }
    const std::size_t chunks = std::min<std::size_t>(runs, sizes.size());
    Parallel::forEachIndex(chunks, [&](std::size_t c) {
        for (std::size_t g = sizes.size() * c / chunks; g < sizes.size() * (c + 1) / chunks; ++g)
            holders_[g].resize(sizes[g]);
    });
    Parallel::forEachIndex(runs, [&](std::size_t r) {
        // Where the run writes its next holder of each of its pieces.
        std::vector<std::uint32_t*> next(place[r].size());
        for (std::size_t n = 0; n < next.size(); ++n)
            next[n] = holders_[place[r][n]].data() + cursor[r][n];
        gathered[r].forEachHeld([&](std::uint32_t entry, std::uint32_t n) { *next[n]++ = entry; });
    });
}

std::vector<std::uint32_t> SearchIndex::candidates(std::string_view q) const {
    std::vector<std::uint32_t> out;
    if (q.size() < 3) {
        // Too short to have a piece: every entry may hold it.
        out.resize(entries_.size());
        for (std::size_t e = 0; e < out.size(); ++e)
            out[e] = static_cast<std::uint32_t>(e);
        return out;
    }
    std::vector<const std::vector<std::uint32_t>*> lists;
    for (std::size_t i = 0; i + 3 <= q.size(); ++i) {
        const auto* holders = holdersOf(pieceAt(q, i));
        if (!holders || holders->empty()) return {};
        lists.push_back(holders);
    }
    std::sort(lists.begin(), lists.end(),
              [](const auto* a, const auto* b) { return a->size() < b->size(); });
    lists.erase(std::unique(lists.begin(), lists.end()), lists.end());
    out = *lists.front();
    for (std::size_t l = 1; l < lists.size() && !out.empty(); ++l) {
        const std::vector<std::uint32_t>& other = *lists[l];
        auto from = other.begin();
        std::size_t kept = 0;
        for (const std::uint32_t e : out) {
            from = std::lower_bound(from, other.end(), e);
            if (from == other.end()) break;
            if (*from == e) out[kept++] = e;
        }
        out.resize(kept);
    }
    return out;
}

namespace {

// A song of the snapshot and where it sits, in the order of the index's entries.
struct PlacedSong {
    const SongNode* song;
    const std::string* context;
};

struct PlacedSongs {
    std::vector<std::string> contexts;
    std::vector<PlacedSong> songs;
};

PlacedSongs placedSongs(const LibrarySnapshot& snapshot) {
    PlacedSongs placed;
    std::vector<std::pair<const SongNode*, std::size_t>> songs;
    for (const ProjectNode& project : snapshot.projects) {
        placed.contexts.push_back(project.meta.title + " · Unsorted");
        for (const SongNode& song : project.unsorted)
            songs.emplace_back(&song, placed.contexts.size() - 1);
        for (const AlbumNode& album : project.albums) {
            placed.contexts.push_back(project.meta.title + " · " + album.meta.title);
            for (const SongNode& song : album.songs)
                songs.emplace_back(&song, placed.contexts.size() - 1);
        }
    }
    // Pointed to only once the contexts no longer grow.
    for (const auto& [song, context] : songs)
        placed.songs.push_back({song, &placed.contexts[context]});
    return placed;
}

// Which entries to keep: of those whose song is still wanted, the longest run whose
// wanted places ascend, found by patience sorting.
template <class Entries>
std::vector<bool> inOrder(const Entries& entries,
                          const std::unordered_map<UUID, std::size_t>& wanted) {
    std::vector<bool> kept(entries.size(), false);
    // tails[k]: the entry ending the best run of length k + 1 found so far.
    std::vector<std::size_t> tails;
    std::vector<std::size_t> before(entries.size(), SIZE_MAX);
    std::vector<std::size_t> place(entries.size(), SIZE_MAX);
    for (std::size_t e = 0; e < entries.size(); ++e) {
        const auto found = wanted.find(entries[e].songID);
        if (found == wanted.end()) continue;
        place[e] = found->second;
        const auto at = std::lower_bound(
            tails.begin(), tails.end(), place[e],
            [&](std::size_t tail, std::size_t value) { return place[tail] < value; });
        if (at != tails.begin()) before[e] = *(at - 1);
        if (at == tails.end())
            tails.push_back(e);
        else
            *at = e;
    }
    for (std::size_t e = tails.empty() ? SIZE_MAX : tails.back(); e != SIZE_MAX; e = before[e])
        kept[e] = true;
    return kept;
}

}  // namespace

std::uint64_t SearchIndex::folderStamp(const SongMeta& meta, const fs::path& songFolder) {
    return listFolder(songFolder, meta).stamp;
}

SearchIndex SearchIndex::build(const Library& library, const LibrarySnapshot& snapshot) {
    const PlacedSongs placed = placedSongs(snapshot);
    const std::size_t count = placed.songs.size();
    SearchIndex index;
    index.entries_.resize(count);
    index.folded_.resize(count);
    index.sources_.resize(count);
    // Songs are read, folded and their pieces gathered side by side, each while its texts
    // are at hand; the entries keep the snapshot's order.
    index.indexAll([&](std::size_t i) {
        const auto& [song, context] = placed.songs[i];
        // Stamped before the read: a change made during the read is seen by the next update.
        const FolderListing listing = listFolder(song->url, song->meta, &library);
        index.sources_[i] = {song->url, listing.stamp};
        index.entries_[i] =
            readEntry(library, song->meta, song->url, *context, listing, partTitles(*song));
        index.folded_[i] = foldedTexts(index.entries_[i]);
    });
    return index;
}

bool SearchIndex::update(const Library& library, const SongMeta& meta, const fs::path& songFolder) {
    const auto found = std::find_if(entries_.begin(), entries_.end(),
                                    [&](const Entry& e) { return e.songID == meta.id; });
    if (found == entries_.end()) return false;
    const auto e = static_cast<std::uint32_t>(found - entries_.begin());
    const FolderListing listing = listFolder(songFolder, meta, &library);
    sources_[e] = {songFolder, listing.stamp};
    readInto(e, readEntry(library, meta, songFolder, found->context, listing, partTitles(*found)));
    return true;
}

std::size_t SearchIndex::update(const Library& library, const LibrarySnapshot& snapshot) {
    const PlacedSongs placed = placedSongs(snapshot);
    const std::vector<PlacedSong>& songs = placed.songs;
    std::vector<std::uint64_t> stamps(songs.size());
    Parallel::forEachIndex(songs.size(), [&](std::size_t i) {
        stamps[i] = folderStamp(songs[i].song->meta, songs[i].song->url);
    });

    std::unordered_map<UUID, std::uint32_t> held;
    for (std::uint32_t e = 0; e < entries_.size(); ++e)
        held.emplace(entries_[e].songID, e);
    const auto unchanged = [&](std::uint32_t e, std::size_t i) {
        const SongNode& song = *songs[i].song;
        return sources_[e].folder == song.url && sources_[e].stamp == stamps[i] &&
               entries_[e].songTitle == song.title() && partTitles(entries_[e]) == partTitles(song);
    };
    std::size_t toRead = 0;
    for (std::size_t i = 0; i < songs.size(); ++i) {
        const auto found = held.find(songs[i].song->id());
        if (found == held.end() || !unchanged(found->second, i)) ++toRead;
    }
    // Each song put in or taken out shifts the whole piece table once.
    if (toRead * 2 > songs.size()) {
        *this = build(library, snapshot);
        return songs.size();
    }

    // The entries kept are the longest run already in the snapshot's order; the others
    // are taken out and read again in their new places.
    std::unordered_map<UUID, std::size_t> wanted;
    for (std::size_t i = 0; i < songs.size(); ++i)
        wanted.emplace(songs[i].song->id(), i);
    const std::vector<bool> kept = inOrder(entries_, wanted);
    for (std::uint32_t e = static_cast<std::uint32_t>(entries_.size()); e-- > 0;)
        if (!kept[e]) removeAt(e);

    std::size_t read = 0;
    for (std::uint32_t i = 0; i < songs.size(); ++i) {
        const SongNode& song = *songs[i].song;
        if (i < entries_.size() && entries_[i].songID == song.id()) {
            if (unchanged(i, i)) {
                entries_[i].context = *songs[i].context;
                continue;
            }
        } else {
            openAt(i);
        }
        sources_[i] = {song.url, stamps[i]};
        readInto(i, readEntry(library, song.meta, song.url, *songs[i].context,
                              listFolder(song.url, song.meta, &library), partTitles(song)));
        ++read;
    }
    return read;
}

void SearchIndex::readInto(std::uint32_t e, Entry entry) {
    FoldedTexts texts = foldedTexts(entry);
    removePieces(e);
    entries_[e] = std::move(entry);
    folded_[e] = std::move(texts);
    addPieces(e);
}

void SearchIndex::removeAt(std::uint32_t e) {
    removePieces(e);
    entries_.erase(entries_.begin() + e);
    folded_.erase(folded_.begin() + e);
    sources_.erase(sources_.begin() + e);
    for (std::vector<std::uint32_t>& holders : holders_)
        for (auto it = std::upper_bound(holders.begin(), holders.end(), e); it != holders.end();
             ++it)
            --*it;
}

void SearchIndex::openAt(std::uint32_t e) {
    for (std::vector<std::uint32_t>& holders : holders_)
        for (auto it = std::lower_bound(holders.begin(), holders.end(), e); it != holders.end();
             ++it)
            ++*it;
    entries_.insert(entries_.begin() + e, Entry{});
    folded_.insert(folded_.begin() + e, FoldedTexts{});
    sources_.insert(sources_.begin() + e, Source{});
}

std::vector<SearchIndex::Hit> SearchIndex::search(std::string_view query) const {
    return search(query, 0, SIZE_MAX).hits;
}

SearchIndex::HitWindow SearchIndex::search(std::string_view query, std::size_t first,
                                           std::size_t count) const {
    const std::string q = foldedQuery(query);
    if (q.empty()) return {};
    // Where each hit is: entry, text (0 for the title) and the match's folded offset. A
    // part's title counts as a title.
    struct Found {
        std::uint32_t entry;
        std::uint32_t text;
        std::size_t at;
    };
    std::vector<Found> titleHits;
    std::vector<Found> textHits;
    // Only the first match of each title and text counts; the pieces only narrow which
    // entries are searched, so the hits are those of a search through every text.
    for (const std::uint32_t e : candidates(q)) {
        const FoldedTexts& texts = folded_[e];
        for (std::size_t t = 0; t < texts.size(); ++t) {
            const std::size_t at = find(texts[t], q);
            if (at == std::string_view::npos) continue;
            const bool title = t == 0 || entries_[e].texts[t - 1].field == Field::part;
            (title ? titleHits : textHits).push_back({e, static_cast<std::uint32_t>(t), at});
        }
    }
    HitWindow window;
    window.total = titleHits.size() + textHits.size();
    const std::size_t end =
        count > window.total - std::min(first, window.total) ? window.total : first + count;
    for (std::size_t k = first; k < end; ++k) {
        const Found& found = k < titleHits.size() ? titleHits[k] : textHits[k - titleHits.size()];
        const Entry& entry = entries_[found.entry];
        if (found.text == 0) {
            window.hits.push_back(Hit{
                entry.songID, entry.songTitle, entry.context, Field::title, entry.songTitle, {}});
            continue;
        }
        const Text& text = entry.texts[found.text - 1];
        if (text.field == Field::part) {
            window.hits.push_back(Hit{entry.songID, entry.songTitle, entry.context, Field::part,
                                      text.text, text.file});
            continue;
        }
        window.hits.push_back(
            Hit{entry.songID, entry.songTitle, entry.context, text.field,
                snippet(rangeOfFoldedMatch(text.text, found.at, q.size()), text.text), text.file});
    }
    return window;
}

std::string SearchIndex::folded(std::string_view text) {
    return cadrillo::folded(text);
}

std::optional<SearchIndex::TextRange> SearchIndex::matchRange(std::string_view query,
                                                              std::string_view text) {
    const std::string q = foldedQuery(query);
    const std::size_t at = find(folded(text), q);
    if (at == std::string_view::npos) return std::nullopt;
    return rangeOfFoldedMatch(text, at, q.size());
}

std::string SearchIndex::snippet(TextRange match, std::string_view text) {
    const std::size_t matchEnd = std::min(match.end, text.size());
    const std::size_t matchBegin = std::min(match.begin, matchEnd);

    std::size_t lineBegin = matchBegin;
    while (lineBegin > 0 && !lineBreakEndsAt(text, lineBegin))
        --lineBegin;
    std::size_t lineEnd = matchEnd;
    while (lineEnd < text.size() && lineBreakAt(text, lineEnd) == 0)
        ++lineEnd;
    const std::string_view line = text.substr(lineBegin, lineEnd - lineBegin);

    const std::string_view trimmedLine = trimmed(line);
    const Characters characters(trimmedLine);
    const std::size_t length = characters.count();
    if (length <= snippetWindow) return std::string(trimmedLine);

    const std::size_t leading =
        characterCount(line.substr(0, static_cast<std::size_t>(trimmedLine.data() - line.data())));
    const std::size_t distance = characterCount(line.substr(0, matchBegin - lineBegin));
    const std::size_t start = std::min(distance > leading ? distance - leading : 0, length);
    const std::size_t centre =
        start + characterCount(text.substr(matchBegin, matchEnd - matchBegin)) / 2;

    const std::size_t windowEnd =
        std::min(std::max(centre + snippetWindow / 2, snippetWindow), length);
    const std::size_t windowBegin = windowEnd - snippetWindow;

    std::string out;
    if (windowBegin > 0) out += "…";
    out += trimmedLine.substr(characters.offset(windowBegin),
                              characters.offset(windowEnd) - characters.offset(windowBegin));
    if (windowEnd < length) out += "…";
    return out;
}

}  // namespace cadrillo
