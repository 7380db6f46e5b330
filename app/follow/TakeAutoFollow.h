#pragma once

// The automatic following of current takes that were never followed, for the takes'
// follow job (TakeFollowing::autoFollowing).

#include <QObject>

#include <set>
#include <string>
#include <vector>

#include "app/base/AppClock.h"
#include "core/model/UUID.h"

namespace cadrillo {

class AppModel;
class TakeFollowing;
class TakesModel;

class TakeAutoFollow : public QObject {
  public:
    static constexpr AppClock::Duration autoFollowDelay = std::chrono::seconds(5);
    static constexpr AppClock::Duration autoFollowInterval = std::chrono::seconds(10);

    TakeAutoFollow(AppModel& model, TakesModel& takes, TakeFollowing& following);

    // Takes followed automatically so far, and takes whose results the user cleared.
    const std::set<UUID>& autoFollowTried() const { return tried_; }
    // A take no automatic pass follows from now on.
    void markTried(const UUID& takeID) { tried_.insert(takeID); }
    // Automatic following, started once per process unless one of the launch arguments
    // (the first being the program) contains "SelfTest" or "debug" or begins with
    // "-autoplay": a pass 5 s on, then every 10 s.
    void autoFollow(const std::vector<std::string>& arguments);
    // One pass: follows the first song's current take that was never followed.
    void autoFollowPass();

  private:
    void autoFollowTick();

    AppModel& model_;
    TakesModel& takes_;
    TakeFollowing& following_;
    std::set<UUID> tried_;
    bool loop_ = false;
};

}  // namespace cadrillo
