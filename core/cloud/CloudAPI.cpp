/*
 * Sends account requests with the shared AuthClient's bearer token and turns the answers into
 * values, errors or texts to show. The readers and call both go through send, which handles a 401
 * and the gateway statuses before anyone looks at the body. The readers then hand the reply to
 * readReply, which throws unless it is a 200 that decodes. An account action must not throw, so
 * call catches what send throws and picks a text by the kind of error.
 */
#include "core/cloud/CloudAPI.h"

#include <unicode/uchar.h>

#include "core/cloud/CloudError.h"
#include "core/cloud/CloudURL.h"
#include "core/model/LibraryJSON.h"
#include "core/model/RecordCoding.h"
#include "core/model/UserDefaults.h"
#include "core/text/CodePoints.h"

namespace cadrillo {

namespace {

// The body of an accepted reader call, or CloudError::unreachable.
template <class Read>
auto readReply(const CloudReply& reply, Read read) {
    // A 404 or a 204 ends here too; send has already dealt with 401, 502, 503 and 504.
    if (reply.status != 200) throw CloudError::unreachable();
    // Parsing and reading share this block, so text that is not JSON and JSON without a required
    // key end the same way. Only DecodingError is translated; other exceptions pass through.
    try {
        return read(JSONValue::parse(reply.body));
    } catch (const DecodingError&) {
        throw CloudError::unreachable();
    }
}

// Both fields empty means the body told nothing, which call treats as not accepted.
struct ActionReply {
    std::optional<bool> ok;
    std::optional<std::string> error;
};

// A body that is not an object, or holds "ok" or "error" of the wrong type, says nothing.
ActionReply actionReply(const std::string& body) {
    try {
        const JSONValue value = JSONValue::parse(body);
        if (!value.isObject()) return {};
        ActionReply reply;
        // A null counts as a missing key, while another type than bool discards the whole reply,
        // including a readable "error".
        if (const auto* ok = value.find("ok"); ok && !ok->isNull()) {
            if (!ok->isBool()) return {};
            reply.ok = *ok->asBool();
        }
        if (const auto* error = value.find("error"); error && !error->isNull()) {
            // This also drops an "ok" already read, so {"ok":true,"error":5} does not count as
            // accepted.
            if (!error->isString()) return {};
            reply.error = *error->asString();
        }
        return reply;
    } catch (const DecodingError&) {
        return {};
    }
}

}  // namespace

std::optional<std::string> CloudAPI::baseURL(const UserDefaults& defaults) {
    // A missing setting and one that isServiceBase refuses look the same to the caller: none.
    auto url = defaults.data(baseURLKey);
    if (!url || !CloudURL::isServiceBase(*url)) return std::nullopt;
    return url;
}

bool CloudAPI::isConfigured(const UserDefaults& defaults) {
    return baseURL(defaults).has_value();
}

CloudAPI::CloudAPI(std::shared_ptr<AuthClient> auth, std::shared_ptr<const CloudSession> session)
    : auth_(std::move(auth)), session_(std::move(session)) {}

CloudReply CloudAPI::send(const std::string& method, const std::string& path,
                          const std::optional<std::string>& body,
                          const std::optional<std::string>& contentType,
                          std::stop_token stop) const {
    // The token is kept here because refresh must be told which one was refused.
    std::string token = auth_->accessToken(auth_->now());
    bool retried = false;
    for (;;) {
        // Built anew on each pass, since the Authorization header holds the token and a refresh
        // changes it.
        CloudRequest request = auth_->endpoints().authorizedRequest(method, path, body, token);
        // Replaces the "application/json" that authorizedRequest sets with a body; without a body
        // the given type is ignored.
        if (contentType && body) request.headers["Content-Type"] = *contentType;
        CloudReply reply = AuthClient::send(request, *session_, stop);
        // Thrown without a second try, and the tokens stay held: a gateway failure says nothing
        // about the sign-in.
        if (reply.status == 502 || reply.status == 503 || reply.status == 504)
            throw CloudError::unreachable();
        if (reply.status != 401) return reply;
        // The refreshed token was refused as well, so another refresh would only loop; the sign-in
        // is dropped before the caller hears of it.
        if (retried) {
            auth_->forgetTokens();
            throw CloudError::signedOut();
        }
        token = auth_->refresh(token).access;
        retried = true;
    }
}

CloudMe CloudAPI::me(std::stop_token stop) const {
    return readReply(send("GET", "api/me", std::nullopt, std::nullopt, std::move(stop)),
                     [](const JSONValue& value) { return CloudMe::fromJSON(value); });
}

std::vector<CloudDevice> CloudAPI::devices(std::stop_token stop) const {
    return readReply(send("GET", "api/me/devices", std::nullopt, std::nullopt, std::move(stop)),
                     [](const JSONValue& value) {
                         return RecordReader(value).require<std::vector<CloudDevice>>("devices");
                     });
}

std::vector<std::string> CloudAPI::emails(std::stop_token stop) const {
    return readReply(send("GET", "api/me/emails", std::nullopt, std::nullopt, std::move(stop)),
                     [](const JSONValue& value) {
                         const auto* backups = RecordReader(value).value("backups");
                         const auto* list = backups ? backups->asArray() : nullptr;
                         // A missing "backups" and one that is not an array both end here, and
                         // readReply turns the error into unreachable.
                         if (!list) throw DecodingError("no backups");
                         std::vector<std::string> addresses;
                         for (const auto& entry : *list)
                             addresses.push_back(RecordReader(entry).require<std::string>("email"));
                         return addresses;
                     });
}

std::optional<std::string> CloudAPI::call(const std::string& method, const std::string& path,
                                          const JSONObject& json, std::stop_token stop) const {
    // Declared outside the try because the answer is judged after it.
    CloudReply reply;
    try {
        const std::string body = LibraryJSONEncoder({.pretty = false}).encode(JSONValue(json));
        reply = send(method, path, body, std::nullopt, std::move(stop));
    } catch (const CloudError& error) {
        // A lost sign-in is not a connection problem, so it gets the general text; the other kinds
        // of CloudError get couldNotReach.
        return std::string(error.kind() == CloudError::Kind::signedOut ? didNotWork
                                                                       : couldNotReach);
    } catch (...) {
        return std::string(couldNotReach);
    }
    const ActionReply answer = actionReply(reply.body);
    // Both conditions are needed: a 200 with {"ok":false,"error":"bad_code"} falls through to
    // didNotWork, while "Wrong code" as the error would be shown as it is, whatever the status.
    if (reply.status == 200 && answer.ok == true) return std::nullopt;
    // A one-word code is for programs; only a sentence is meant for the user.
    if (answer.error && answer.error->find(' ') != std::string::npos) return answer.error;
    return std::string(didNotWork);
}

std::string CloudAPI::deviceSignOutPath(std::string_view deviceID) {
    std::string encoded;
    for (const text::CodePoint c : text::CodePoints(deviceID)) {
        // The id fills one path segment, so characters such as "/" and "?" go through escapedBytes
        // instead of being copied. Validity is tested first, so bytes that form no code point are
        // escaped too.
        if (c.isValid() &&
            (U_GET_GC_MASK(c.value) & (U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK)) != 0)
            encoded += c.bytes;
        else
            encoded += CloudURL::escapedBytes(c.bytes);
    }
    return "api/me/devices/" + encoded + "/sign-out";
}

}  // namespace cadrillo
