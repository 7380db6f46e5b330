#pragma once

// Cover art as the views show it: thumbnails and their accent colours, each made once
// per file version and kept for the life of the application.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include "app/base/ArtImage.h"
#include "core/theory/RGBColor.h"

namespace cadrillo {

class AppModel;

class CoverArt {
  public:
    static constexpr int artThumbnailSide = 600;

    explicit CoverArt(AppModel& model);

    std::shared_ptr<const ArtImage> artImage(const std::optional<std::filesystem::path>& file);
    // The same image made on the model's pool when it is not made yet: `done` gets it on
    // the main thread, at once when it is at hand.
    void artImageLater(const std::optional<std::filesystem::path>& file,
                       std::function<void(std::shared_ptr<const ArtImage>)> done);
    RGBColor accentColor(const std::optional<std::filesystem::path>& file);
    // The same colour with the image made on the model's pool when it is not made yet:
    // `done` gets it on the main thread, at once when it is at hand.
    void accentColorLater(const std::optional<std::filesystem::path>& file,
                          std::function<void(RGBColor)> done);
    // The file's path, size and modification time: a cover rewritten under its old name
    // gets a new key. None when the file can't be read.
    static std::optional<std::string> artKey(const std::filesystem::path& file);

  private:
    AppModel& model_;
    std::unordered_map<std::string, std::shared_ptr<const ArtImage>> artImages_;
    std::unordered_map<std::string, RGBColor> artAccents_;
    // Gone with this object, so that an image made after it is dropped.
    std::shared_ptr<int> lifetime_ = std::make_shared<int>(0);
};

}  // namespace cadrillo
