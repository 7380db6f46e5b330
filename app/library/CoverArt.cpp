/*
 * Makes thumbnails and accent colours on demand and keeps them in two maps under a key that
 * changes with the file. The plain calls do the work on the calling thread, while the "Later"
 * calls answer from the maps at once or have the image made on the model's pool. An accent is
 * derived from the thumbnail, so asking for a colour fills the image map too. The pool only makes
 * the image; the maps are filled in the completion.
 */
#include "app/library/CoverArt.h"

#include <fmt/format.h>

#include "app/base/BackgroundTask.h"
#include "app/library/AppModel.h"
#include "core/library/FileStamp.h"

namespace cadrillo {

namespace fs = std::filesystem;

CoverArt::CoverArt(AppModel& model) : model_(model) {}

std::optional<std::string> CoverArt::artKey(const fs::path& file) {
    const auto stamp = FileStamp::of(file);
    if (!stamp) return std::nullopt;
    // For example "/music/cover.png|2048|1700000000"; a new size or time misses the old entry in
    // both maps.
    return fmt::format("{}|{}|{}", file.string(), stamp->size, stamp->modifiedSeconds());
}

std::shared_ptr<const ArtImage> CoverArt::artImage(const std::optional<fs::path>& file) {
    if (!file) return nullptr;
    const auto key = artKey(*file);
    if (!key) return nullptr;
    if (auto cached = artImages_.find(*key); cached != artImages_.end()) return cached->second;
    const auto& images = model_.services().images;
    if (!images) return nullptr;
    auto image = images->thumbnail(*file, artThumbnailSide);
    // An unreadable file is tried again next time.
    if (image) artImages_[*key] = image;
    return image;
}

void CoverArt::artImageLater(const std::optional<fs::path>& file,
                             std::function<void(std::shared_ptr<const ArtImage>)> done) {
    const auto key = file ? artKey(*file) : std::nullopt;
    const auto& images = model_.services().images;
    if (!key || !images) return done(nullptr);
    if (auto cached = artImages_.find(*key); cached != artImages_.end())
        return done(cached->second);
    // The work holds its own copies of the loader pointer and the path, so it touches nothing of
    // this object while on the pool.
    runInBackground(
        model_.pool(), &model_, TaskPriority::utility,
        [images, file = *file] { return images->thumbnail(file, artThumbnailSide); },
        [this, alive = std::weak_ptr<int>(lifetime_), key = *key,
         done = std::move(done)](Outcome<std::shared_ptr<const ArtImage>> made) {
            // The model is the receiver of the completion and may outlive this object, so the weak
            // pointer is checked before any member is used. In that case `done` is not called.
            if (alive.expired()) return;
            const std::shared_ptr<const ArtImage> image = made.failed() ? nullptr : *made.value;
            // An unreadable file is tried again next time.
            if (image) artImages_[key] = image;
            done(image);
        });
}

namespace {

// A null image, or one that yields no accent against the theme background, falls back to the
// theme's accent.
RGBColor accentOf(const ArtImage* image) {
    if (image)
        if (auto accent = accentColorOfImage(*image, RGBColor::themeBackground(), 4.5))
            return *accent;
    return RGBColor::themeAccent();
}

}  // namespace

RGBColor CoverArt::accentColor(const std::optional<fs::path>& file) {
    const auto key = file ? artKey(*file) : std::nullopt;
    if (!key) return RGBColor::themeAccent();
    if (auto cached = artAccents_.find(*key); cached != artAccents_.end()) return cached->second;
    const RGBColor color = accentOf(artImage(file).get());
    artAccents_[*key] = color;
    return color;
}

void CoverArt::accentColorLater(const std::optional<fs::path>& file,
                                std::function<void(RGBColor)> done) {
    const auto key = file ? artKey(*file) : std::nullopt;
    if (!key) return done(RGBColor::themeAccent());
    if (auto cached = artAccents_.find(*key); cached != artAccents_.end())
        return done(cached->second);
    // Capturing `this` without a guard holds here because artImageLater either calls back at once
    // or checks the lifetime first.
    artImageLater(
        file, [this, key = *key, done = std::move(done)](std::shared_ptr<const ArtImage> image) {
            const RGBColor color = accentOf(image.get());
            artAccents_[key] = color;
            done(color);
        });
}

}  // namespace cadrillo
