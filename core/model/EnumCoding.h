#pragma once

// How enumerations are stored: each one lists its cases with the text written to the
// records. Those texts are part of the file format and must never change.

#include <array>
#include <optional>
#include <string_view>
#include <utility>

namespace cadrillo {

// Specialise with `static constexpr std::array<std::pair<E, std::string_view>, N> cases`
// in the enumeration's order; the texts are the stored case names.
template <class E>
struct EnumNames;

template <class E>
concept NamedEnum = requires {
    EnumNames<E>::cases;
};

// The stored name of a case.
template <NamedEnum E>
constexpr std::string_view enumName(E value) {
    for (const auto& [c, name] : EnumNames<E>::cases)
        if (c == value) return name;
    return {};
}

// The case stored under exactly this name (letter case counts), or none.
template <NamedEnum E>
constexpr std::optional<E> enumFromName(std::string_view name) {
    for (const auto& [c, n] : EnumNames<E>::cases)
        if (n == name) return c;
    return std::nullopt;
}

// Every case, in the enumeration's order.
template <NamedEnum E>
constexpr auto allCases() {
    std::array<E, EnumNames<E>::cases.size()> out{};
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = EnumNames<E>::cases[i].first;
    return out;
}

}  // namespace cadrillo
