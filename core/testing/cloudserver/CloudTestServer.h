#pragma once

// The cloud service on loopback, for tests: PKCE sign-in with an S256 check, tokens and
// their refresh, the account endpoints, and the sync endpoints (paged change feed,
// blobs checked by SHA-256, parts uploads, commits with a base check). Faults can be
// switched on per path, and every request is recorded.

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/cloud/CloudDevice.h"
#include "core/cloud/CloudMe.h"
#include "core/sync/RemoteFile.h"

namespace cadrillo::testsupport {

struct RecordedRequest {
    std::string method;
    std::string path;  // decoded, with its leading "/"
    std::map<std::string, std::string> query;
    std::string authorization;  // the "Authorization" header, empty when none
    std::string contentType;
    std::string body;  // kept whole up to 64 KiB
    std::size_t bodySize = 0;
};

class CloudTestServer {
  public:
    struct Options {
        bool tls = true;
    };

    CloudTestServer();
    explicit CloudTestServer(Options options);
    ~CloudTestServer();
    CloudTestServer(const CloudTestServer&) = delete;
    CloudTestServer& operator=(const CloudTestServer&) = delete;

    // "https://127.0.0.1:<port>/" (or http without TLS).
    std::string baseURL() const;
    int port() const;
    // The certificate a client must trust to reach the server over TLS.
    static std::filesystem::path certificateFile();

    // --- faults; each applies to the next `times` requests whose path starts with
    // `path` (e.g. "/api/me"), in the order they were switched on.
    void failWith(const std::string& path, int status, int times = 1);
    // A reply of the test's own making.
    void replyWith(const std::string& path, int status, const std::string& body, int times = 1);
    void replyNotJSON(const std::string& path, int times = 1);
    // The reply is held back until releaseStalled() (or the server goes), then made.
    void stall(const std::string& path, int times = 1);
    void releaseStalled();
    // The connection is closed in the middle of the reply.
    void drop(const std::string& path, int times = 1);
    void redirect(const std::string& path, const std::string& location, int times = 1);
    // Feed pages say "more" without moving the position on.
    void setRepeatSeq(bool on);
    // The sign-in page answers that the service is not open for new accounts.
    void setClosed(bool on);

    // --- the account
    void setMe(const CloudMe& me);
    CloudMe me() const;
    void setDevices(std::vector<CloudDevice> devices);
    std::vector<CloudDevice> devices() const;
    void setEmails(std::vector<std::string> emails);
    // Lifetime given with new tokens ("expires_in", seconds).
    void setTokenLifetime(double seconds);
    // Tokens the service has handed out and still takes.
    std::set<std::string> validAccessTokens() const;
    // Makes every access token so far unacceptable (as if they had run out).
    void revokeAccessTokens();
    // Space left for blobs; none: no limit.
    void setSpaceLeft(std::optional<std::int64_t> bytes);
    // Sign in without a browser: tokens as the token endpoint would give them.
    std::pair<std::string, std::string> issueTokens();

    // --- sync
    // Puts a record straight into the feed (as another device's commit would).
    RemoteFile addRemote(const std::string& path, const std::string& bytes,
                         const std::string& kind = "text");
    std::optional<std::string> blob(const std::string& hash) const;
    std::optional<RemoteFile> file(const std::string& path) const;
    std::size_t openUploads() const;

    // --- what arrived
    std::vector<RecordedRequest> requests() const;
    std::size_t count(const std::string& method, const std::string& path) const;
    void clearRequests();
    // Returns once `count` such requests have arrived in all.
    void waitUntilReceived(const std::string& method, const std::string& path,
                           std::size_t count = 1) const;

  private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace cadrillo::testsupport
