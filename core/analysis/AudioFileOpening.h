#pragma once

// The one way the analysers open audio files, so that a cloud file still arriving as an
// empty placeholder is told apart from a broken one and reported as such.

#include <filesystem>
#include <memory>
#include <string>

#include "core/analysis/AudioFileReader.h"
#include "core/model/UserError.h"

namespace cadrillo::AudioFileOpening {

// A file that exists with zero bytes: a cloud copy whose contents are still arriving.
class StillArriving : public UserError {
  public:
    explicit StillArriving(std::string file)
        : UserError("“" + file + "” is still downloading. Try again in a moment."),
          file_(std::move(file)) {}

    // The file's last path component.
    const std::string& file() const { return file_; }

    friend bool operator==(const StillArriving& a, const StillArriving& b) {
        return a.file_ == b.file_;
    }

  private:
    std::string file_;
};

// True when the file exists and the file system reports 0 bytes. Never fails.
bool isStillArriving(const std::filesystem::path& file);

// The one door through which audio files are opened: StillArriving for a file still
// arriving, otherwise the opener's reader or its error, unchanged.
std::unique_ptr<AudioFileReader> open(const std::filesystem::path& file,
                                      const AudioFileOpener& opener);

}  // namespace cadrillo::AudioFileOpening
