/*
 * Builds character sets as callable tests, either from a table of listed scalars or from ICU's
 * character properties. Inverting or joining sets wraps copies of the old tests in a new one, so a
 * result does not depend on the sets it came from.
 */
#include "core/text/PortableCharacterSet.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <memory>
#include <unordered_set>

namespace cadrillo {

namespace {

bool isNewline(char32_t c) {
    return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

bool isWhitespace(char32_t c) {
    return c == 0x09 || c == 0x200B || u_charType(static_cast<UChar32>(c)) == U_SPACE_SEPARATOR;
}

// U_GET_GC_MASK gives one bit for the scalar's general category, so a single AND checks for
// several categories at once.
bool isLetterOrMark(char32_t c) {
    return (U_GET_GC_MASK(static_cast<UChar32>(c)) & (U_GC_L_MASK | U_GC_M_MASK)) != 0;
}

}  // namespace

PortableCharacterSet::PortableCharacterSet(std::string_view text) {
    // Held by a shared pointer so that copies of the set, and sets combined from it, share one
    // table instead of copying it. Nothing changes the table once the constructor returns.
    auto scalars = std::make_shared<std::unordered_set<char32_t>>();
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int32_t>(text.size());
    for (std::int32_t i = 0; i < length;) {
        UChar32 c;
        // U8_NEXT moves `i` past what it read and gives a negative value for ill-formed bytes.
        U8_NEXT(bytes, i, length, c);
        scalars->insert(c < 0 ? char32_t{0xFFFD} : static_cast<char32_t>(c));
    }
    test = [scalars](char32_t c) { return scalars->count(c) > 0; };
}

PortableCharacterSet PortableCharacterSet::newlines() {
    return PortableCharacterSet(isNewline);
}

PortableCharacterSet PortableCharacterSet::whitespaces() {
    return PortableCharacterSet(isWhitespace);
}

PortableCharacterSet PortableCharacterSet::whitespacesAndNewlines() {
    // Built on the first call and copied out afterwards, which saves wrapping the two tests anew.
    static const PortableCharacterSet shared = whitespaces().unionWith(newlines());
    return shared;
}

PortableCharacterSet PortableCharacterSet::decimalDigits() {
    return PortableCharacterSet([](char32_t c) {
        return u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_NUMERIC_TYPE) == U_NT_DECIMAL;
    });
}

PortableCharacterSet PortableCharacterSet::letters() {
    return PortableCharacterSet(isLetterOrMark);
}

PortableCharacterSet PortableCharacterSet::alphanumerics() {
    return PortableCharacterSet([](char32_t c) {
        return (U_GET_GC_MASK(static_cast<UChar32>(c)) &
                (U_GC_L_MASK | U_GC_M_MASK | U_GC_ND_MASK | U_GC_NL_MASK | U_GC_NO_MASK)) != 0;
    });
}

PortableCharacterSet PortableCharacterSet::controlCharacters() {
    return PortableCharacterSet([](char32_t c) {
        return (U_GET_GC_MASK(static_cast<UChar32>(c)) & (U_GC_CC_MASK | U_GC_CF_MASK)) != 0;
    });
}

PortableCharacterSet PortableCharacterSet::inverted() const {
    return PortableCharacterSet([inner = test](char32_t c) { return !inner(c); });
}

PortableCharacterSet PortableCharacterSet::unionWith(const PortableCharacterSet& other) const {
    return PortableCharacterSet(
        [first = test, second = other.test](char32_t c) { return first(c) || second(c); });
}

}  // namespace cadrillo
