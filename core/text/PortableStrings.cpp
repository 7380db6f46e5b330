/*
 * Turns text into a list of grapheme clusters, each with a comparison key, and searches, splits,
 * replaces and orders by those keys. foldingKey takes case and accents out of a key on request,
 * while the byte offsets beside it stay those of the given text, so results are cut from the
 * original. Trimming and splitting by a set go scalar by scalar through forEachScalar instead. The
 * path helpers look for the bytes '/' and '.', which UTF-8 never uses inside a longer character.
 */
#include "core/text/PortableStrings.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <array>
#include <unordered_map>
#include <utility>

#include "core/text/Unicode.h"

namespace cadrillo {

namespace {

// Each letter of a group folds to the group's base letter.
constexpr std::array<std::pair<std::string_view, std::string_view>, 38> accentGroups{{
    {"a", "àáâãäåāăąǎȁȃạảấầẩẫậắằẳẵặ"},
    {"A", "ÀÁÂÃÄÅĀĂĄǍȀȂẠẢẤẦẨẪẬẮẰẲẴẶ"},
    {"c", "çćĉċč"},
    {"C", "ÇĆĈĊČ"},
    {"d", "ďđ"},
    {"D", "ĎĐ"},
    {"e", "èéêëēĕėęěȅȇẹẻẽếềểễệ"},
    {"E", "ÈÉÊËĒĔĖĘĚȄȆẸẺẼẾỀỂỄỆ"},
    {"g", "ĝğġģ"},
    {"G", "ĜĞĠĢ"},
    {"h", "ĥħ"},
    {"H", "ĤĦ"},
    {"i", "ìíîïĩīĭįǐȉȋịỉ"},
    {"I", "ÌÍÎÏĨĪĬĮǏȈȊỊỈİ"},
    {"j", "ĵ"},
    {"J", "Ĵ"},
    {"k", "ķ"},
    {"K", "Ķ"},
    {"l", "ĺļľŀł"},
    {"L", "ĹĻĽĿŁ"},
    {"n", "ñńņňŉ"},
    {"N", "ÑŃŅŇ"},
    {"o", "òóôõöøōŏőǒȍȏọỏốồổỗộớờởỡợơ"},
    {"O", "ÒÓÔÕÖØŌŎŐǑȌȎỌỎỐỒỔỖỘỚỜỞỠỢƠ"},
    {"r", "ŕŗř"},
    {"R", "ŔŖŘ"},
    {"s", "śŝşšș"},
    {"S", "ŚŜŞŠȘ"},
    {"t", "ţťŧț"},
    {"T", "ŢŤŦȚ"},
    {"u", "ùúûüũūŭůűųǔȕȗụủứừửữựư"},
    {"U", "ÙÚÛÜŨŪŬŮŰŲǓȔȖỤỦỨỪỬỮỰƯ"},
    {"w", "ŵ"},
    {"W", "Ŵ"},
    {"y", "ýÿŷỳỵỷỹ"},
    {"Y", "ÝŸŶỲỴỶỸ"},
    {"z", "źżž"},
    {"Z", "ŹŻŽ"},
}};

// Letter (NFC) to base letter, built on first use and only read after.
const std::unordered_map<std::string, std::string_view>& accentFolds() {
    static const auto table = [] {
        std::unordered_map<std::string, std::string_view> map;
        // Letters are stored in NFC because foldingKey looks clusters up in that form. The base
        // views point at string literals, so they stay valid as long as the map.
        for (const auto& [base, group] : accentGroups)
            for (auto letter : text::graphemes(group))
                map.emplace(text::nfc(letter), base);
        return map;
    }();
    return table;
}

bool isBlank(UChar32 c) {
    return c == '\t' || u_charType(c) == U_SPACE_SEPARATOR;
}

// Calls f(scalar, begin, end) for each scalar; ill-formed bytes come as -1.
template <class F>
void forEachScalar(std::string_view text, F f) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int32_t>(text.size());
    // U8_NEXT advances `i` by at least one byte even on ill-formed input, so the loop ends.
    for (std::int32_t i = 0; i < length;) {
        const std::int32_t begin = i;
        UChar32 c;
        U8_NEXT(bytes, i, length, c);
        f(c, static_cast<std::size_t>(begin), static_cast<std::size_t>(i));
    }
}

// Ill-formed bytes belong to no set, not even an inverted one: trimming stops at them and
// components does not split there.
bool inSet(const PortableCharacterSet& set, UChar32 c) {
    return c >= 0 && set.contains(static_cast<char32_t>(c));
}

// One cluster of a text. The key may be folded and differ in length from the source, so the
// offsets count bytes of the original text.
struct Character {
    std::string key;  // NFC, so byte equality is canonical equivalence
    std::size_t begin = 0;
    std::size_t end = 0;
};

std::string foldingKey(std::string_view cluster, bool ignoreCase, bool ignoreAccents) {
    // A lone ASCII byte has no accent and is already NFC, so it skips the table and the
    // normalisation: 'Q' becomes 'q' or stays as it is.
    if (cluster.size() == 1 && static_cast<unsigned char>(cluster[0]) < 0x80) {
        char c = cluster[0];
        if (ignoreCase && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        return std::string(1, c);
    }
    std::string key(cluster);
    if (ignoreAccents) {
        const auto& folds = accentFolds();
        // The table covers letters such as "ø" and "ł", which have no canonical decomposition and
        // so no mark to strip. Looking up the NFC form lets "e" followed by U+0301 match the entry
        // for "é".
        if (auto it = folds.find(text::nfc(key)); it != folds.end()) key = it->second;
        // Clusters outside the table lose their combining marks here: "x" followed by U+0301
        // becomes "x". Ill-formed bytes are kept.
        std::string bare;
        forEachScalar(key, [&](UChar32 c, std::size_t begin, std::size_t end) {
            if (c < 0 || u_getCombiningClass(c) == 0) bare.append(key, begin, end - begin);
        });
        // A cluster made of nothing but marks keeps them; an empty key would make different marks
        // compare equal.
        if (!bare.empty()) key = std::move(bare);
    }
    if (ignoreCase) key = text::lowercased(key);
    // Composed last, because the steps above may leave a sequence that is not NFC, and keys are
    // compared byte by byte.
    return text::nfc(key);
}

std::vector<Character> characters(std::string_view text, bool ignoreCase, bool ignoreAccents) {
    std::vector<Character> out;
    for (auto cluster : text::graphemes(text)) {
        // Relies on graphemes returning views into `text`; the pointer difference is the cluster's
        // byte offset.
        const auto begin = static_cast<std::size_t>(cluster.data() - text.data());
        out.push_back(
            {foldingKey(cluster, ignoreCase, ignoreAccents), begin, begin + cluster.size()});
    }
    return out;
}

// The caller must make sure that at + needle.size() does not pass the end of `text`; there is no
// check here.
bool matchesAt(const std::vector<Character>& text, std::size_t at,
               const std::vector<Character>& needle) {
    for (std::size_t k = 0; k < needle.size(); ++k)
        if (text[at + k].key != needle[k].key) return false;
    return true;
}

// The byte ranges of the separator's occurrences, left to right, without overlaps.
std::vector<PortableStrings::TextRange> occurrences(std::string_view text,
                                                    std::string_view separator) {
    std::vector<PortableStrings::TextRange> found;
    // Keys are unfolded but still cover whole clusters, so a separator "e" is not found inside
    // "é", in whichever form that is written.
    const auto chars = characters(text, false, false);
    const auto needle = characters(separator, false, false);
    if (needle.empty()) return found;
    for (std::size_t i = 0; i + needle.size() <= chars.size();) {
        if (matchesAt(chars, i, needle)) {
            found.push_back({chars[i].begin, chars[i + needle.size() - 1].end});
            // Continues after the match, so "aa" is found once in "aaa", at bytes 0 to 2, and the
            // last "a" is left over.
            i += needle.size();
        } else {
            ++i;
        }
    }
    return found;
}

// Digits of other scripts take more than one byte in UTF-8, so they fail the size test and are
// ordered as ordinary text.
bool isASCIIDigitKey(const Character& c) {
    return c.key.size() == 1 && c.key[0] >= '0' && c.key[0] <= '9';
}

int compareAsText(std::string_view a, std::string_view b) {
    const int c = a.compare(b);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// Needs n below 1000, because n / 100 indexes `ones`.
std::string belowThousand(std::uint64_t n) {
    static constexpr std::array<std::string_view, 20> ones{
        "zero",     "one",     "two",     "three",     "four",     "five",    "six",
        "seven",    "eight",   "nine",    "ten",       "eleven",   "twelve",  "thirteen",
        "fourteen", "fifteen", "sixteen", "seventeen", "eighteen", "nineteen"};
    static constexpr std::array<std::string_view, 10> tens{
        "", "", "twenty", "thirty", "forty", "fifty", "sixty", "seventy", "eighty", "ninety"};
    std::string out;
    if (n >= 100) out = std::string(ones[n / 100]) + " hundred";
    const std::uint64_t r = n % 100;
    // Round hundreds end here: 300 is "three hundred". Zero goes on, with `out` still empty, and
    // becomes "zero".
    if (n != 0 && r == 0) return out;
    if (!out.empty()) out += ' ';
    if (r < 20) {
        out += ones[r];
    } else {
        out += tens[r / 10];
        // For 42, tens[4] gives "forty" and ones[2] adds "-two"; 40 gets no hyphen.
        if (r % 10 != 0) (out += '-') += ones[r % 10];
    }
    return out;
}

std::string magnitudeWords(std::uint64_t n) {
    if (n < 1000) return belowThousand(n);
    static constexpr std::array<std::pair<std::uint64_t, std::string_view>, 4> scales{{
        {1'000'000'000'000, "trillion"},
        {1'000'000'000, "billion"},
        {1'000'000, "million"},
        {1'000, "thousand"},
    }};
    std::string out;
    for (const auto& [scale, name] : scales) {
        if (n < scale) continue;
        if (!out.empty()) out += ' ';
        // Recursion handles counts of 1000 and more in front of "trillion", the largest scale:
        // 10^15 / 10^12 is 1000, giving "one thousand trillion". The quotient is smaller than n,
        // so the recursion ends.
        out += magnitudeWords(n / scale) + " " + std::string(name);
        n %= scale;
    }
    // n was at least 1000 on entry, so `out` already holds words and the leading space is right. A
    // remainder of zero adds nothing, which keeps "zero" out of "one thousand".
    if (n >= 1) out += " " + belowThousand(n);
    return out;
}

// Stops at one character, so "//" becomes "/" and the root is not lost, while "a//" becomes "a".
std::string_view withoutTrailingSlashes(std::string_view path) {
    while (path.size() > 1 && path.back() == '/')
        path.remove_suffix(1);
    return path;
}

}  // namespace

std::string PortableStrings::trimming(std::string_view text, const PortableCharacterSet& set) {
    // text.size() stands for "nothing kept yet"; no scalar can begin there.
    std::size_t first = text.size(), last = text.size();
    forEachScalar(text, [&](UChar32 c, std::size_t begin, std::size_t end) {
        if (inSet(set, c)) return;
        if (first == text.size()) first = begin;
        last = end;
    });
    if (first == text.size()) return {};
    return std::string(text.substr(first, last - first));
}

std::vector<std::string> PortableStrings::components(std::string_view text,
                                                     const PortableCharacterSet& set) {
    std::vector<std::string> pieces;
    std::size_t pieceStart = 0;
    forEachScalar(text, [&](UChar32 c, std::size_t begin, std::size_t end) {
        // Two separators in a row, or one at either end, leave an empty piece: splitting "a,,b" at
        // commas gives "a", "" and "b".
        if (!inSet(set, c)) return;
        pieces.emplace_back(text.substr(pieceStart, begin - pieceStart));
        pieceStart = end;
    });
    pieces.emplace_back(text.substr(pieceStart));
    return pieces;
}

std::vector<std::string> PortableStrings::components(std::string_view text,
                                                     std::string_view separator) {
    std::vector<std::string> pieces;
    std::size_t pieceStart = 0;
    for (const auto& found : occurrences(text, separator)) {
        pieces.emplace_back(text.substr(pieceStart, found.begin - pieceStart));
        pieceStart = found.end;
    }
    pieces.emplace_back(text.substr(pieceStart));
    return pieces;
}

std::string PortableStrings::replacing(std::string_view text, std::string_view target,
                                       std::string_view replacement) {
    std::string out;
    // Everything before `copied` is done. Matches were located in the original text beforehand, so
    // a replacement that contains the target is not replaced again: "a" to "aa" turns "aba" into
    // "aabaa".
    std::size_t copied = 0;
    for (const auto& found : occurrences(text, target)) {
        out.append(text.substr(copied, found.begin - copied));
        out.append(replacement);
        copied = found.end;
    }
    out.append(text.substr(copied));
    return out;
}

std::string PortableStrings::padding(std::string_view text, std::size_t length,
                                     std::string_view pad, std::size_t padStart) {
    const auto chars = text::graphemes(text);
    if (chars.size() >= length) {
        // Must come before the cut, since length - 1 would wrap round for zero.
        if (length == 0) return {};
        const auto& lastKept = chars[length - 1];
        return std::string(text.substr(0, lastKept.data() + lastKept.size() - text.data()));
    }
    const auto padChars = text::graphemes(pad);
    // An empty pad cannot grow the text, and the modulo below would divide by zero.
    if (padChars.empty()) return std::string(text);
    std::string out(text);
    std::size_t count = chars.size();
    // Only the last character can merge with what is appended.
    std::string last = chars.empty() ? std::string() : std::string(chars.back());
    std::size_t index = padStart % padChars.size();
    // Counts pad characters in a row that merged into their predecessor. Once a whole round has
    // done so, as with a pad of combining marks, the loop gives up instead of running forever.
    std::size_t appendsWithoutGrowth = 0;
    while (count < length && appendsWithoutGrowth < padChars.size()) {
        const auto piece = padChars[index];
        index = (index + 1) % padChars.size();
        out.append(piece);
        const std::string joined = last + std::string(piece);
        const auto tail = text::graphemes(joined);
        // The old last character is counted again within `tail`, so it is taken off first. With 3
        // characters ending in "e", appending "x" gives 3 - 1 + 2 = 4, while appending U+0301
        // gives 3 - 1 + 1 = 3.
        const std::size_t newCount = count - (last.empty() ? 0 : 1) + tail.size();
        appendsWithoutGrowth = newCount > count ? 0 : appendsWithoutGrowth + 1;
        count = newCount;
        last = std::string(tail.back());
    }
    return out;
}

std::optional<PortableStrings::TextRange> PortableStrings::range(std::string_view needle,
                                                                 std::string_view text,
                                                                 bool ignoreCase,
                                                                 bool ignoreAccents) {
    const auto keys = characters(needle, ignoreCase, ignoreAccents);
    const auto chars = characters(text, ignoreCase, ignoreAccents);
    // An empty needle is never found, not even in an empty text.
    if (keys.empty() || keys.size() > chars.size()) return std::nullopt;
    for (std::size_t i = 0; i + keys.size() <= chars.size(); ++i)
        if (matchesAt(chars, i, keys))
            return TextRange{chars[i].begin, chars[i + keys.size() - 1].end};
    return std::nullopt;
}

int PortableStrings::naturalCompare(std::string_view a, std::string_view b) {
    const auto ka = characters(a, true, true);
    const auto kb = characters(b, true, true);
    std::size_t i = 0, j = 0;
    // Remembers the first pair of equal numbers written with different counts of leading zeros. It
    // decides only when everything else is equal, so "file2" comes before "file02" but "file02a"
    // before "file2b".
    int tieBreak = 0;
    while (i < ka.size() && j < kb.size()) {
        if (isASCIIDigitKey(ka[i]) && isASCIIDigitKey(kb[j])) {
            auto run = [](const std::vector<Character>& keys, std::size_t& at) {
                std::string digits;
                while (at < keys.size() && isASCIIDigitKey(keys[at]))
                    digits += keys[at++].key;
                return digits;
            };
            const std::string ra = run(ka, i), rb = run(kb, j);
            // Leading zeros are dropped, then the longer run is the larger number and equal
            // lengths compare as text. Nothing is converted to an integer, so long runs cannot
            // overflow. A run of zeros leaves an empty view, which makes "0" and "000" equal and
            // less than "1".
            const std::string_view va =
                std::string_view(ra).substr(std::min(ra.find_first_not_of('0'), ra.size()));
            const std::string_view vb =
                std::string_view(rb).substr(std::min(rb.find_first_not_of('0'), rb.size()));
            if (va.size() != vb.size()) return va.size() < vb.size() ? -1 : 1;
            if (int c = compareAsText(va, vb); c != 0) return c;
            if (tieBreak == 0 && ra.size() != rb.size()) tieBreak = ra.size() < rb.size() ? -1 : 1;
            // `run` has already moved both positions past their digits.
            continue;
        }
        if (int c = compareAsText(ka[i].key, kb[j].key); c != 0) return c;
        ++i;
        ++j;
    }
    // One name has run out, so the one with characters left sorts later: "file" before "file2".
    const std::size_t leftA = ka.size() - i, leftB = kb.size() - j;
    if (leftA != leftB) return leftA < leftB ? -1 : 1;
    if (tieBreak != 0) return tieBreak;
    // Falls back to the unfolded names, so "File" and "file" still get a fixed order, and 0 means
    // canonically equivalent names.
    return compareAsText(text::nfc(a), text::nfc(b));
}

std::string PortableStrings::lastPathComponent(std::string_view path) {
    path = withoutTrailingSlashes(path);
    if (path == "/") return "/";
    std::string_view last;
    for (std::size_t start = 0; start <= path.size();) {
        std::size_t slash = path.find('/', start);
        if (slash == std::string_view::npos) slash = path.size();
        // Empty stretches between repeated slashes are passed over; the last non-empty one wins.
        // An empty path gives an empty name.
        if (slash > start) last = path.substr(start, slash - start);
        start = slash + 1;
    }
    return std::string(last);
}

std::string PortableStrings::pathExtension(std::string_view path) {
    const std::string component = lastPathComponent(path);
    const auto dot = component.rfind('.');
    // A leading dot marks no extension, so ".profile" has none, while "a.tar.gz" has "gz".
    if (dot == std::string::npos || dot == 0) return {};
    std::string extension = component.substr(dot + 1);
    bool blank = false;
    forEachScalar(extension, [&](UChar32 c, std::size_t, std::size_t) { blank |= isBlank(c); });
    // A blank after the last dot means it is not an extension: "St. John" has none.
    return blank ? std::string() : extension;
}

std::string PortableStrings::deletingPathExtension(std::string_view path) {
    std::string trimmed(withoutTrailingSlashes(path));
    const std::string extension = pathExtension(trimmed);
    // With the trailing slashes gone, the path ends in the dot and the extension. "dir/song.mid/"
    // is cut to 12 bytes, then erased from 12 - 3 - 1 = 8, leaving "dir/song".
    if (!extension.empty()) trimmed.erase(trimmed.size() - extension.size() - 1);
    return trimmed;
}

std::string PortableStrings::numberWords(std::int64_t number) {
    // Negated as unsigned, because the most negative value has no signed counterpart; its
    // magnitude, 2^63, fits.
    if (number < 0)
        return "minus " + magnitudeWords(std::uint64_t{0} - static_cast<std::uint64_t>(number));
    return magnitudeWords(static_cast<std::uint64_t>(number));
}

}  // namespace cadrillo
