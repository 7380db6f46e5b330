#pragma once

// The failures of multitrack sessions, each with the one sentence the user is shown.

#include <optional>
#include <string>

#include "core/model/UUID.h"
#include "core/model/UserError.h"

namespace cadrillo {

class DAWError : public UserError {
  public:
    enum class Kind { unreadableClip, refused, unreadable, missing, tooMany };
    // The refusal of an edit list made against a revision the store has moved past.
    static constexpr const char* revisionMovedMessage =
        "This session changed. Reload it and try again.";

    // The notes or Drummer settings in the clip's file can't be read.
    static DAWError unreadableClip(const UUID& clip);
    // An edit or a file name refused; the message is shown as it is.
    static DAWError refused(std::string message);
    static DAWError unreadable();
    static DAWError missing();
    static DAWError tooMany();

    Kind kind() const { return kind_; }
    // The clip of unreadableClip.
    const std::optional<UUID>& clip() const { return clip_; }
    std::string errorDescription() const { return what(); }

    // The same case and, for the first two, the same payload.
    friend bool operator==(const DAWError& a, const DAWError& b) {
        return a.kind_ == b.kind_ && a.clip_ == b.clip_ &&
               (a.kind_ != Kind::refused || std::string(a.what()) == b.what());
    }

  private:
    DAWError(Kind kind, const std::string& message, std::optional<UUID> clip = std::nullopt)
        : UserError(message), kind_(kind), clip_(clip) {}

    Kind kind_;
    std::optional<UUID> clip_;
};

}  // namespace cadrillo
