#include "core/library/SearchIndex.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <memory>
#include <stdexcept>
#include <unordered_map>

#include <unicode/brkiter.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>

#include "core/library/Library.h"
#include "core/library/LibrarySnapshot.h"
#include "core/model/FileNaming.h"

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
    UChar32 c = 0;
    int32_t pos = static_cast<int32_t>(i);
    U8_NEXT(text.data(), pos, static_cast<int32_t>(text.size()), c);
    i = static_cast<std::size_t>(pos);
    return c;
}

std::string folded(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();)
        appendFolded(nextCodePoint(text, i), out);
    return out;
}

// The folded text with, for each of its bytes, the offset of the code point of `text`
// that byte came from. Only as much as `foldedLength` needs is made.
std::vector<std::size_t> foldedOrigins(std::string_view text, std::size_t foldedLength) {
    std::vector<std::size_t> origins;
    origins.reserve(foldedLength);
    std::string piece;
    for (std::size_t i = 0; i < text.size() && origins.size() < foldedLength;) {
        const std::size_t start = i;
        piece.clear();
        appendFolded(nextCodePoint(text, i), piece);
        origins.insert(origins.end(), piece.size(), start);
    }
    return origins;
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

// Byte offsets of the character boundaries of `text`, 0 and its size included.
std::vector<std::size_t> characterBoundaries(std::string_view text) {
    std::vector<std::size_t> out{0};
    if (text.empty()) return out;
    icu::BreakIterator& it = characterBreaks().over(text);
    for (int32_t b = it.next(); b != icu::BreakIterator::DONE; b = it.next())
        out.push_back(static_cast<std::size_t>(b));
    return out;
}

std::size_t characterCount(std::string_view text) {
    return characterBoundaries(text).size() - 1;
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

std::optional<SearchIndex::TextRange> matchFolded(std::string_view foldedQuery,
                                                  std::string_view text,
                                                  std::string_view foldedText) {
    if (foldedQuery.empty()) return std::nullopt;
    const std::size_t at = foldedText.find(foldedQuery);
    if (at == std::string_view::npos) return std::nullopt;
    const std::vector<std::size_t> origins = foldedOrigins(text, at + foldedQuery.size());
    std::size_t begin = origins[at];
    std::size_t end = origins[at + foldedQuery.size() - 1];
    nextCodePoint(text, end);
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
    {SearchIndex::Field::lyrics, "lyrics.md"},
    {SearchIndex::Field::chords, "chords.md"},
    {SearchIndex::Field::notes, "notes.md"},
}};

// The text of a file in the song folder, or none when it is missing, unreadable or empty.
std::optional<std::string> readIndexedText(const Library& library, std::string_view file,
                                           const fs::path& songFolder) {
    // Names come from the song record: only a plain name is joined to the folder, and a
    // name stored in another normalisation finds its file.
    if (!FileNaming::isPlainComponent(file)) return std::nullopt;
    std::string name(file);
    if (auto resolved = FileNaming::resolveStoredName(songFolder, file))
        name = resolved->filename().string();
    try {
        std::optional<std::string> text = library.readText(name, songFolder);
        if (!text || text->empty()) return std::nullopt;
        return text;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace

std::string SearchIndex::Hit::id() const {
    return songID.text() + "-" + std::string(enumName(field)) + "-" + (file ? *file : "title");
}

SearchIndex::SearchIndex(std::vector<Entry> entries) : entries_(std::move(entries)) {
    folded_.reserve(entries_.size());
    for (const Entry& entry : entries_) {
        FoldedEntry f{folded(entry.songTitle), {}};
        f.texts.reserve(entry.texts.size());
        for (const Text& text : entry.texts)
            f.texts.push_back(folded(text.text));
        folded_.push_back(std::move(f));
    }
}

SearchIndex::Entry SearchIndex::readEntry(const Library& library, const SongMeta& meta,
                                          const fs::path& songFolder, std::string context) {
    Entry entry{meta.id, meta.title, std::move(context), {}};
    auto add = [&](Field field, std::string_view file) {
        if (auto text = readIndexedText(library, file, songFolder))
            entry.texts.push_back(Text{field, std::string(file), std::move(*text)});
    };
    for (const auto& [field, file] : builtInTexts)
        add(field, file);
    for (const CustomSection& section : meta.customSections)
        add(Field::other, section.file);
    return entry;
}

SearchIndex SearchIndex::build(const Library& library, const LibrarySnapshot& snapshot) {
    std::vector<Entry> entries;
    for (const ProjectNode& project : snapshot.projects) {
        const std::string unsorted = project.meta.title + " · Unsorted";
        for (const SongNode& song : project.unsorted)
            entries.push_back(readEntry(library, song.meta, song.url, unsorted));
        for (const AlbumNode& album : project.albums) {
            const std::string context = project.meta.title + " · " + album.meta.title;
            for (const SongNode& song : album.songs)
                entries.push_back(readEntry(library, song.meta, song.url, context));
        }
    }
    return SearchIndex(std::move(entries));
}

std::vector<SearchIndex::Hit> SearchIndex::search(std::string_view query) const {
    const std::string q = foldedQuery(query);
    if (q.empty()) return {};
    std::vector<Hit> titleHits;
    std::vector<Hit> textHits;
    for (std::size_t e = 0; e < entries_.size(); ++e) {
        const Entry& entry = entries_[e];
        const FoldedEntry& f = folded_[e];
        if (f.title.find(q) != std::string::npos)
            titleHits.push_back(Hit{
                entry.songID, entry.songTitle, entry.context, Field::title, entry.songTitle, {}});
        for (std::size_t t = 0; t < entry.texts.size(); ++t) {
            const Text& text = entry.texts[t];
            if (auto range = matchFolded(q, text.text, f.texts[t]))
                textHits.push_back(Hit{entry.songID, entry.songTitle, entry.context, text.field,
                                       snippet(*range, text.text), text.file});
        }
    }
    titleHits.insert(titleHits.end(), std::make_move_iterator(textHits.begin()),
                     std::make_move_iterator(textHits.end()));
    return titleHits;
}

std::optional<SearchIndex::TextRange> SearchIndex::matchRange(std::string_view query,
                                                              std::string_view text) {
    const std::string q = foldedQuery(query);
    if (q.empty()) return std::nullopt;
    return matchFolded(q, text, folded(text));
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
    const std::vector<std::size_t> boundaries = characterBoundaries(trimmedLine);
    const std::size_t length = boundaries.size() - 1;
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
    out += trimmedLine.substr(boundaries[windowBegin],
                              boundaries[windowEnd] - boundaries[windowBegin]);
    if (windowEnd < length) out += "…";
    return out;
}

}  // namespace cadrillo
