/*
 * Runs a small cloud service inside the test process on a loopback port, over HTTPS or plain HTTP,
 * and keeps its accounts, tokens, files and uploads in memory. Each request passes through one
 * wrapper that logs it, applies a matching switched-on fault, checks the token for API paths and
 * then calls the route's handler. Blobs are stored by hash first, a commit then ties a path to a
 * blob, and the change feed reports the commits in order. Handlers and the test's own calls share
 * one state under one mutex, so a test can set up or inspect the server while clients talk to it.
 */
#include "core/testing/cloudserver/CloudTestServer.h"

#include <httplib.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "core/cloud/AuthClient.h"
#include "core/cloud/CloudPKCE.h"
#include "core/model/LibraryJSON.h"
#include "core/model/RecordCoding.h"
#include "core/sync/SyncHash.h"
#include "core/testing/cloudserver/TestCertificate.h"
#include "core/text/Unicode.h"

namespace cadrillo::testsupport {

namespace {

std::string json(const JSONValue& value) {
    return LibraryJSONEncoder({.pretty = false}).encode(value);
}

// Gives nothing both for a body that does not parse and for valid JSON that is not an object, so
// handlers answer the two alike. Only decoding errors are caught here.
std::optional<JSONObject> bodyObject(const httplib::Request& request) {
    try {
        JSONValue value = JSONValue::parse(request.body);
        if (auto* object = value.asObject()) return std::move(*object);
    } catch (const DecodingError&) {
    }
    return std::nullopt;
}

// The result points into the object, so the handlers keep the parsed body in a local variable for
// as long as they use it. Null means there is no string to use.
const std::string* text(const JSONObject& object, std::string_view key) {
    const auto it = object.find(key);
    return it == object.end() ? nullptr : it->second.asString();
}

// One misbehaviour waiting for requests whose path starts with `path`. `times` counts the requests
// it still has to hit, and `status` is read only for a status fault.
struct Fault {
    enum class Kind { status, notJSON, stall, drop, redirect } kind;
    std::string path;
    int times = 1;
    int status = 0;
    std::string location;  // of a redirect
    std::string body;      // of a status reply
};

// A blob on its way in parts. The parts are kept by number, so they may arrive in any order, and
// sending a number again replaces the earlier bytes.
struct Upload {
    std::string hash;
    std::int64_t size = 0;
    std::map<std::int64_t, std::string> parts;
};

}  // namespace

// Everything the routes and the test's calls share. The server, port and TLS flag are set before
// the listening thread starts and are read without the lock; what follows the mutex is used under
// it once the server runs.
struct CloudTestServer::State {
    std::unique_ptr<httplib::Server> server;
    std::thread thread;
    int port = 0;
    bool tls = true;

    mutable std::mutex mutex;
    std::condition_variable stallReleased;
    mutable std::condition_variable requestArrived;
    // Stays true after a release until the next call to stall, so a stall fault met in between
    // does not hold its request.
    bool released = false;
    std::deque<Fault> faults;
    bool repeatSeq = false;
    bool closed = false;
    std::vector<RecordedRequest> log;

    CloudMe me;
    std::vector<CloudDevice> devices;
    std::vector<std::string> emails;
    double tokenLifetime = 3600;
    std::map<std::string, std::string> pendingCodes;  // code → challenge
    std::set<std::string> accessTokens;
    std::set<std::string> refreshTokens;
    int tokenSerial = 0;
    // Bytes that uploads may still store; no value means no limit.
    std::optional<std::int64_t> spaceLeft;

    std::map<std::string, std::string> blobs;
    // The latest record of each path, deleted ones included. Keeping those lets a path that comes
    // back continue its version numbers instead of starting again at 1.
    std::map<std::string, RemoteFile> files;
    // Every record ever made, in rising order of seq, since entries are only appended. A path
    // changed twice is in here twice but only once in `files`.
    std::vector<RemoteFile> feed;
    std::int64_t head = 0;
    std::map<std::string, Upload> uploads;
    int uploadSerial = 0;

    void reply(httplib::Response& response, int status, const JSONValue& body) {
        response.status = status;
        response.set_content(json(body), "application/json");
    }

    // The caller must hold the mutex. The serial keeps tokens distinct whatever the random part
    // is: the first pair starts with "access-1-" and "refresh-1-". Earlier access tokens stay
    // valid when a new pair is issued.
    std::pair<std::string, std::string> issueLocked() {
        ++tokenSerial;
        const std::string suffix =
            std::to_string(tokenSerial) + "-" + CloudPKCE::base64URL(AuthClient::randomBytes(9));
        std::pair<std::string, std::string> tokens{"access-" + suffix, "refresh-" + suffix};
        accessTokens.insert(tokens.first);
        refreshTokens.insert(tokens.second);
        return tokens;
    }

