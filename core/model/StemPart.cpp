/*
 * Names the stems and plans the files of a split. The plan takes two passes over the display
 * order: the first collects the stems that were not chosen, the second makes one group for each
 * chosen stem.
 */
#include "core/model/StemPart.h"

namespace cadrillo {

std::string_view displayName(StemPart part) {
    switch (part) {
        case StemPart::drums:
            return "Drums";
        case StemPart::bass:
            return "Bass";
        case StemPart::other:
            return "Other";
        case StemPart::vocals:
            return "Vocals";
        case StemPart::guitar:
            return "Guitar";
        case StemPart::piano:
            return "Piano";
    }
    return {};
}

std::optional<StemPart> stemPartFromText(std::string_view text) {
    return enumFromName<StemPart>(text);
}

std::vector<StemGroup> StemGroup::groups(const std::set<StemPart>& chosen) {
    std::vector<StemPart> leftOver;
    for (auto part : stemPartDisplayOrder)
        if (part != StemPart::other && !chosen.contains(part)) leftOver.push_back(part);
    std::vector<StemGroup> out;
    for (auto part : stemPartDisplayOrder) {
        if (!chosen.contains(part)) continue;
        StemGroup group{part, {part}};
        // Choosing vocals and other gives two files: vocals alone, and other mixed from other,
        // drums, bass, guitar and piano.
        if (part == StemPart::other)
            group.sources.insert(group.sources.end(), leftOver.begin(), leftOver.end());
        out.push_back(std::move(group));
    }
    return out;
}

}  // namespace cadrillo
