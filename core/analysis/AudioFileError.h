#pragma once

// An audio file that could not be opened or decoded as audio. The message is the audio
// library's own text, or our own for a file whose format makes no sense.

#include <string>

#include "core/model/UserError.h"

namespace cadrillo {

class AudioFileError : public UserError {
  public:
    AudioFileError(std::string file, const std::string& message)
        : UserError(message), file_(std::move(file)) {}

    // The file's last path component.
    const std::string& file() const { return file_; }

    // The file opened but its audio cannot be laid out in memory (no channels, no rate).
    static AudioFileError corrupt(const std::string& file) {
        return AudioFileError(file, "The file “" + file +
                                        "” couldn’t be opened because it isn’t in the "
                                        "correct format.");
    }

  private:
    std::string file_;
};

}  // namespace cadrillo
