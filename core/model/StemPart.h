#pragma once

// One stem a take can be split into. The declaration order is the order in which
// code walks every stem (the splitter does); users see stemPartDisplayOrder.

#include <array>
#include <optional>
#include <set>
#include <string_view>
#include <vector>

#include "core/model/EnumCoding.h"

namespace cadrillo {

enum class StemPart { drums, bass, other, vocals, guitar, piano };

template <>
struct EnumNames<StemPart> {
    static constexpr std::array<std::pair<StemPart, std::string_view>, 6> cases{{
        {StemPart::drums, "drums"},
        {StemPart::bass, "bass"},
        {StemPart::other, "other"},
        {StemPart::vocals, "vocals"},
        {StemPart::guitar, "guitar"},
        {StemPart::piano, "piano"},
    }};
};

// Wherever stems are listed for the user, and where stem takes follow their source.
inline constexpr std::array<StemPart, 6> stemPartDisplayOrder{StemPart::vocals, StemPart::drums,
                                                              StemPart::bass,   StemPart::guitar,
                                                              StemPart::piano,  StemPart::other};

// What a split makes unless the user chooses otherwise: every stem but piano.
inline constexpr std::array<StemPart, 5> stemPartsSeparatedByDefault{
    StemPart::vocals, StemPart::drums, StemPart::bass, StemPart::guitar, StemPart::other};

// "Drums", "Bass", "Other", "Vocals", "Guitar", "Piano".
std::string_view displayName(StemPart part);

// The stem whose stored text is exactly this (letter case counts), or none.
std::optional<StemPart> stemPartFromText(std::string_view text);

// One output file of a split: the stem it stands for and the separated stems mixed into it.
struct StemGroup {
    StemPart part = StemPart::other;
    std::vector<StemPart> sources;

    // The files a split with this choice writes, in display order. Stems left out of
    // the choice are folded into "other" when "other" is chosen, else dropped.
    static std::vector<StemGroup> groups(const std::set<StemPart>& chosen);

    friend bool operator==(const StemGroup&, const StemGroup&) = default;
};

}  // namespace cadrillo
