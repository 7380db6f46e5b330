/*
 * Builds the Markdown task lists for songs and albums, both through one formatter so that their
 * line format stays the same.
 */
#include "core/library/Defaults.h"

namespace cadrillo {

std::string checklistMarkdown(const std::vector<std::string_view>& items) {
    std::string text;
    for (auto item : items) {
        text += "- [ ] ";
        text += item;
        // The last item gets a line feed too: "Mix", "Master" gives "- [ ] Mix\n- [ ] Master\n".
        text += '\n';
    }
    return text;
}

namespace Defaults {

const std::string& songChecklist() {
    // Callers share this one string by reference, so it must stay const.
    static const std::string text =
        checklistMarkdown({"Finish lyrics", "Lock the structure", "Demo", "Track instruments",
                           "Track vocals", "Mix", "Master"});
    return text;
}

const std::string& albumChecklist() {
    static const std::string text =
        checklistMarkdown({"Final tracklist", "Artwork", "Master the album", "Credits & metadata",
                           "Release / distribution"});
    return text;
}

}  // namespace Defaults

}  // namespace cadrillo
