/*
 * Speaks the sync service's protocol over a transport: reading the change feed, asking which
 * contents are missing, uploading and downloading them by hash, and committing file versions.
 * Every call goes through send(), which sorts out signed-out and transient failures, so the
 * callers see only replies that carry a decision. Those are then judged by errorCode(), by the
 * stricter answer(), or by the method itself where a status such as 409 or 413 has its own
 * meaning. The client keeps no progress between calls.
 */
#include "core/cloud/SyncClient.h"

#include <algorithm>

#include "core/cloud/CloudError.h"
#include "core/model/LibraryJSON.h"
#include "core/model/RecordCoding.h"
#include "core/model/UserError.h"

namespace cadrillo {

namespace {

// A body that does not parse, holds too many values or is not an object gives the same empty
// result; the callers decide whether that is a failure.
std::optional<JSONObject> replyObject(const std::string& body) {
    try {
        JSONValue value = JSONValue::parse(body, SyncClient::maxReplyValues);
        if (auto* object = value.asObject()) return std::move(*object);
    } catch (const DecodingError&) {
    }
    return std::nullopt;
}

// The pointer leads into the object and is valid only as long as that object lives unchanged.
const JSONValue* member(const JSONObject& object, std::string_view key) {
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &it->second;
}

std::string errorText(const std::optional<JSONObject>& object) {
    if (object)
        if (const auto* error = member(*object, "error"); error && error->isString())
            return *error->asString();
    return "unknown";
}

// The object of an accepted reply; a status other than 200, or "ok": false, is refused.
JSONObject errorCode(const CloudReply& reply) {
    std::optional<JSONObject> object = replyObject(reply.body);
    if (reply.status == 200) {
        // Only an explicit false refuses a 200: a missing "ok" or an undecodable body passes, the
        // latter as an empty object. {"ok": false, "error": "x"} throws refused(200, "x").
        const auto* ok = object ? member(*object, "ok") : nullptr;
        if (!(ok && ok->isBool() && !*ok->asBool())) return object.value_or(JSONObject{});
    }
    throw SyncError::refused(reply.status, errorText(object));
}

// The object of a 200 reply that must hold an answer: a body that does not decode is
// damaged on its way, which is no answer at all (a transient failure, tried again on the
// next pass), never an empty one.
JSONObject answer(const CloudReply& reply) {
    if (reply.status == 200 && !replyObject(reply.body)) throw SyncError::offline();
    return errorCode(reply);
}

// The refusal of a 413 answer to an upload.
std::string tooLargeReason(const CloudReply& reply) {
    // Only the error text "space" is told apart; any other text, or an unreadable body, counts as
    // "too-big".
    const auto object = replyObject(reply.body);
    return errorText(object) == "space" ? "space" : "too-big";
}

}  // namespace

// A part size of at least 1 guarantees that the loop in uploadParts() moves forward; with 0 it
// would never end.
SyncClient::SyncClient(std::shared_ptr<const SyncTransport> transport, std::int64_t singleMax,
                       std::int64_t partSize)
    : transport_(std::move(transport)),
      singleMax_(singleMax),
      partSize_(std::max<std::int64_t>(partSize, 1)) {}

// Capital hex digits are refused, so that one content has one spelling of its hash.
bool SyncClient::isHash(std::string_view text) {
    return text.size() == 64 && std::all_of(text.begin(), text.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

// JSON takes precedence over bytes, and with neither the request has no body. Statuses such as
// 200, 409 and 413 are returned for the caller to judge.
CloudReply SyncClient::send(const std::string& method, const std::string& path,
                            const std::optional<JSONObject>& json,
                            std::optional<std::string_view> bytes, std::stop_token stop) const {
    std::optional<std::string> body;
    std::optional<std::string> contentType;
    if (json) {
        body = LibraryJSONEncoder({.pretty = false}).encode(JSONValue(*json));
        contentType = "application/json";
    } else if (bytes) {
        body = std::string(*bytes);
        contentType = "application/octet-stream";
    }
    CloudReply reply;
    try {
        reply = transport_->send(method, path, body, contentType, std::move(stop));
    } catch (const Cancelled&) {
        // Passed on as it is, so that a stop is not mistaken for a lost connection.
        throw;
    } catch (const CloudError& error) {
        if (error.kind() == CloudError::Kind::signedOut) throw SyncError::signedOut();
        throw SyncError::offline();
    } catch (const std::exception&) {
        throw SyncError::offline();
    }
    if (reply.status == 401) throw SyncError::signedOut();
    // No HTTP answer, too many requests and server errors are all transient, and so are reported
    // like a missing network.
    if (reply.status == 0 || reply.status == 429 || reply.status >= 500) throw SyncError::offline();
    return reply;
}

// Reads page after page, asking each time from the "seq" the last page ended with: since 0, a page
// with seq 500 and more true leads to since=500. A failure on a later page throws, and the pages
// already gathered are dropped with it.
SyncClient::Feed SyncClient::changes(std::int64_t since, std::stop_token stop) const {
    Feed feed;
    std::int64_t position = since;
    for (;;) {
        const CloudReply reply = send("GET",
                                      "api/sync/changes?since=" + std::to_string(position) +
                                          "&limit=" + std::to_string(pageLimit),
                                      std::nullopt, std::nullopt, stop);
        // Called only for its throw on a refusal; the page is parsed again below, where a damaged
        // body becomes "bad-reply".
        errorCode(reply);
        std::vector<SyncChange> changes;
        std::int64_t seq = 0;
        // A page without "more" is taken as the last one.
        bool more = false;
        try {
            const JSONValue value = JSONValue::parse(reply.body, maxReplyValues);
            const RecordReader page(value);
            const auto* list = page.value("changes");
            if (!list || !list->isArray()) throw DecodingError("no changes");
            for (const auto& entry : *list->asArray())
                changes.push_back(SyncChange::fromJSON(entry));
            seq = page.require<std::int64_t>("seq");
            if (const auto* flag = page.value("more")) {
                if (!flag->isBool()) throw DecodingError("more is not a flag");
                more = *flag->asBool();
            }
        } catch (const DecodingError&) {
            throw SyncError::refused(reply.status, "bad-reply");
        }
        for (auto& change : changes)
            feed.changes.push_back(std::move(change));
        feed.seq = seq;
        // The last page returns before the progress check, so a feed with nothing new may answer
        // with the position it was asked for.
        if (!more) return feed;
        // A feed that does not move on would be read forever.
        if (seq <= position) throw SyncError::refused(reply.status, "bad-reply");
        position = seq;
    }
}

std::set<std::string> SyncClient::missing(const std::vector<std::string>& hashes,
                                          std::stop_token stop) const {
    // The set drops duplicates, so each hash is asked about once.
    const std::set<std::string> sorted(hashes.begin(), hashes.end());
    const std::vector<std::string> all(sorted.begin(), sorted.end());
    std::set<std::string> result;
    // One hash more than hashBatch takes two requests; an empty list sends none and returns an
    // empty set.
    for (std::size_t start = 0; start < all.size(); start += hashBatch) {
        JSONArray batch;
        for (std::size_t i = start; i < std::min(all.size(), start + hashBatch); ++i)
            batch.emplace_back(all[i]);
        const JSONObject object =
            answer(send("POST", "api/sync/missing", JSONObject{{"hashes", std::move(batch)}},
                        std::nullopt, stop));
        // Read as "nothing missing", a damaged list would commit content never uploaded.
        const auto* missing = member(object, "missing");
        const auto list = missing ? readJSON<std::vector<std::string>>(*missing) : std::nullopt;
        if (!list) throw SyncError::offline();
        result.insert(list->begin(), list->end());
    }
    return result;
}

// Returns nothing when the service has the content, or the reason when it is too large; other
// failures throw.
std::optional<std::string> SyncClient::upload(const std::string& hash, std::string_view data,
                                              std::stop_token stop) const {
    // The hash becomes part of a URL: only a well-formed one is sent.
    if (!isHash(hash)) throw SyncError::refused(0, "bad-hash");
    // Data of exactly singleMax_ bytes still goes in a single request.
    if (static_cast<std::int64_t>(data.size()) > singleMax_) return uploadParts(hash, data, stop);
    const CloudReply reply = send("PUT", "api/sync/blob/" + hash, std::nullopt, data, stop);
    // This has to come before answer(), which would throw on a 413 instead of returning the
    // reason.
    if (reply.status == 413) return tooLargeReason(reply);
    answer(reply);
    return std::nullopt;
}

std::optional<std::string> SyncClient::uploadParts(const std::string& hash, std::string_view data,
                                                   std::stop_token stop) const {
    const CloudReply started =
        send("POST", "api/sync/upload",
             JSONObject{{"hash", hash}, {"size", static_cast<std::int64_t>(data.size())}},
             std::nullopt, stop);
    if (started.status == 413) return tooLargeReason(started);
    const JSONObject start = answer(started);
    // The service already holds this content, so no part is sent and there is no upload to
    // complete or abandon.
    if (const auto* exists = member(start, "exists");
        exists && exists->asBool() && *exists->asBool())
        return std::nullopt;
    const auto* id = member(start, "uploadId");
    if (!id || !id->isString()) throw SyncError::refused(200, "bad-reply");
    const std::string uploadPath = "api/sync/upload/" + *id->asString();

    // The try starts only once the upload has an id, because abandoning it needs the path built
    // from that id.
    try {
        JSONArray parts;
        const auto size = static_cast<std::int64_t>(data.size());
        // Parts are numbered from 1 and the last may be shorter: 10 bytes with a part size of 4
        // give part 1 with bytes 0 to 3, part 2 with 4 to 7 and part 3 with 8 and 9.
        for (std::int64_t number = 1, offset = 0; offset < size; ++number, offset += partSize_) {
            const std::int64_t end = std::min(size, offset + partSize_);
            const std::string_view bytes = data.substr(static_cast<std::size_t>(offset),
                                                       static_cast<std::size_t>(end - offset));
            const JSONObject reply = answer(
                send("PUT", uploadPath + "/" + std::to_string(number), std::nullopt, bytes, stop));
            // The number and etag go back in the completing request just as the service sent them,
            // with null for one it left out.
            const auto* partNumber = member(reply, "partNumber");
            const auto* etag = member(reply, "etag");
            parts.emplace_back(JSONObject{{"partNumber", partNumber ? *partNumber : JSONValue()},
                                          {"etag", etag ? *etag : JSONValue()}});
        }
        answer(send("POST", uploadPath + "/complete", JSONObject{{"parts", std::move(parts)}},
                    std::nullopt, stop));
        return std::nullopt;
    } catch (...) {
        // Abandon the upload whatever happened, even after a stop, then report the cause.
        try {
            // An empty stop token is passed on purpose: the caller's may already be stopped, and
            // would keep this request from going out.
            send("DELETE", uploadPath, std::nullopt, std::nullopt, {});
        } catch (...) {
        }
        // The inner handler has ended by now, so this rethrows the upload's own failure, not one
        // from the DELETE.
        throw;
    }
}

// Gives one of three outcomes: Ok with the new version, Conflict, or Refused with the service's
// reason. An absent base or hash is sent as an explicit null, not left out.
SyncCommit SyncClient::commit(const std::string& path, std::optional<std::int64_t> base,
                              const std::optional<std::string>& hash, std::int64_t size,
                              const std::string& kind, bool deleted, std::stop_token stop) const {
    const JSONObject request{
        {"path", path},
        {"base", base ? JSONValue(*base) : JSONValue()},
        {"hash", hash ? JSONValue(*hash) : JSONValue()},
        {"size", size},
        {"kind", kind},
        {"deleted", deleted},
    };
    const CloudReply reply = send("POST", "api/sync/commit", request, std::nullopt, stop);
    const std::optional<JSONObject> object = replyObject(reply.body);
    const auto field = [&](std::string_view key) -> const JSONValue* {
        return object ? member(*object, key) : nullptr;
    };
    if (reply.status == 200) {
        const auto* ok = field("ok");
        const auto* version = field("version");
        // Both "ok": true and a readable version are needed; a 200 lacking either falls through to
        // the error checks below.
        if (ok && ok->asBool() && *ok->asBool() && version)
            if (const auto number = readJSON<std::int64_t>(*version))
                return {SyncCommit::Ok{*number}};
    }
    const auto* error = field("error");
    if (reply.status == 409 && error && error->isString() && *error->asString() == "conflict") {
        const auto* current = field("current");
        if (!current || current->isNull()) return {SyncCommit::Conflict{}};
        try {
            return {SyncCommit::Conflict{RemoteFile::fromJSON(*current)}};
        } catch (const DecodingError&) {
            // The conflict itself is certain even when the current record does not read, so it is
            // reported without one.
            return {SyncCommit::Conflict{}};
        }
    }
    // Only a body that names its refusal makes it final: anything else (a 200 without its
    // version, a body cut short or damaged) is no answer and is tried again.
    if (!error || !error->isString()) throw SyncError::offline();
    // Any status that send() lets through can end here, even a 200, as long as "error" is a text.
    SyncCommit::Refused refused;
    refused.error = *error->asString();
    if (const auto* clash = field("path"); clash && clash->isString())
        refused.clash = *clash->asString();
    return {refused};
}

// The body is the content itself, so on a 200 it is returned untouched; it is read as JSON only to
// find the error text of another status.
std::string SyncClient::blob(const std::string& hash, std::stop_token stop) const {
    if (!isHash(hash)) throw SyncError::refused(0, "bad-hash");
    CloudReply reply = send("GET", "api/sync/blob/" + hash, std::nullopt, std::nullopt, stop);
    if (reply.status != 200)
        throw SyncError::refused(reply.status, errorText(replyObject(reply.body)));
    return std::move(reply.body);
}

}  // namespace cadrillo
