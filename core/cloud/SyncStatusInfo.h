#pragma once

// Where syncing stands, as the sync driver keeps it and the settings and status screens
// show it, with the sentences sync stops with.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/model/Date.h"
#include "core/model/EnumCoding.h"

namespace cadrillo {

// Where syncing stands.
enum class SyncPhase { off, syncing, idle, offline, signedOut, error };

template <>
struct EnumNames<SyncPhase> {
    static constexpr std::array<std::pair<SyncPhase, std::string_view>, 6> cases{{
        {SyncPhase::off, "off"},
        {SyncPhase::syncing, "syncing"},
        {SyncPhase::idle, "idle"},
        {SyncPhase::offline, "offline"},
        {SyncPhase::signedOut, "signedOut"},
        {SyncPhase::error, "error"},
    }};
};

// The status of syncing that the driver keeps and the screens show. A new value holds
// the starting state: off, nothing refused or unreadable, no pass finished yet.
struct SyncStatusInfo {
    SyncPhase phase = SyncPhase::off;
    std::map<std::string, std::string> refused;     // path → the refusal's reason
    std::map<std::string, std::string> unreadable;  // path → why the scan could not read it
    std::int64_t keptBoth = 0;                      // conflict copies made since the start
    std::vector<std::string> caseClashes;
    std::optional<Date> lastSyncedAt;
    std::optional<std::string> stoppedBecause;  // the sentence to show, if any

    friend bool operator==(const SyncStatusInfo&, const SyncStatusInfo&) = default;
};

// The sentences the sync side stops with.
namespace SyncStopReason {
inline constexpr std::string_view otherAccount = "This library belongs to another account.";
inline constexpr std::string_view unreadableNotes =
    "Sync can't read its notes about this library, so it stopped instead of risking your songs.";
inline constexpr std::string_view notAccountLibrary =
    "Sync only runs on your account's own library.";
}  // namespace SyncStopReason

}  // namespace cadrillo
