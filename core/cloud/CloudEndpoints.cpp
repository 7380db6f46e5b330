/*
 * Builds the cloud client's requests and the sign-in page address as plain values; nothing is sent
 * here. Each request starts in the request helper, which sets the method, the URL under the base
 * and the Accept header. A JSON body and a bearer token are then added where the call needs them.
 * The sign-in address also carries the device name, after CloudDeviceName::clean has reduced it to
 * plain characters.
 */
#include "core/cloud/CloudEndpoints.h"

#include <unicode/uchar.h>

#include "core/model/JSONValue.h"
#include "core/model/LibraryJSON.h"
#include "core/text/CodePoints.h"
#include "core/text/Unicode.h"

namespace cadrillo {

namespace {

std::string compactJSON(JSONObject object) {
    return LibraryJSONEncoder({.pretty = false}).encode(JSONValue(std::move(object)));
}

CloudRequest request(const CloudEndpoints& endpoints, std::string method, std::string_view path) {
    CloudRequest r;
    r.method = std::move(method);
    r.url = endpoints.url(path);
    r.headers["Accept"] = "application/json";
    return r;
}

// Sets the type along with the body, so a request without a body carries no Content-Type.
// CloudAPI::send may overwrite the header afterwards.
void setJSONBody(CloudRequest& r, std::string body) {
    r.headers["Content-Type"] = "application/json";
    r.body = std::move(body);
}

void authorize(CloudRequest& r, const std::string& token) {
    r.headers["Authorization"] = "Bearer " + token;
}

// A cluster is kept when it starts with a letter or a number, or is one of the few
// punctuation marks a computer's name commonly holds.
bool keepsCluster(std::string_view cluster) {
    // Each mark is compared with the whole cluster, so a hyphen with a combining accent on it does
    // not match.
    static constexpr std::string_view marks[] = {" ", "\u2019", "'", "-", ".", "_", "(", ")"};
    for (auto mark : marks)
        if (cluster == mark) return true;
    // Only the first code point decides: "e" followed by a combining acute is kept whole, while an
    // emoji or a combining mark standing alone is dropped.
    const text::CodePoint c = text::codePointAt(cluster, 0);
    if (!c.isValid()) return false;
    return (U_GET_GC_MASK(c.value) & (U_GC_L_MASK | U_GC_N_MASK)) != 0;
}

}  // namespace

std::string CloudEndpoints::url(std::string_view path,
                                const std::vector<CloudURL::QueryItem>& items) const {
    return CloudURL::appending(base, path, items).value_or(base);
}

CloudRequest CloudEndpoints::tokenRequest(const std::string& code,
                                          const std::string& verifier) const {
    CloudRequest r = request(*this, "POST", "auth/app/token");
    setJSONBody(r, compactJSON({{"code", code}, {"code_verifier", verifier}}));
    return r;
}

CloudRequest CloudEndpoints::refreshRequest(const std::string& refreshToken) const {
    CloudRequest r = request(*this, "POST", "auth/app/refresh");
    setJSONBody(r, compactJSON({{"refresh_token", refreshToken}}));
    return r;
}

CloudRequest CloudEndpoints::signOutRequest(const std::string& accessToken) const {
    CloudRequest r = request(*this, "POST", "auth/app/sign-out");
    // The body is an empty object; only the bearer token tells which sign-in to end.
    setJSONBody(r, compactJSON({}));
    authorize(r, accessToken);
    return r;
}

CloudRequest CloudEndpoints::meRequest(const std::string& accessToken) const {
    CloudRequest r = request(*this, "GET", "api/me");
    authorize(r, accessToken);
    return r;
}

CloudRequest CloudEndpoints::authorizedRequest(const std::string& method, std::string_view path,
                                               const std::optional<std::string>& body,
                                               const std::string& token) const {
    CloudRequest r = request(*this, method, path);
    authorize(r, token);
    if (body) setJSONBody(r, *body);
    return r;
}

std::string CloudEndpoints::signInURL(CloudSignInMethod method, const std::string& challenge,
                                      const std::string& state,
                                      const std::optional<std::string>& deviceName) const {
    // The challenge must come from the verifier later given to tokenRequest, and the state must be
    // kept, because CloudCallback::parse compares the callback with it.
    std::vector<CloudURL::QueryItem> items{
        {"method", std::string(enumName(method))},
        {"code_challenge", challenge},
        {"state", state},
    };
    if (deviceName)
        if (auto device = CloudDeviceName::clean(*deviceName))
            items.emplace_back("device", *device);
    return url("auth/app/sign-in", items);
}

// For example "🎸 Ann's Mac!" loses the guitar and the exclamation mark, leaving " Ann's Mac", and
// trimming gives "Ann's Mac".
std::optional<std::string> CloudDeviceName::clean(std::string_view name) {
    std::string kept;
    std::size_t count = 0;
    for (auto cluster : text::graphemes(name)) {
        if (!keepsCluster(cluster)) continue;
        // The limit counts kept clusters, not bytes, and dropped ones do not use it up. Stopping
        // between clusters never splits a character from its accents.
        if (count == maxLength) break;
        kept += cluster;
        ++count;
    }
    // Trimming comes after the cut, so outer spaces count toward the limit and the result can be
    // shorter than 64.
    const std::string_view trimmed = text::trimWhite(kept);
    if (trimmed.empty()) return std::nullopt;
    return std::string(trimmed);
}

}  // namespace cadrillo
