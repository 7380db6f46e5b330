#pragma once

// The seam between the Drummer editor and the store of the settings it edits: a pattern
// of a song's drum part, or a Drummer clip of a multitrack session. The editor reads the
// settings from its owner and hands every change to the host, which stores it as one undo
// step; nothing here answers, throws or waits, and no Qt is needed to implement it.

#include <functional>
#include <string>

#include "core/drums/DrummerPreset.h"
#include "core/drums/DrummerSettings.h"
#include "core/drums/DrummerStyle.h"
#include "core/model/TimeSignature.h"

namespace cadrillo {

class DrummerHost {
  public:
    using Change = std::function<void(DrummerSettings&)>;

    virtual ~DrummerHost() = default;

    // The meter in which the editor counts bars and steps.
    virtual TimeSignature timeSignature() const = 0;
    // The change applied to the edited settings; a result equal to what was there stores
    // nothing, anything else is one undo step under the name.
    virtual void edit(const std::string& name, const Change& change) = 0;
    // "Drummer Style", with the kit switched where the style change suggests one.
    virtual void setStyle(DrummerStyle style, DrummerStyle previous) = 0;
    // A new seed, 1 to 4294967295: "Regenerate".
    virtual void regenerate() = 0;
    virtual void applyPreset(const DrummerPreset& preset) = 0;

    static constexpr const char* styleStepName = "Drummer Style";
    // "Preset “Pocket”".
    static std::string presetStepName(const DrummerPreset& preset) {
        return "Preset \u201c" + preset.name + "\u201d";
    }
};

}  // namespace cadrillo
