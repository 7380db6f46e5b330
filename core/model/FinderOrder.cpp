/*
 * Compares and measures names through ICU. A collator that reads digit runs as numbers gives the
 * sorting order; a second one without that decides whether two titles are the same. Both collators
 * and the break iterator are made on a thread's first use and kept for it, so the default locale
 * is read at that moment. When ICU cannot be set up or reports an error, the functions using them
 * fall back to the bytes, the case-folded text or the byte length.
 */
#include "core/model/FinderOrder.h"

#include <cstdint>
#include <memory>
#include <string>

#include <unicode/brkiter.h>
#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/stringpiece.h>
#include <unicode/utext.h>

#include "core/model/FileNaming.h"
#include "core/text/Unicode.h"

namespace cadrillo::FinderOrder {

namespace {

std::unique_ptr<icu::Collator> makeCollator(bool numeric) {
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale locale = icu::Locale::getDefault();
    // The POSIX locale's tailoring sorts capitals apart; the root order ignores case
    // at secondary strength as a file manager does.
    if (std::string_view(locale.getName()) == "en_US_POSIX" || locale.getLanguage()[0] == 0)
        locale = icu::Locale::getRoot();
    // May be null after a failure, so the status is checked before the collator is used.
    std::unique_ptr<icu::Collator> collator(icu::Collator::createInstance(locale, status));
    if (U_FAILURE(status)) return nullptr;
    // Secondary strength drops the difference of letter case but keeps accents: "Eve" equals "eve"
    // but not "Ève".
    collator->setStrength(icu::Collator::SECONDARY);
    collator->setAttribute(UCOL_NUMERIC_COLLATION, numeric ? UCOL_ON : UCOL_OFF, status);
    if (U_FAILURE(status)) return nullptr;
    return collator;
}

// A collator is not safe to share between threads; each loading thread keeps one.
icu::Collator* collator() {
    thread_local std::unique_ptr<icu::Collator> instance = makeCollator(true);
    return instance.get();
}

icu::Collator* titleCollator() {
    thread_local std::unique_ptr<icu::Collator> instance = makeCollator(false);
    return instance.get();
}

icu::BreakIterator* characterBreaks() {
    thread_local std::unique_ptr<icu::BreakIterator> instance = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> it(
            icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        if (U_FAILURE(status)) it.reset();
        return it;
    }();
    return instance.get();
}

icu::StringPiece piece(std::string_view s) {
    return icu::StringPiece(s.data(), static_cast<std::int32_t>(s.size()));
}

}  // namespace

int compare(std::string_view a, std::string_view b) {
    if (icu::Collator* c = collator()) {
        UErrorCode status = U_ZERO_ERROR;
        const UCollationResult r = c->compareUTF8(piece(a), piece(b), status);
        if (U_SUCCESS(status)) return r == UCOL_LESS ? -1 : r == UCOL_GREATER ? 1 : 0;
    }
    return a < b ? -1 : b < a ? 1 : 0;
}

// "Song 2" and "Song 02" tie in compare, as both numbers are 2; the bytes then put "Song 02"
// first, since "0" is below "2".
bool less(std::string_view a, std::string_view b) {
    if (const int order = compare(a, b); order != 0) return order < 0;
    return a < b;
}

bool sameIgnoringCase(std::string_view a, std::string_view b) {
    if (icu::Collator* c = titleCollator()) {
        UErrorCode status = U_ZERO_ERROR;
        const UCollationResult r = c->compareUTF8(piece(a), piece(b), status);
        if (U_SUCCESS(status)) return r == UCOL_EQUAL;
    }
    return text::caseFolded(a) == text::caseFolded(b);
}

bool plainLess(std::string_view a, std::string_view b) {
    // UTF-8 byte order is the order of the scalar values.
    return text::nfc(a) < text::nfc(b);
}

std::size_t characterCount(std::string_view text) {
    icu::BreakIterator* it = characterBreaks();
    // A character takes at least one byte, so this may overstate the count but cannot understate
    // it.
    if (!it) return text.size();
    UErrorCode status = U_ZERO_ERROR;
    UText* ut =
        utext_openUTF8(nullptr, text.data(), static_cast<std::int64_t>(text.size()), &status);
    if (U_FAILURE(status)) return text.size();
    it->setText(ut, status);
    std::size_t count = 0;
    if (U_SUCCESS(status)) {
        // A boundary after the start ends one character: "ab" stops at 1 and 2 and counts 2, an
        // empty text counts 0.
        it->first();
        while (it->next() != icu::BreakIterator::DONE)
            ++count;
    } else {
        count = text.size();
    }
    // ICU allocated this UText, as it was opened from null, so both paths above have to reach the
    // close.
    utext_close(ut);
    return count;
}

}  // namespace cadrillo::FinderOrder
