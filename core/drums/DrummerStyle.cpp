/*
 * Turns a drummer style into its menu name, group, swing flag and kit, and reads styles back from
 * text. Names and groups come from tables indexed by the enum's value, so a style added or moved
 * in the enum has to move in both tables too.
 */
#include "core/drums/DrummerStyle.h"

#include "core/text/Unicode.h"

namespace cadrillo {

namespace {

constexpr std::array<std::string_view, 13> displayNames{
    "Rock", "Indie",   "Pop",   "Dance", "Funk",  "R&B",      "Hip-Hop",
    "Jazz", "Brushes", "Lo-fi", "Punk",  "Heavy", "Math Rock"};

// Index into DrummerStyles::groups, style by style.
constexpr std::array<std::size_t, 13> groupOf{0, 0, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4};

}  // namespace

std::string_view displayName(DrummerStyle style) {
    return displayNames[static_cast<std::size_t>(style)];
}

std::string_view group(DrummerStyle style) {
    return DrummerStyles::groups[groupOf[static_cast<std::size_t>(style)]];
}

bool swings(DrummerStyle style) {
    return style == DrummerStyle::jazz || style == DrummerStyle::brushes ||
           style == DrummerStyle::lofi;
}

std::optional<InstrumentPreset> kit(DrummerStyle style) {
    if (style == DrummerStyle::brushes) return InstrumentPreset::brushKit;
    return std::nullopt;
}

std::optional<DrummerStyle> drummerStyleFromRawValue(std::string_view text) {
    return enumFromName<DrummerStyle>(text);
}

std::optional<DrummerStyle> drummerStyleNamed(std::string_view text) {
    const std::string wanted = text::lowercased(text::trimSpaces(text));
    // Both spellings count: "Math Rock" matches the display name, "mathrock" the lowercased raw
    // value mathRock.
    for (auto style : DrummerStyles::all)
        if (wanted == text::lowercased(displayName(style)) ||
            wanted == text::lowercased(enumName(style)))
            return style;
    return std::nullopt;
}

std::optional<InstrumentPreset> suggestedKit(DrummerStyle from, DrummerStyle to,
                                             InstrumentPreset current) {
    if (to == DrummerStyle::brushes) {
        if (current == InstrumentPreset::brushKit) return std::nullopt;
        return InstrumentPreset::brushKit;
    }
    // The brush kit is given up only when leaving the brushes style; a brush kit sounding under
    // another style, say from jazz to rock, stays.
    if (current == InstrumentPreset::brushKit && from == DrummerStyle::brushes)
        return InstrumentPreset::standardKit;
    return std::nullopt;
}

}  // namespace cadrillo
