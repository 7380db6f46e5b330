#pragma once

// The merge of one path that changed on both sides: texts line by line, records value
// by value, anything else kept as two files.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace cadrillo {

struct SyncMergeOutcome {
    // The merged bytes; `losing` is the full text of the side whose changes gave way,
    // none when the merge was clean.
    struct Merged {
        std::string bytes;
        std::optional<std::string> losing;
        friend bool operator==(const Merged&, const Merged&) = default;
    };
    // No merge: both versions stay, as separate files.
    struct KeepBoth {
        friend bool operator==(const KeepBoth&, const KeepBoth&) = default;
    };

    std::variant<Merged, KeepBoth> value;

    static SyncMergeOutcome merged(std::string bytes, std::optional<std::string> losing) {
        return {Merged{std::move(bytes), std::move(losing)}};
    }
    static SyncMergeOutcome keepBoth() { return {KeepBoth{}}; }
    bool isKeepBoth() const { return std::holds_alternative<KeepBoth>(value); }
    const Merged* asMerged() const { return std::get_if<Merged>(&value); }

    friend bool operator==(const SyncMergeOutcome&, const SyncMergeOutcome&) = default;
};

namespace SyncMergeStep {

// Local and remote may each be at most this long; the base is not measured.
inline constexpr std::size_t maxMergeBytes = 10'000'000;
// The label of the conflict copy the driver keeps beside a merged file.
inline constexpr std::string_view thisDeviceLabel = "from this device";

// Never throws: every failure is keepBoth.
SyncMergeOutcome merge(std::string_view kind, const std::optional<std::string>& base,
                       const std::string& local, const std::string& remote, bool localIsNewer);

// "folder/stem (label).ext", or "(label n)" from 2 while that path is taken.
std::string conflictCopyPath(std::string_view path, std::string_view label,
                             const std::function<bool(const std::string&)>& isTaken);

}  // namespace SyncMergeStep

}  // namespace cadrillo
