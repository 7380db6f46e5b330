/*
 * Converts the token reply from and to JSON, and turns its relative lifetime into a fixed expiry
 * moment that later checks can compare with the clock.
 */
#include "core/cloud/CloudTokens.h"

#include <algorithm>
#include <cmath>

#include "core/model/RecordCoding.h"

namespace cadrillo {

CloudTokenReply CloudTokenReply::fromJSON(const JSONValue& value) {
    const RecordReader reader(value);
    CloudTokenReply reply;
    reply.accessToken = reader.require<std::string>("access_token");
    reply.refreshToken = reader.require<std::string>("refresh_token");
    reply.expiresIn = reader.require<double>("expires_in");
    // Clamping leaves NaN as it is, and NaN has no meaning as a duration, so it is stopped here.
    if (!std::isfinite(reply.expiresIn)) throw DecodingError("expires_in is not finite");
    return reply;
}

JSONValue CloudTokenReply::toJSON() const {
    RecordWriter writer;
    writer.set("access_token", accessToken);
    writer.set("refresh_token", refreshToken);
    writer.set("expires_in", expiresIn);
    return std::move(writer).finish();
}

CloudTokens CloudTokens::fromReply(const CloudTokenReply& reply, Date arrived) {
    // A lifetime beyond what a date can hold is clamped a century out.
    const double seconds = std::clamp(reply.expiresIn, -3.2e9, 3.2e9);
    const auto lifetime =
        std::chrono::duration_cast<Date::duration>(std::chrono::duration<double>(seconds));
    // With expires_in 3600 and arrival at 12:00, expiry is 13:00 and needsRefresh() turns true at
    // 12:59.
    return {reply.accessToken, reply.refreshToken, arrived + lifetime};
}

}  // namespace cadrillo
