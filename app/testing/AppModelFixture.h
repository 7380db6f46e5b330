#pragma once

// A library controller on fake time, over real library folders in a temporary folder,
// with its background work on a pool the test can wait for.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFuture>
#include <QThreadPool>

#include <cstdint>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "app/base/ManualClock.h"
#include "app/library/LibraryModels.h"
#include "core/library/Library.h"
#include "core/library/PackageFolders.h"
#include "core/testing/MemoryDefaults.h"
#include "core/testing/TestNames.h"
#include "platform/log/SystemLog.h"

namespace cadrillo::testsupport {

// Pictures in the plain PPM format (P6, 8 bits), enough for tests to give the model
// real image files without an image library.
class PPMImage : public ArtImage {
  public:
    PPMImage(int width, int height, std::vector<RGBColor> pixels)
        : width_(width), height_(height), pixels_(std::move(pixels)) {}
    int width() const override { return width_; }
    int height() const override { return height_; }
    std::vector<RGBColor> pixels(int side) const override { return resampled(side, side); }
    // The picture resampled to w × h by nearest neighbours.
    std::vector<RGBColor> resampled(int w, int h) const {
        std::vector<RGBColor> out;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                out.push_back(
                    pixels_[static_cast<std::size_t>((y * height_ / h) * width_ + x * width_ / w)]);
        return out;
    }

  private:
    int width_;
    int height_;
    std::vector<RGBColor> pixels_;
};

// A 1 x 1 PNG, the smallest file the library takes for cover art.
inline const std::string onePixelPNG(
    "\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x01\0\0\0\x01\x08\x02\0\0\0\x90wS\xde\0\0\0\x0cIDATx"
    "\x9c\x63\xf8\xcf\xc0\0\0\x03\x01\x01\0\xc9\xfe\x92\xef\0\0\0\0IEND\xae\x42\x60\x82",
    69);

inline void writePPM(const fs::path& file, int width, int height, RGBColor color) {
    std::string bytes = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
    for (int i = 0; i < width * height; ++i) {
        bytes += static_cast<char>(color.red * 255);
        bytes += static_cast<char>(color.green * 255);
        bytes += static_cast<char>(color.blue * 255);
    }
    writeFile(file, bytes);
}

class PPMImages : public ArtImageLoader {
  public:
    std::shared_ptr<const ArtImage> thumbnail(const fs::path& file,
                                              int largestSide) const override {
        {
            std::lock_guard lock(mutex_);
            ++loads_;
        }
        std::ifstream in(file, std::ios::binary);
        std::string magic;
        int width = 0, height = 0, depth = 0;
        if (!(in >> magic >> width >> height >> depth) || magic != "P6" || depth != 255 ||
            width <= 0 || height <= 0)
            return nullptr;
        in.get();
        std::vector<RGBColor> pixels;
        for (int i = 0; i < width * height; ++i) {
            unsigned char rgb[3];
            if (!in.read(reinterpret_cast<char*>(rgb), 3)) return nullptr;
            pixels.push_back({rgb[0] / 255.0, rgb[1] / 255.0, rgb[2] / 255.0});
        }
        PPMImage full(width, height, pixels);
        const int side = std::min(largestSide, std::max(width, height));
        const double scale = static_cast<double>(side) / std::max(width, height);
        const int w = std::max(1, static_cast<int>(width * scale));
        const int h = std::max(1, static_cast<int>(height * scale));
        return std::make_shared<PPMImage>(w, h, full.resampled(w, h));
    }
    int loads() const {
        std::lock_guard lock(mutex_);
        return loads_;
    }

  private:
    mutable std::mutex mutex_;
    mutable int loads_ = 0;
};

// Settings that refuse to keep one key, as a settings store that cannot write would.
class RefusingDefaults : public MemoryDefaults {
  public:
    explicit RefusingDefaults(std::string refused) : refused_(std::move(refused)) {}
    void setData(std::string_view key, std::string_view bytes) override {
        if (key == refused_) throw std::runtime_error("The settings could not be saved.");
        MemoryDefaults::setData(key, bytes);
    }

  private:
    std::string refused_;
};

class AppModelTest : public ::testing::Test {
  protected:
    AppModelTest() {
        SystemLog::setSink([this](SystemLog::Level, std::string_view line) {
            std::lock_guard lock(logMutex);
            logLines.emplace_back(line);
        });
    }
    ~AppModelTest() override {
        models.reset();
        model = nullptr;
        pool.waitForDone();
        SystemLog::setSink({});
    }

    AppModel::Services services() {
        AppModel::Services s;
        s.defaults = defaults.get();
        s.clock = clock;
        s.pool = &pool;
        s.images = images;
        s.applicationData = dir / "data";
        s.workFolder = dir / "work";
        s.environment = {{"HOME", (dir / "home").string()}};
        return s;
    }

    // The handle and its companions, as the application makes them.
    AppModel& makeModel() { return makeModel(services()); }
    AppModel& makeModel(AppModel::Services s) {
        models.reset();
        models = std::make_unique<LibraryModels>(std::move(s));
        model = &models->model;
        return *model;
    }

    // Lets every background task finish and every result come back, without moving time.
    void settle() {
        for (int round = 0; round < 1000; ++round) {
            pool.waitForDone();
            QCoreApplication::sendPostedEvents();
            if (pool.activeThreadCount() == 0) {
                QCoreApplication::sendPostedEvents();
                if (pool.activeThreadCount() == 0) return;
            }
        }
        FAIL() << "background work did not settle";
    }

    // Waits for the future without moving time; fails when it needs time to pass.
    template <class T>
    void await(const QFuture<T>& future) {
        for (int round = 0; round < 100 && !future.isFinished(); ++round)
            settle();
        ASSERT_TRUE(future.isFinished()) << "the operation waits for time to pass";
    }

    // Waits for the future, moving time to each wait it starts.
    template <class T>
    void awaitWithTime(const QFuture<T>& future, int maxSteps = 10000) {
        ASSERT_TRUE(settleWithTime([&] { return future.isFinished(); }, maxSteps));
    }

    // Lets background work settle, moving time to each wait it starts, until `done` holds;
    // false when it still doesn't after `maxSteps` moves.
    bool settleWithTime(const std::function<bool()>& done, int maxSteps = 10000) {
        for (int step = 0; step < maxSteps && !done(); ++step) {
            settle();
            if (!done()) clock->advanceToNext();
        }
        return done();
    }

    // A library folder with its standard folders, and a handle to edit it directly.
    Library makeLibrary(const fs::path& folder) {
        Library library(folder, nullptr, AppModel::readTimeout);
        PackageFolders(library).createStandardFolders();
        return library;
    }

    std::vector<std::string> log() {
        std::lock_guard lock(logMutex);
        return logLines;
    }

    TempDir dir;
    std::unique_ptr<MemoryDefaults> defaults = std::make_unique<MemoryDefaults>();
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::shared_ptr<PPMImages> images = std::make_shared<PPMImages>();
    QThreadPool pool;
    std::unique_ptr<LibraryModels> models;
    AppModel* model = nullptr;

    std::mutex logMutex;
    std::vector<std::string> logLines;
};

}  // namespace cadrillo::testsupport
