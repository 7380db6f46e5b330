#pragma once

// The sign-in methods the sign-in screen offers, in its order; the chosen one goes to
// the service's sign-in page as "method".

#include <array>
#include <string_view>
#include <utility>

#include "core/model/EnumCoding.h"

namespace cadrillo {

enum class CloudSignInMethod { google, email, apple };

template <>
struct EnumNames<CloudSignInMethod> {
    static constexpr std::array<std::pair<CloudSignInMethod, std::string_view>, 3> cases{{
        {CloudSignInMethod::google, "google"},
        {CloudSignInMethod::email, "email"},
        {CloudSignInMethod::apple, "apple"},
    }};
};

}  // namespace cadrillo
