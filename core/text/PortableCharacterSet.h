#pragma once

// A set of Unicode scalars given by a test. Sets are values; combining two builds a new
// test that asks the old ones.

#include <functional>
#include <string_view>

namespace cadrillo {

struct PortableCharacterSet {
    std::function<bool(char32_t)> test;

    explicit PortableCharacterSet(std::function<bool(char32_t)> test) : test(std::move(test)) {}
    // Exactly the scalars of the text (ill-formed UTF-8 adds U+FFFD).
    explicit PortableCharacterSet(std::string_view text);

    // U+000A to U+000D, U+0085, U+2028, U+2029.
    static PortableCharacterSet newlines();
    // U+0009, U+200B and the space separators (Zs).
    static PortableCharacterSet whitespaces();
    static PortableCharacterSet whitespacesAndNewlines();
    // Numeric type decimal.
    static PortableCharacterSet decimalDigits();
    // Letters and marks (L and M categories).
    static PortableCharacterSet letters();
    // Letters, marks and numbers (Nd, Nl, No).
    static PortableCharacterSet alphanumerics();
    // Cc and Cf.
    static PortableCharacterSet controlCharacters();

    bool contains(char32_t scalar) const { return test(scalar); }
    PortableCharacterSet inverted() const;
    // Scalars in either set, this one asked first. ("union" is taken by the language.)
    PortableCharacterSet unionWith(const PortableCharacterSet& other) const;
};

}  // namespace cadrillo
