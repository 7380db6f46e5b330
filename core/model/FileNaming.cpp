/*
 * Makes file names from titles, finds unused ones, and finds files again by the names stored in
 * records. safeName rewrites a title until it fits, whereas isPlainComponent accepts or rejects a
 * stored name unchanged. Every join of a stored name goes through that check first. Lookups try
 * the exact name before comparing normalised forms, and a cloud placeholder counts as the file it
 * stands for.
 */
#include "core/model/FileNaming.h"

#include <memory>
#include <set>
#include <stdexcept>
#include <system_error>

#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include "core/model/CloudPlaceholder.h"
#include "core/text/ICUText.h"
#include "core/text/Unicode.h"

namespace cadrillo::FileNaming {

namespace fs = std::filesystem;

namespace {

// Characters that cannot stand in a name: path separators, the colon (the separator
// of other homes of the library), line and paragraph separators, controls and format
// characters.
bool isReplaced(UChar32 c) {
    if (c == '/' || c == '\\' || c == ':' || c == 0x2028 || c == 0x2029) return true;
    auto type = u_charType(c);
    return type == U_CONTROL_CHAR || type == U_FORMAT_CHAR;
}

// Trimming dots matters at the front, where one would make the file hidden on Unix systems.
bool isTrimmed(UChar32 c) {
    if (c == '.' || (c >= 0x0A && c <= 0x0D) || c == 0x85) return true;
    auto type = u_charType(c);
    return type == U_SPACE_SEPARATOR || type == U_LINE_SEPARATOR || type == U_PARAGRAPH_SEPARATOR;
}

// Positions count UTF-16 units, but the steps go by whole code points, so a surrogate pair is not
// split. " .Demo. " becomes "Demo".
icu::UnicodeString trimmed(const icu::UnicodeString& s) {
    int32_t start = 0;
    int32_t end = s.length();
    while (start < end) {
        UChar32 c = s.char32At(start);
        if (!isTrimmed(c)) break;
        start += U16_LENGTH(c);
    }
    while (end > start) {
        int32_t last = s.moveIndex32(end, -1);
        if (!isTrimmed(s.char32At(last))) break;
        end = last;
    }
    return icu::UnicodeString(s, start, end - start);
}

// The root locale makes the cuts the same whatever the user's language is.
std::unique_ptr<icu::BreakIterator> characterBreaks() {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> it(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status) || !it) throw std::runtime_error("Unicode break rules are missing");
    return it;
}

std::size_t utf8Length(const icu::UnicodeString& s) {
    std::size_t bytes = 0;
    for (int32_t i = 0; i < s.length();) {
        UChar32 c = s.char32At(i);
        bytes += static_cast<std::size_t>(U8_LENGTH(c));
        i += U16_LENGTH(c);
    }
    return bytes;
}

// Works on the text of the path, so symbolic links are not resolved. A trailing separator is
// dropped, making "/a/b/" equal to "/a/b", while the root stays as it is.
fs::path standardised(const fs::path& p) {
    std::error_code ec;
    fs::path abs = fs::absolute(p, ec);
    if (ec) abs = p;
    abs = abs.lexically_normal();
    if (abs.has_relative_path() && abs.filename().empty()) abs = abs.parent_path();
    return abs;
}

}  // namespace

std::string safeName(std::string_view title) {
    icu::UnicodeString source = text::toUnicodeString(title);
    icu::UnicodeString replaced;
    for (int32_t i = 0; i < source.length();) {
        UChar32 c = source.char32At(i);
        replaced.append(isReplaced(c) ? UChar32('-') : c);
        i += U16_LENGTH(c);
    }
    // Composing comes before the cuts below, so both limits are measured on the form that is
    // returned.
    icu::UnicodeString name = trimmed(text::normalizedNFC(replaced));

    auto breaks = characterBreaks();
    breaks->setText(name);
    int32_t cut = breaks->first();
    // Counts characters as a reader sees them, so a letter is not parted from its combining marks.
    for (std::size_t count = 0; count < maxCharacters; ++count) {
        int32_t next = breaks->next();
        if (next == icu::BreakIterator::DONE) break;
        cut = next;
    }
    if (cut < name.length()) name.truncate(cut);

    // The byte limit is separate because one character can take several bytes. Each pass drops one
    // whole character and hands the shortened text to the iterator again, as its boundaries belong
    // to the old one. If a single character is over the limit, the name ends up empty.
    while (utf8Length(name) > maxBytes) {
        breaks->setText(name);
        int32_t lastStart = breaks->preceding(name.length());
        if (lastStart == icu::BreakIterator::DONE) lastStart = 0;
        name.truncate(lastStart);
    }

    // The cuts may have left a space or dot at the end. A title of nothing but dots and spaces is
    // empty here and becomes the untitled name.
    name = trimmed(name);
    if (name.isEmpty()) return std::string(untitled);
    return text::toUTF8(name);
}

