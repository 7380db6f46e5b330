#pragma once

// The session list of a song's multitrack model and the picker's operations on it: listing,
// opening, creating, renaming, deleting and closing sessions. File work runs on the pool;
// opening one replaces the model's session, plan and sound. A companion of the model,
// keeping its own list.

#include <QFuture>

#include <optional>
#include <string>
#include <vector>

#include "core/multitrack/DAWSession.h"

namespace cadrillo {

class DAWModel;

class DAWSessionList {
  public:
    explicit DAWSessionList(DAWModel& model) : model_(model) {}

    const std::vector<DAWSessionSummary>& sessions() const { return sessions_; }
    QFuture<void> loadSessions();
    QFuture<void> openSession(const std::string& folder, bool keepHistory);
    QFuture<void> createSession(std::optional<std::string> name = std::nullopt);
    QFuture<void> renameSession(const std::string& folder, const std::string& name);
    QFuture<void> deleteSession(const std::string& folder);
    void closeSession();

  private:
    DAWModel& model_;
    std::vector<DAWSessionSummary> sessions_;
};

}  // namespace cadrillo
