/*
 * Decodes UTF-8 one code point at a time to trim, split and classify, and leaves clusters, case
 * mapping and normalisation to ICU. Functions that return views point into the caller's bytes, so
 * the results last no longer than those; functions that return strings for non-ASCII text mostly
 * go to UTF-16 and back. That round trip would turn malformed bytes into U+FFFD, so the case
 * functions test validity first and keep such bytes. The only state held between calls is one
 * break iterator per thread.
 */
#include "core/text/Unicode.h"

#include <unicode/brkiter.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>

#include <memory>
#include <stdexcept>

#include "core/text/ICUText.h"
#include "core/text/UTF8.h"

namespace cadrillo::text {

namespace {

// The code point at byte offset i, or U_SENTINEL for malformed bytes; advances i.
UChar32 nextCodePoint(std::string_view text, std::size_t& i) {
    // U8_NEXT reads the byte at the offset before it compares with the length, so i must be below
    // text.size(). Its offsets are 32-bit, which limits the length a text may have.
    UChar32 c = 0;
    const auto length = static_cast<int32_t>(text.size());
    auto offset = static_cast<int32_t>(i);
    U8_NEXT(text.data(), offset, length, c);
    i = static_cast<std::size_t>(offset);
    return c;
}

// Tab is a control character, not a space separator, so it is tested apart. Malformed bytes arrive
// as a negative value and match neither test, which makes trimming stop at them.
bool isSpaceOrTab(UChar32 c) {
    return c == '\t' || u_charType(c) == U_SPACE_SEPARATOR;
}

}  // namespace

bool isASCII(std::string_view text) {
    for (const char c : text)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

// Ill-formed bytes come out as U+FFFD, so a caller that must keep them has to check isValidUTF8
// first.
icu::UnicodeString toUnicodeString(std::string_view text) {
    return icu::UnicodeString::fromUTF8(
        icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

std::string toUTF8(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

icu::UnicodeString normalizedNFC(const icu::UnicodeString& text) {
    UErrorCode status = U_ZERO_ERROR;
    // ICU owns this shared instance; it must not be deleted.
    const icu::Normalizer2* nfcForm = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status)) throw std::runtime_error("Unicode normalisation data is missing");
    icu::UnicodeString out = nfcForm->normalize(text, status);
    if (U_FAILURE(status)) throw std::runtime_error("Unicode normalisation failed");
    return out;
}

std::vector<std::string_view> graphemes(std::string_view text) {
    std::vector<std::string_view> out;
    if (text.empty()) return out;
    UErrorCode status = U_ZERO_ERROR;
    UText* ut = utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status);
    // Making an iterator is costly next to the short texts segmented here; each thread
    // keeps one.
    thread_local std::unique_ptr<icu::BreakIterator> iterator;
    // A failed creation leaves the pointer null, so a later call on the same thread tries again.
    if (!iterator && U_SUCCESS(status))
        iterator.reset(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    icu::BreakIterator* it = iterator.get();
    if (U_FAILURE(status) || !it) {
        // Without ICU's data, fall back to one character per code point.
        if (ut) utext_close(ut);
        // Here a combining mark is a piece of its own, so counts can be higher than with the
        // iterator. Malformed bytes still land in a piece and none are lost.
        std::size_t i = 0;
        while (i < text.size()) {
            const std::size_t start = i;
            nextCodePoint(text, i);
            out.push_back(text.substr(start, i - start));
        }
        return out;
    }
    // The iterator outlives this call, so the new text must be set before any move; until then it
    // refers to the text of an earlier call.
    it->setText(ut, status);
    int32_t start = it->first();
    for (int32_t end = it->next(); end != icu::BreakIterator::DONE; start = end, end = it->next())
        out.push_back(
            text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start)));
    utext_close(ut);
    return out;
}

std::size_t graphemeCount(std::string_view text) {
    return graphemes(text).size();
}

std::string_view trimSpaces(std::string_view text) {
    // Forward to the first code point that is not a space or tab.
    std::size_t begin = 0;
    while (begin < text.size()) {
        std::size_t next = begin;
        if (!isSpaceOrTab(nextCodePoint(text, next))) break;
        begin = next;
    }
    // Backward: walk code points from the start to find the last one that stays.
    std::size_t end = begin;
    // Each kept code point moves `end` past itself, so blanks inside the text survive and only the
    // last run is dropped. For " a b " begin is 1, `a` sets end to 2, `b` sets it to 4, and the
    // result is "a b". If all is blank, end stays at begin.
    std::size_t i = begin;
    while (i < text.size()) {
        const UChar32 c = nextCodePoint(text, i);
        if (!isSpaceOrTab(c)) end = i;
    }
    return text.substr(begin, end - begin);
}

std::string_view trimWhite(std::string_view text) {
    const auto chars = graphemes(text);
    std::size_t from = 0, to = chars.size();
    while (from < to && isWhitespace(chars[from]))
        ++from;
    while (to > from && isWhitespace(chars[to - 1]))
        --to;
    // With no cluster left, chars[from] below would read past the vector.
    if (from == to) return {};
    // The clusters are views into `text`, so pointer differences give byte offsets.
    const auto begin = static_cast<std::size_t>(chars[from].data() - text.data());
    const auto end =
        static_cast<std::size_t>(chars[to - 1].data() + chars[to - 1].size() - text.data());
    return text.substr(begin, end - begin);
}

bool isWhitespace(std::string_view cluster) {
    if (cluster.empty()) return false;
    std::size_t i = 0;
    const UChar32 c = nextCodePoint(cluster, i);
    return c >= 0 && u_hasBinaryProperty(c, UCHAR_WHITE_SPACE);
}

// Stricter than isLetter, which looks at the first code point only: a digit followed by a
// combining accent fails, since the accent has no numeric type. Fractions and superscript digits
// pass.
bool isNumeric(std::string_view cluster) {
    if (cluster.empty()) return false;
    std::size_t i = 0;
    while (i < cluster.size()) {
        const UChar32 c = nextCodePoint(cluster, i);
        if (c < 0 || u_getIntPropertyValue(c, UCHAR_NUMERIC_TYPE) == U_NT_NONE) return false;
    }
    return true;
}

bool isLetter(std::string_view cluster) {
    if (cluster.empty()) return false;
    std::size_t i = 0;
    const UChar32 c = nextCodePoint(cluster, i);
    return c >= 0 && u_hasBinaryProperty(c, UCHAR_ALPHABETIC);
}

std::string lowercased(std::string_view text) {
    // Both cases share the bytewise path: for ASCII it gives the same result as ICU at less cost,
    // and for malformed text it keeps the bad bytes.
    if (isASCII(text) || !isValidUTF8(text)) return asciiLowercased(text);
    icu::UnicodeString s = toUnicodeString(text);
    s.toLower(icu::Locale::getRoot());
    return toUTF8(s);
}

std::string uppercased(std::string_view text) {
    if (!isValidUTF8(text)) {
        std::string out(text);
        for (char& c : out)
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        return out;
    }
    // Full mapping can change the length, as when one sharp s becomes "SS", so the result is a new
    // string and offsets into `text` do not carry over.
    icu::UnicodeString s = toUnicodeString(text);
    s.toUpper(icu::Locale::getRoot());
    return toUTF8(s);
}

std::vector<std::string_view> whitespaceSeparated(std::string_view text) {
    std::vector<std::string_view> out;
    std::size_t pieceStart = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t at = i;
        const UChar32 c = nextCodePoint(text, i);
        if (c < 0 || !u_hasBinaryProperty(c, UCHAR_WHITE_SPACE)) continue;
        // Adjacent white space gives at == pieceStart and adds nothing. In " a  b" the spaces at 0
        // and 3 are skipped this way, the one at 2 closes "a", and the rest after the loop is "b".
        if (at > pieceStart) out.push_back(text.substr(pieceStart, at - pieceStart));
        pieceStart = i;
    }
    if (text.size() > pieceStart) out.push_back(text.substr(pieceStart));
    return out;
}

std::string asciiLowercased(std::string_view text) {
    std::string out(text);
    // Bytes of multi-byte characters are 0x80 or higher, so the range test leaves them alone.
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

std::string nfc(std::string_view text) {
    // Paths and names are mostly plain ASCII, which every normalisation leaves alone.
    if (isASCII(text)) return std::string(text);
    return toUTF8(normalizedNFC(toUnicodeString(text)));
}

std::string caseFolded(std::string_view text) {
    // For ASCII, folding is just A to Z lowered, so this key equals the one the long way gives:
    // the Kelvin sign also ends as "k".
    if (isASCII(text)) return asciiLowercased(text);
    if (!isValidUTF8(text)) return std::string(text);
    icu::UnicodeString s = normalizedNFC(toUnicodeString(text));
    s.foldCase(U_FOLD_CASE_DEFAULT);
    // Folding can yield decomposed sequences, so the result is composed again; otherwise
    // equivalent texts could get different keys.
    return toUTF8(normalizedNFC(s));
}

}  // namespace cadrillo::text