    // The lifetime is only announced to the client. No clock runs here: an access token works
    // until it is signed out or revoked.
    JSONValue tokenReply(const std::pair<std::string, std::string>& tokens) const {
        return JSONObject{{"access_token", tokens.first},
                          {"refresh_token", tokens.second},
                          {"expires_in", tokenLifetime}};
    }

    // Searching backwards from position 0 makes this a test of the prefix only. A missing header
    // reads as an empty string and is refused like a wrong one.
    bool authorized(const httplib::Request& request) const {
        const std::string header = request.get_header_value("Authorization");
        constexpr std::string_view bearer = "Bearer ";
        return header.rfind(bearer, 0) == 0 && accessTokens.contains(header.substr(bearer.size()));
    }

    // The one place where a file changes, which keeps `files`, `feed` and `head` in step; the
    // caller must hold the mutex. The seq counts over all paths while the version counts per path:
    // a first commit of two new paths gives seq 1 and 2, both with version 1.
    RemoteFile record(const std::string& path, std::int64_t version,
                      std::optional<std::string> hash, std::int64_t size, const std::string& kind,
                      bool deleted) {
        RemoteFile file{path, version, std::move(hash), size, kind, deleted, ++head};
        files[path] = file;
        feed.push_back(file);
        return file;
    }

    // Applies a switched-on fault to the request; true when the reply is made.
    bool applyFault(const httplib::Request& request, httplib::Response& response,
                    std::unique_lock<std::mutex>& lock) {
        // The earliest switched-on fault whose path is a prefix of the request's wins, and a
        // request meets at most one. An empty path would match every request.
        const auto it = std::find_if(faults.begin(), faults.end(), [&](const Fault& f) {
            return request.path.rfind(f.path, 0) == 0;
        });
        if (it == faults.end()) return false;
        // A copy, because the next line may erase the entry, and a stall lets go of the lock while
        // other threads may change the queue.
        const Fault fault = *it;
        // With times 2 the first request leaves 1 and the second reaches 0 and removes the fault.
        // A count of 0 or less still hits one request.
        if (--it->times <= 0) faults.erase(it);
        switch (fault.kind) {
            case Fault::Kind::status:
                response.status = fault.status;
                response.set_content(fault.body, "application/json");
                return true;
            case Fault::Kind::notJSON:
                response.status = 200;
                response.set_content("<html><body>Service Unavailable</body></html>", "text/html");
                return true;
            // The wait gives up the mutex, so other requests and the test's calls go on meanwhile.
            // The token check and the handler then see the state as it is after the release, not
            // as it was on arrival.
            case Fault::Kind::stall:
                // Held back, then answered as usual (by then the client may be gone).
                stallReleased.wait(lock, [&] { return released; });
                return false;
            // Promises 100 bytes and gives up before sending any, so the client sees a good status
            // followed by a body that breaks off.
            case Fault::Kind::drop:
                response.status = 200;
                response.set_content_provider(
                    100, "application/json",
                    [](std::size_t, std::size_t, httplib::DataSink&) { return false; });
                return true;
            case Fault::Kind::redirect:
                response.status = 302;
                response.set_header("Location", fault.location);
                return true;
        }
        return false;
    }