fs::path uniqueFileURL(const fs::path& folder, std::string_view base,
                       std::optional<std::string_view> extension,
                       const std::optional<fs::path>& ownLocation) {
    // Every name the folder holds, and every name its placeholders stand for, ignoring case.
    std::set<std::string, std::less<>> taken;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (auto target = placeholderTarget(name)) taken.insert(text::caseFolded(*target));
        taken.insert(text::caseFolded(name));
    }
    std::optional<std::string> ownKey;
    if (ownLocation) ownKey = text::caseFolded(standardised(*ownLocation).string());

    // The base is normalised but not cleaned; safeName does the cleaning.
    const std::string nfcBase = text::nfc(base);
    const std::string suffix = extension ? "." + text::nfc(*extension) : std::string();
    // For "Idea" and "m4a" this tries "Idea.m4a", then "Idea 2.m4a", "Idea 3.m4a" and so on.
    for (unsigned long long n = 1;; ++n) {
        std::string name = n == 1 ? nfcBase + suffix : nfcBase + " " + std::to_string(n) + suffix;
        fs::path candidate = folder / name;
        // Tested before the taken names, because the item's own file is among them; otherwise
        // renaming it to the same name, or changing only its letter case, would add a number.
        if (ownKey && text::caseFolded(standardised(candidate).string()) == *ownKey)
            return candidate;
        // The second test asks the disk directly, which still helps when the folder could not be
        // listed. Nothing is created here, so the name is not reserved for the caller.
        if (!taken.contains(text::caseFolded(name)) && !fileOrPlaceholderExists(candidate))
            return candidate;
    }
}

// Looser than safeName: a colon or a leading dot passes.
bool isPlainComponent(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        auto c = static_cast<unsigned char>(name[i]);
        // Bytes of multi-byte UTF-8 characters are 0x80 or above, so these comparisons cannot hit
        // the middle of one.
        if (c < 0x20 || c == 0x7F || c == '/' || c == '\\') return false;
        // C1 controls U+0080 to U+009F are C2 80 to C2 9F in UTF-8.
        if (c == 0xC2 && i + 1 < name.size()) {
            auto next = static_cast<unsigned char>(name[i + 1]);
            if (next >= 0x80 && next <= 0x9F) return false;
        }
    }
    return true;
}

std::optional<fs::path> joinStoredName(const fs::path& folder, std::string_view name) {
    // The check has to come before the join, since joining an absolute path would replace the
    // folder altogether.
    if (!isPlainComponent(name)) return std::nullopt;
    return folder / fs::path(std::string(name));
}

std::optional<fs::path> resolveStoredName(const fs::path& folder, std::string_view name) {
    auto exact = joinStoredName(folder, name);
    if (!exact) return std::nullopt;
    // Saves listing the folder in the usual case. The path returned may have just its placeholder
    // on disk.
    if (fileOrPlaceholderExists(*exact)) return exact;

    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        names.push_back(it->path().filename().string());
    const auto found = matchStoredName(name, names);
    if (!found) return std::nullopt;
    return folder / *found;
}

std::optional<std::string> matchStoredName(std::string_view name,
                                           const std::vector<std::string>& entryNames) {
    if (!isPlainComponent(name)) return std::nullopt;
    // An exact match beats any normalised one. For a placeholder the result is the name it stands
    // for, not the placeholder's own.
    for (const std::string& entry : entryNames)
        if (entry == name || placeholderTarget(entry) == name) return std::string(name);
    // Several entries can share one NFC form only when the folder holds differently
    // normalised copies; the smallest name wins so that the choice is stable.
    const std::string key = text::nfc(name);
    std::optional<std::string> found;
    for (const std::string& entry : entryNames) {
        // Compares what the entry stands for, so ".Idea.m4a.icloud" is matched as "Idea.m4a". An
        // accented letter stored as one code point also matches an entry that spells it as letter
        // plus accent, and the entry's own spelling is returned.
        std::string target = placeholderTarget(entry).value_or(entry);
        if (text::nfc(target) == key && isPlainComponent(target) && (!found || target < *found))
            found = std::move(target);
    }
    return found;
}

}  // namespace cadrillo::FileNaming
