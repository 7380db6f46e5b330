#pragma once

// The font files the application carries in its resources (Anton for titles, Courier
// Prime for labels and lyric sheets), made known to this process only, and found
// again by their PostScript names ("Anton-Regular", "CourierPrime-Regular",
// "CourierPrime-Bold") by the views and the lyric sheet renderer alike.

#include <QString>

#include <filesystem>
#include <optional>
#include <string_view>

namespace cadrillo {

// Registers every ".ttf" file of the folder, then every ".otf" file (not in subfolders),
// with the font database of this process. Failures are not reported: a face that fails
// is simply not found by name.
void registerBundleFonts(const std::filesystem::path& folder);
// The fonts folder of the application's resources, when there is one.
void registerBundleFonts();

// How the font database knows a registered face.
struct BundleFace {
    QString family;
    QString style;
};
// The registered face with that PostScript name; none when no file gave it.
std::optional<BundleFace> bundleFace(std::string_view postScriptName);

// The PostScript names of the faces the views and sheets are set in.
namespace Font {
inline constexpr std::string_view titleFace = "Anton-Regular";
inline constexpr std::string_view textFace = "CourierPrime-Regular";
inline constexpr std::string_view boldFace = "CourierPrime-Bold";
}  // namespace Font

}  // namespace cadrillo
