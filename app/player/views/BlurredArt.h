#pragma once

// The full player's backdrop picture: the cover art blurred heavily and made more
// saturated, kept once per art URL so a new showing of the player costs nothing.

#include <QImage>

#include <filesystem>
#include <optional>

namespace cadrillo {

class CoverArt;

namespace BlurredArt {

// The blurred picture of the art at the URL; a null image when there is no picture.
// Made on first use and kept for the URL.
QImage of(CoverArt& art, const std::optional<std::filesystem::path>& url);
// How many pictures are kept.
std::size_t cachedCount();

}  // namespace BlurredArt

}  // namespace cadrillo
