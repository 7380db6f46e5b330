#pragma once

// What the take recorder refuses with, in the user's words.

#include <cerrno>
#include <string_view>
#include <system_error>

#include "core/model/UserError.h"

namespace cadrillo {

class RecorderError : public UserError {
  public:
    enum class Kind {
        noInput,
        diskFull,     // the recording's files found no room
        cannotWrite,  // they couldn't be made for another reason
    };

    static constexpr std::string_view noInputMessage =
        "No microphone or audio input was found. Check Settings › Sound › Input.";
    static constexpr std::string_view diskFullMessage =
        "The disk is full. Free some space, then record again.";
    static constexpr std::string_view cannotWriteMessage =
        "Cadrillo couldn't make the recording's file in its Recording folder.";

    explicit RecorderError(Kind kind) : UserError(std::string(message(kind))), kind_(kind) {}
    Kind kind() const { return kind_; }

    // A write that failed for want of room: the recorders say so in plain words rather
    // than with the file's path and the error's code.
    static bool isDiskFull(const std::exception& error) {
        const auto* system = dynamic_cast<const std::system_error*>(&error);
        return system && (system->code() == std::errc::no_space_on_device ||
                          system->code().value() == EDQUOT);
    }

  private:
    static std::string_view message(Kind kind) {
        switch (kind) {
            case Kind::noInput:
                return noInputMessage;
            case Kind::diskFull:
                return diskFullMessage;
            case Kind::cannotWrite:
                return cannotWriteMessage;
        }
        return noInputMessage;
    }

    Kind kind_;
};

}  // namespace cadrillo
