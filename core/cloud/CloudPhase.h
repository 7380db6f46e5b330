#pragma once

// Where the cloud gate stands. `checking` and `offline` come only from the account
// model; the others also from an account record (CloudMe::phase).

#include <array>
#include <string_view>
#include <utility>

#include "core/model/EnumCoding.h"

namespace cadrillo {

enum class CloudPhase { checking, signedOut, age, moveIn, ready, offline, deleting };

template <>
struct EnumNames<CloudPhase> {
    static constexpr std::array<std::pair<CloudPhase, std::string_view>, 7> cases{{
        {CloudPhase::checking, "checking"},
        {CloudPhase::signedOut, "signedOut"},
        {CloudPhase::age, "age"},
        {CloudPhase::moveIn, "moveIn"},
        {CloudPhase::ready, "ready"},
        {CloudPhase::offline, "offline"},
        {CloudPhase::deleting, "deleting"},
    }};
};

// The one state of an account that has no sign-in.
enum class CloudAccount { signedOut };

namespace CloudFeature {
// Cloud features are switched by the caller's own flag.
constexpr bool isEnabled(bool flag) {
    return flag;
}
}  // namespace CloudFeature

}  // namespace cadrillo
