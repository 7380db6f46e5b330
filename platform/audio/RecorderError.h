#pragma once

#include <string_view>

#include "core/model/UserError.h"

namespace cadrillo {

// What the take recorder refuses with, in the user's words.
class RecorderError : public UserError {
  public:
    enum class Kind { noInput };

    static constexpr std::string_view noInputMessage =
        "No microphone or audio input was found. Check Settings › Sound › Input.";

    explicit RecorderError(Kind kind) : UserError(std::string(noInputMessage)), kind_(kind) {}
    Kind kind() const { return kind_; }

  private:
    Kind kind_;
};

}  // namespace cadrillo