    using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;
    void on(const std::string& method, const std::string& pattern, Handler handler);
    void routes();
    void signInRoutes();
    void accountRoutes();
    void syncRoutes();
    void uploadRoutes();
};

// The lock is held until the handler returns, so handlers may use the state directly but must not
// call the server's public methods, which would lock the same mutex again.
void CloudTestServer::State::on(const std::string& method, const std::string& pattern,
                                Handler handler) {
    // Every request is recorded, meets its fault if one is switched on, and needs a
    // token for the API; handlers run one at a time.
    auto wrapped = [this, handler](const httplib::Request& request, httplib::Response& response) {
        std::unique_lock lock(mutex);
        RecordedRequest r;
        r.method = request.method;
        r.path = request.path;
        for (const auto& [name, value] : request.params)
            r.query[name] = value;
        r.authorization = request.get_header_value("Authorization");
        r.contentType = request.get_header_value("Content-Type");
        r.bodySize = request.body.size();
        // A body of up to 65536 bytes is logged in full; of a larger one only the size remains,
        // which keeps big uploads from being held twice.
        if (request.body.size() <= 65536) r.body = request.body;
        // Logging comes before faults and the token check, so stalled, failed and refused requests
        // are counted too, and a test can wait for a request that is still held back.
        log.push_back(std::move(r));
        requestArrived.notify_all();
        if (applyFault(request, response, lock)) return;
        // Only paths under /api/ need a token. The sign-in routes must stay open, as a client has
        // no valid token yet when it calls them.
        if (request.path.rfind("/api/", 0) == 0 && !authorized(request))
            return reply(response, 401, JSONObject{{"error", "unauthorized"}});
        handler(request, response);
    };
    if (method == "GET") server->Get(pattern, wrapped);
    if (method == "POST") server->Post(pattern, wrapped);
    if (method == "PUT") server->Put(pattern, wrapped);
    if (method == "PATCH") server->Patch(pattern, wrapped);
    if (method == "DELETE") server->Delete(pattern, wrapped);
}

// Patterns are tried in the order they were registered, so the catch-all has to come last; placed
// earlier it would answer for the routes after it.
void CloudTestServer::State::routes() {
    signInRoutes();
    accountRoutes();
    syncRoutes();
    uploadRoutes();
    // Anything else is recorded and not found.
    for (const char* method : {"GET", "POST", "PUT", "PATCH", "DELETE"})
        on(method, "/.*", [this](const httplib::Request&, httplib::Response& response) {
            reply(response, 404, JSONObject{{"error", "not-found"}});
        });
}

// Sign-in in the PKCE manner: the first route ties a fresh code to the client's challenge, and the
// second gives tokens to whoever shows the matching verifier.
void CloudTestServer::State::signInRoutes() {
    on("GET", "/auth/app/sign-in",
       [this](const httplib::Request& request, httplib::Response& response) {
           const std::string state = request.get_param_value("state");
           std::string location = "cadrillo://auth/callback?";
           // A closed service still redirects to the app, with an error in place of the code. The
           // state is added in both cases, so the client can match the answer to its request.
           if (closed) {
               location += "error=closed";
           } else {
               const std::string code = CloudPKCE::base64URL(AuthClient::randomBytes(16));
               pendingCodes[code] = request.get_param_value("code_challenge");
               location += "code=" + code;
           }
           // Encoding keeps characters such as & or = in the state from being read as further
           // parameters of the callback.
           location += "&state=" + httplib::detail::encode_query_param(state);
           response.status = 302;
           response.set_header("Location", location);
       });
    on("POST", "/auth/app/token",
       [this](const httplib::Request& request, httplib::Response& response) {
           const auto body = bodyObject(request);
           const std::string* code = body ? text(*body, "code") : nullptr;
           const std::string* verifier = body ? text(*body, "code_verifier") : nullptr;
           const auto pending = code ? pendingCodes.find(*code) : pendingCodes.end();
           // The tests run left to right: the pending entry and the verifier are looked into only
           // once both are known to exist.
           if (pending == pendingCodes.end() || !verifier ||
               !CloudPKCE::isValidVerifier(*verifier) ||
               CloudPKCE::challenge(*verifier) != pending->second) {
               // A failed exchange uses up a known code as well, so a second try with the right
               // verifier is refused and the client has to sign in again.
               if (pending != pendingCodes.end()) pendingCodes.erase(pending);
               return reply(response, 400, JSONObject{{"error", "invalid_grant"}});
           }
           pendingCodes.erase(pending);
           reply(response, 200, tokenReply(issueLocked()));
       });
    on("POST", "/auth/app/refresh",
       [this](const httplib::Request& request, httplib::Response& response) {
           const auto body = bodyObject(request);
           const std::string* token = body ? text(*body, "refresh_token") : nullptr;
           // Erasing is both the check and the rotation: a refresh token works once, and the reply
           // carries its successor. Using the old one again gets a 401.
           if (!token || !refreshTokens.erase(*token))
               return reply(response, 401, JSONObject{{"error", "invalid_grant"}});
           reply(response, 200, tokenReply(issueLocked()));
       });
    on("POST", "/auth/app/sign-out",
       [this](const httplib::Request& request, httplib::Response& response) {
           // This path is outside /api/, so the wrapper has not checked the token. The 7 is the
           // length of "Bearer ", and an unknown or missing token is still answered with ok.
           if (authorized(request))
               accessTokens.erase(request.get_header_value("Authorization").substr(7));
           reply(response, 200, JSONObject{{"ok", true}});
       });
}

void CloudTestServer::State::accountRoutes() {
    on("GET", "/api/me", [this](const httplib::Request&, httplib::Response& response) {
        reply(response, 200, me.toJSON());
    });
    on("GET", "/api/me/devices", [this](const httplib::Request&, httplib::Response& response) {
        JSONArray list;
        for (const auto& device : devices)
            list.push_back(device.toJSON());
        reply(response, 200, JSONObject{{"devices", std::move(list)}});
    });
    on("GET", "/api/me/emails", [this](const httplib::Request&, httplib::Response& response) {
        JSONArray list;
        for (const auto& email : emails)
            list.push_back(JSONObject{{"email", email}});
        reply(response, 200, JSONObject{{"backups", std::move(list)}});
    });
    on("POST", "/api/me/age", [this](const httplib::Request& request, httplib::Response& response) {
        const auto body = bodyObject(request);
        const auto* year = body && body->contains("year") ? body->at("year").asNumber() : nullptr;
        if (!year || !body->contains("month") || !body->contains("euUk"))
            return reply(response, 400, JSONObject{{"error", "bad-request"}});
        // The limit is a fixed year, independent of the clock: 2012 passes and 2013 does not. The
        // refusal comes with status 200, so a client has to read `ok` and not just the status.
        if (*year > 2012)
            return reply(
                response, 200,
                JSONObject{{"ok", false},
                           {"error", "You need to be 13 or older to use Cadrillo Cloud."}});
        me.ageOk = true;
        reply(response, 200, JSONObject{{"ok", true}});
    });
    on("PATCH", "/api/me/profile",
       [this](const httplib::Request& request, httplib::Response& response) {
           const auto body = bodyObject(request);
           const std::string* name = body ? text(*body, "name") : nullptr;
           // Trimming serves only to refuse a blank name; the name is stored as sent, outer spaces
           // included.
           if (!name || text::trimWhite(*name).empty())
               return reply(response, 400, JSONObject{{"error", "Please enter a name."}});
           me.user.name = *name;
           reply(response, 200, JSONObject{{"ok", true}});
       });
    on("POST", R"(/api/me/devices/(.+)/sign-out)",
       [this](const httplib::Request& request, httplib::Response& response) {
           const std::string id = request.matches[1];
           const auto it = std::find_if(devices.begin(), devices.end(),
                                        [&](const CloudDevice& d) { return d.id == id; });
           if (it == devices.end()) return reply(response, 404, JSONObject{{"error", "not-found"}});
           if (it->current)
               return reply(response, 409,
                            JSONObject{{"error", "Use Sign Out to sign this device out."}});
           devices.erase(it);
           reply(response, 200, JSONObject{{"ok", true}});
       });
    on("POST", "/api/me/delete",
       [this](const httplib::Request& request, httplib::Response& response) {
           const auto body = bodyObject(request);
           const auto* handover =
               body && body->contains("handover") ? body->at("handover").asArray() : nullptr;
           // The list must be there but may be empty; its entries are not looked at.
           if (!handover) return reply(response, 400, JSONObject{{"error", "bad-request"}});
           // A fixed day, so the date a client gets does not depend on when the test runs.
           me.deletingOn = "2031-01-31";
           reply(response, 200, JSONObject{{"ok", true}});
       });
    on("POST", "/api/me/delete/cancel",
       [this](const httplib::Request&, httplib::Response& response) {
           if (!me.deletingOn) return reply(response, 409, JSONObject{{"error", "not-pending"}});
           me.deletingOn.reset();
           reply(response, 200, JSONObject{{"ok", true}});
       });
}

// The change feed, the blobs, and commits of files.
void CloudTestServer::State::syncRoutes() {
    // One page of the feed after `since`. With entries 1 to 5, since 2 and limit 2, the page holds
    // 3 and 4, seq is 4 and more is true; asking again from 4 gives 5 with more false. Both
    // parameters must be numbers, as the conversion throws otherwise.
    on("GET", "/api/sync/changes",
       [this](const httplib::Request& request, httplib::Response& response) {
           const std::int64_t since = std::stoll(request.get_param_value("since"));
           const std::size_t limit = std::stoul(request.get_param_value("limit"));
           JSONArray changes;
           // Used when the page is empty: the client is told the newest seq, and never one below
           // the seq it sent.
           std::int64_t seq = std::max(since, head);
           bool more = false;
           for (const auto& entry : feed) {
               if (entry.seq <= since) continue;
               // The check comes before adding, so `more` is set only when a further entry really
               // exists, not when the page happens to be exactly full.
               if (changes.size() == limit) {
                   more = true;
                   break;
               }
               JSONValue value = entry.toJSON();
               // The time is derived from the seq, so it rises with the feed and is the same in
               // every run: seq 3 gives 1700000003.
               value.asObject()->emplace("updatedAt", 1.7e9 + static_cast<double>(entry.seq));
               changes.push_back(std::move(value));
               seq = entry.seq;
           }
           // Claims there is more but hands back the client's own position, so a client that
           // follows `more` blindly would ask for the same page for ever.
           if (repeatSeq) {
               seq = since;
               more = true;
           }
           reply(response, 200,
                 JSONObject{{"changes", std::move(changes)}, {"seq", seq}, {"more", more}});
       });
    on("POST", "/api/sync/missing",
       [this](const httplib::Request& request, httplib::Response& response) {
           const auto body = bodyObject(request);
           const auto hashes = body && body->contains("hashes")
                                   ? readJSON<std::vector<std::string>>(body->at("hashes"))
                                   : std::nullopt;
           // 500 hashes are accepted and 501 refused, so a client has to split longer lists.
           if (!hashes || hashes->size() > 500)
               return reply(response, 400, JSONObject{{"error", "bad-request"}});
           JSONArray missing;
           for (const auto& hash : *hashes)
               if (!blobs.contains(hash)) missing.emplace_back(hash);
           reply(response, 200, JSONObject{{"missing", std::move(missing)}});
       });
    on("GET", R"(/api/sync/blob/([0-9a-f]{64}))",
       [this](const httplib::Request& request, httplib::Response& response) {
           const auto it = blobs.find(request.matches[1]);
           if (it == blobs.end()) return reply(response, 404, JSONObject{{"error", "not-found"}});
           response.status = 200;
           response.set_content(it->second, "application/octet-stream");
       });
    on("POST", "/api/sync/commit",
       [this](const httplib::Request& request, httplib::Response& response) {
           const auto body = bodyObject(request);
           if (!body) return reply(response, 400, JSONObject{{"error", "bad-request"}});
           const JSONValue value(*body);
           const RecordReader reader(value);
           const auto path = reader.optional<std::string>("path");
           const auto base = reader.optional<std::int64_t>("base");
           const auto hash = reader.optional<std::string>("hash");
           const auto size = reader.optional<std::int64_t>("size");
           const auto kind = reader.optional<std::string>("kind");
           const auto deleted = reader.optional<bool>("deleted");
           // Wrapping the path in slashes finds a ".." component at the start, in the middle or at
           // the end with one search: "a/.." becomes "/a/../" and is refused, while "a..b" passes.
           // Size and kind are required for a deletion too.
           if (!path || !size || !kind || !deleted || path->empty() || path->front() == '/' ||
               ("/" + *path + "/").find("/../") != std::string::npos)
               return reply(response, 400, JSONObject{{"error", "bad-path"}});
           const auto current = files.find(*path);
           const bool live = current != files.end() && !current->second.deleted;
           const std::optional<std::int64_t> currentVersion =
               current == files.end() ? std::nullopt : std::optional(current->second.version);
           // A live file needs the exact version the client last saw: at version 3 only base 3
           // passes, and 2 or none is a conflict. A deleted file at version 4 takes base 4 or
           // none. A path never recorded takes none only. The reply carries the current record, or
           // null without one.
           if (live ? base != currentVersion : base && base != currentVersion)
               return reply(
                   response, 409,
                   JSONObject{{"error", "conflict"},
                              {"current",
                               current == files.end() ? JSONValue() : current->second.toJSON()}});
           if (!*deleted) {
               // Two live paths may not differ in case alone, so "Song/a" blocks "song/A". The
               // path itself and deleted files are left out, or no file could be updated or take a
               // deleted one's place.
               const std::string folded = text::caseFolded(*path);
               for (const auto& [other, file] : files)
                   if (other != *path && !file.deleted && text::caseFolded(other) == folded)
                       return reply(response, 409,
                                    JSONObject{{"error", "case-clash"}, {"path", other}});
               // The bytes must be stored before the commit that names them, so a new live record
               // always has a blob a client can fetch. A deletion needs none.
               if (!hash || !blobs.contains(*hash))
                   return reply(response, 404, JSONObject{{"error", "not-found"}});
           }
           // Versions go on across a deletion: deleted at 4, the file comes back as 5. A deletion
           // is recorded without hash and with size 0, whatever the client sent.
           const RemoteFile made =
               record(*path, currentVersion.value_or(0) + 1, *deleted ? std::nullopt : hash,
                      *deleted ? 0 : *size, *kind, *deleted);
           reply(response, 200, JSONObject{{"ok", true}, {"version", made.version}});
       });
}

// Blobs sent whole or in parts.
void CloudTestServer::State::uploadRoutes() {
    // The last step of both whole and part-wise uploads. The hash is checked before the space, so
    // damaged bytes are refused without using any of it.
    const auto storeBlob = [this](const std::string& hash, std::string bytes,
                                  httplib::Response& response) {
        if (syncHash(bytes) != hash)
            return reply(response, 400, JSONObject{{"error", "hash-mismatch"}});
        if (spaceLeft && static_cast<std::int64_t>(bytes.size()) > *spaceLeft)
            return reply(response, 413, JSONObject{{"error", "space"}});
        if (spaceLeft) *spaceLeft -= static_cast<std::int64_t>(bytes.size());
        blobs[hash] = std::move(bytes);
        reply(response, 200, JSONObject{{"ok", true}});
    };
    on("PUT", R"(/api/sync/blob/([0-9a-f]{64}))",
       [this, storeBlob](const httplib::Request& request, httplib::Response& response) {
           storeBlob(request.matches[1], request.body, response);
       });
    on("POST", "/api/sync/upload",
       [this](const httplib::Request& request, httplib::Response& response) {
           const auto body = bodyObject(request);
           const std::string* hash = body ? text(*body, "hash") : nullptr;
           const auto size = body && body->contains("size")
                                 ? readJSON<std::int64_t>(body->at("size"))
                                 : std::nullopt;
           if (!hash || !size) return reply(response, 400, JSONObject{{"error", "bad-request"}});
           // Answers without opening an upload, so the client can go straight to its commit.
           if (blobs.contains(*hash)) return reply(response, 200, JSONObject{{"exists", true}});
           // Checked against the announced size and reserves nothing; the space is taken only when
           // the bytes are stored, where it is checked again.
           if (spaceLeft && *size > *spaceLeft)
               return reply(response, 413, JSONObject{{"error", "space"}});
           const std::string id = "up" + std::to_string(++uploadSerial);
           uploads[id] = Upload{*hash, *size, {}};
           reply(response, 200, JSONObject{{"uploadId", id}});
       });
    on("PUT", R"(/api/sync/upload/([^/]+)/(\d+))",
       [this](const httplib::Request& request, httplib::Response& response) {
           const auto it = uploads.find(request.matches[1]);
           if (it == uploads.end()) return reply(response, 404, JSONObject{{"error", "not-found"}});
           const std::int64_t number = std::stoll(request.matches[2]);
           it->second.parts[number] = request.body;
           // The etag is made from the number and the part's bytes, such as "e2-" and the first
           // eight characters of the hash for part 2. Completing the upload computes it again, so
           // nothing extra is stored.
           reply(response, 200,
                 JSONObject{{"partNumber", number},
                            {"etag", "e" + std::to_string(number) + "-" +
                                         syncHash(request.body).substr(0, 8)}});
       });
    on("POST", R"(/api/sync/upload/([^/]+)/complete)",
       [this, storeBlob](const httplib::Request& request, httplib::Response& response) {
           const auto it = uploads.find(request.matches[1]);
           if (it == uploads.end()) return reply(response, 404, JSONObject{{"error", "not-found"}});
           const auto body = bodyObject(request);
           const auto* parts =
               body && body->contains("parts") ? body->at("parts").asArray() : nullptr;
           // With the numbering check below, equal counts mean that every stored part is listed
           // exactly once.
           if (!parts || parts->size() != it->second.parts.size())
               return reply(response, 400, JSONObject{{"error", "bad-parts"}});
           std::string bytes;
           std::int64_t expected = 1;
           for (const auto& part : *parts) {
               const auto* object = part.asObject();
               const auto number = object && object->contains("partNumber")
                                       ? readJSON<std::int64_t>(object->at("partNumber"))
                                       : std::nullopt;
               const std::string* etag = object ? text(*object, "etag") : nullptr;
               const auto stored = number ? it->second.parts.find(*number) : it->second.parts.end();
               // Numbers must run 1, 2, 3 without gaps, so a list of 2, 1 or of 1, 3 is refused.
               // The stored part is read only after it is known to exist. A refusal leaves the
               // upload open for another try.
               if (!number || *number != expected++ || stored == it->second.parts.end() || !etag ||
                   *etag !=
                       "e" + std::to_string(*number) + "-" + syncHash(stored->second).substr(0, 8))
                   return reply(response, 400, JSONObject{{"error", "bad-parts"}});
               bytes += stored->second;
           }
           // Copied out because erasing ends the upload's life. It is gone even if the blob is
           // then refused for its hash or for space, so the client has to begin a new upload.
           const std::string hash = it->second.hash;
           uploads.erase(it);
           storeBlob(hash, std::move(bytes), response);
       });
    on("DELETE", R"(/api/sync/upload/([^/]+))",
       [this](const httplib::Request& request, httplib::Response& response) {
           // An unknown id is answered with ok as well, so cancelling twice does no harm.
           uploads.erase(request.matches[1]);
           reply(response, 200, JSONObject{{"ok", true}});
       });
}

CloudTestServer::CloudTestServer() : CloudTestServer(Options{}) {}

CloudTestServer::CloudTestServer(Options options) : state_(std::make_unique<State>()) {
    State& s = *state_;
    s.tls = options.tls;
    s.me.user = {"acct-1", "Alex", "alex@example.com", std::nullopt};
    s.me.ageOk = true;
    s.me.plan = CloudMe::Plan{"free", 0, 1'000'000'000, false};
    if (options.tls) {
        const auto& certificate = TestCertificate::shared();
        s.server = std::make_unique<httplib::SSLServer>(certificate.certificate.c_str(),
                                                        certificate.key.c_str());
    } else {
        s.server = std::make_unique<httplib::Server>();
    }
    s.routes();
    // Binding apart from listening makes the port known before the thread starts. A failure throws
    // while there is still no thread to join.
    s.port = s.server->bind_to_any_port("127.0.0.1");
    if (s.port <= 0) throw std::runtime_error("the test server could not listen");
    s.thread = std::thread([&s] { s.server->listen_after_bind(); });
    // Waits until the server is up, so a request or the destructor right after construction does
    // not come too early.
    while (!s.server->is_running())
        std::this_thread::yield();
}

// The release must come first: a handler still held by a stall would keep the listening thread
// from ending, and the join would hang.
CloudTestServer::~CloudTestServer() {
    releaseStalled();
    state_->server->stop();
    state_->thread.join();
}

std::string CloudTestServer::baseURL() const {
    return std::string(state_->tls ? "https" : "http") +
           "://127.0.0.1:" + std::to_string(state_->port) + "/";
}

int CloudTestServer::port() const {
    return state_->port;
}

std::filesystem::path CloudTestServer::certificateFile() {
    return TestCertificate::shared().certificate;
}

void CloudTestServer::failWith(const std::string& path, int status, int times) {
    std::lock_guard lock(state_->mutex);
    state_->faults.push_back(
        {Fault::Kind::status, path, times, status, {}, R"({"error":"fault"})"});
}

// Any status will do, 200 included. The handler is skipped, so the reply changes nothing on the
// server.
void CloudTestServer::replyWith(const std::string& path, int status, const std::string& body,
                                int times) {
    std::lock_guard lock(state_->mutex);
    state_->faults.push_back({Fault::Kind::status, path, times, status, {}, body});
}

void CloudTestServer::replyNotJSON(const std::string& path, int times) {
    std::lock_guard lock(state_->mutex);
    state_->faults.push_back({Fault::Kind::notJSON, path, times, 0, {}, {}});
}

void CloudTestServer::stall(const std::string& path, int times) {
    std::lock_guard lock(state_->mutex);
    // Without this reset, a release from earlier in the test would let the new stall pass at once.
    state_->released = false;
    state_->faults.push_back({Fault::Kind::stall, path, times, 0, {}, {}});
}

// The flag is set under the lock so that a request just about to wait cannot miss it. All held
// requests go on, not only one.
void CloudTestServer::releaseStalled() {
    {
        std::lock_guard lock(state_->mutex);
        state_->released = true;
    }
    state_->stallReleased.notify_all();
}

void CloudTestServer::drop(const std::string& path, int times) {
    std::lock_guard lock(state_->mutex);
    state_->faults.push_back({Fault::Kind::drop, path, times, 0, {}, {}});
}

void CloudTestServer::redirect(const std::string& path, const std::string& location, int times) {
    std::lock_guard lock(state_->mutex);
    state_->faults.push_back({Fault::Kind::redirect, path, times, 0, location, {}});
}

void CloudTestServer::setRepeatSeq(bool on) {
    std::lock_guard lock(state_->mutex);
    state_->repeatSeq = on;
}

void CloudTestServer::setClosed(bool on) {
    std::lock_guard lock(state_->mutex);
    state_->closed = on;
}

void CloudTestServer::setMe(const CloudMe& me) {
    std::lock_guard lock(state_->mutex);
    state_->me = me;
}

CloudMe CloudTestServer::me() const {
    std::lock_guard lock(state_->mutex);
    return state_->me;
}

void CloudTestServer::setDevices(std::vector<CloudDevice> devices) {
    std::lock_guard lock(state_->mutex);
    state_->devices = std::move(devices);
}

std::vector<CloudDevice> CloudTestServer::devices() const {
    std::lock_guard lock(state_->mutex);
    return state_->devices;
}

void CloudTestServer::setEmails(std::vector<std::string> emails) {
    std::lock_guard lock(state_->mutex);
    state_->emails = std::move(emails);
}

// Affects only token replies made from now on.
void CloudTestServer::setTokenLifetime(double seconds) {
    std::lock_guard lock(state_->mutex);
    state_->tokenLifetime = seconds;
}

std::set<std::string> CloudTestServer::validAccessTokens() const {
    std::lock_guard lock(state_->mutex);
    return state_->accessTokens;
}

// Refresh tokens are kept, so a client meets a 401 on its next API call and can recover by
// refreshing.
void CloudTestServer::revokeAccessTokens() {
    std::lock_guard lock(state_->mutex);
    state_->accessTokens.clear();
}

void CloudTestServer::setSpaceLeft(std::optional<std::int64_t> bytes) {
    std::lock_guard lock(state_->mutex);
    state_->spaceLeft = bytes;
}

// Gives a test a valid pair without going through the sign-in routes.
std::pair<std::string, std::string> CloudTestServer::issueTokens() {
    std::lock_guard lock(state_->mutex);
    return state_->issueLocked();
}

// Changes a file as another device would, and shows up in the feed like a commit. It skips the
// conflict, path and case checks and takes nothing from the space left.
RemoteFile CloudTestServer::addRemote(const std::string& path, const std::string& bytes,
                                      const std::string& kind) {
    std::lock_guard lock(state_->mutex);
    const std::string hash = syncHash(bytes);
    state_->blobs[hash] = bytes;
    const auto current = state_->files.find(path);
    const std::int64_t version = current == state_->files.end() ? 1 : current->second.version + 1;
    return state_->record(path, version, hash, static_cast<std::int64_t>(bytes.size()), kind,
                          false);
}

std::optional<std::string> CloudTestServer::blob(const std::string& hash) const {
    std::lock_guard lock(state_->mutex);
    const auto it = state_->blobs.find(hash);
    if (it == state_->blobs.end()) return std::nullopt;
    return it->second;
}

// A deleted file is still returned, with its `deleted` flag set; nothing comes back only for a
// path never recorded.
std::optional<RemoteFile> CloudTestServer::file(const std::string& path) const {
    std::lock_guard lock(state_->mutex);
    const auto it = state_->files.find(path);
    if (it == state_->files.end()) return std::nullopt;
    return it->second;
}

std::size_t CloudTestServer::openUploads() const {
    std::lock_guard lock(state_->mutex);
    return state_->uploads.size();
}

std::vector<RecordedRequest> CloudTestServer::requests() const {
    std::lock_guard lock(state_->mutex);
    return state_->log;
}

// The path must match exactly, unlike a fault's, which is a prefix.
std::size_t CloudTestServer::count(const std::string& method, const std::string& path) const {
    std::lock_guard lock(state_->mutex);
    return static_cast<std::size_t>(std::count_if(
        state_->log.begin(), state_->log.end(),
        [&](const RecordedRequest& r) { return r.method == method && r.path == path; }));
}

// Blocks without a time limit, and requests logged before the call count as well. The waiter needs
// the mutex to go on, so by then the handler has finished or is held in a stall, though the client
// may not have its reply yet.
void CloudTestServer::waitUntilReceived(const std::string& method, const std::string& path,
                                        std::size_t count) const {
    std::unique_lock lock(state_->mutex);
    state_->requestArrived.wait(lock, [&] {
        return static_cast<std::size_t>(std::count_if(
                   state_->log.begin(), state_->log.end(), [&](const RecordedRequest& r) {
                       return r.method == method && r.path == path;
                   })) >= count;
    });
}

void CloudTestServer::clearRequests() {
    std::lock_guard lock(state_->mutex);
    state_->log.clear();
}

}  // namespace cadrillo::testsupport
