#pragma once

// The cloud account's tokens: the server's reply as it arrives, and the tokens as the
// client holds them with the moment a refresh falls due, a little before expiry.

#include <chrono>
#include <string>

#include "core/model/Date.h"
#include "core/model/JSONValue.h"

namespace cadrillo {

// The reply of "auth/app/token" and "auth/app/refresh"; all three keys required.
struct CloudTokenReply {
    std::string accessToken;   // "access_token"
    std::string refreshToken;  // "refresh_token"
    double expiresIn = 0;      // "expires_in": seconds from the reply's arrival

    static CloudTokenReply fromJSON(const JSONValue& value);
    JSONValue toJSON() const;

    friend bool operator==(const CloudTokenReply&, const CloudTokenReply&) = default;
};

// The tokens as the client holds them.
struct CloudTokens {
    std::string access;
    std::string refresh;
    Date expiresAt;

    // A refresh is due this long before the access token expires.
    static constexpr std::chrono::seconds refreshMargin{60};

    static CloudTokens fromReply(const CloudTokenReply& reply, Date arrived);
    bool needsRefresh(Date now) const { return now >= expiresAt - refreshMargin; }

    friend bool operator==(const CloudTokens&, const CloudTokens&) = default;
};

}  // namespace cadrillo
