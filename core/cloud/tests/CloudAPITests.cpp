/*
 * Checks CloudAPI from the single request up to the readers and the action texts, against a local
 * test server. A request takes its bearer from the shared auth object, may cause one refresh and
 * one retry after a 401, and ends as a reply, a CloudError or Cancelled. The readers turn replies
 * they cannot use into unreachable, while call turns failures into a sentence to show. Most tests
 * script the server's next replies first, then compare the outcome with the requests it recorded,
 * whose order matters.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "core/cloud/tests/CloudFixture.h"
#include "core/testing/MemoryDefaults.h"

namespace cadrillo {
namespace {

using namespace std::chrono_literals;
using testsupport::cloudErrorOf;
using Kind = CloudError::Kind;

class CloudAPITest : public testsupport::CloudFixture {
  protected:
    CloudReply get(const std::string& path) { return api.send("GET", path, {}, {}); }
};

TEST_F(CloudAPITest, SendsTheBearerAndTheRightContentType) {
    const CloudTokens tokens = signIn();
    const CloudReply me = get("api/me");
    EXPECT_EQ(me.status, 200);
    EXPECT_EQ(CloudMe::fromJSON(JSONValue::parse(me.body)), server.me());

    // A body without a given type is sent as JSON, a given type wins, and a type without a body is
    // dropped, as the last request shows.
    api.send("POST", "api/sync/missing", R"({"hashes":[]})", {});
    api.send("PUT", "api/sync/blob/" + std::string(64, '0'), "bytes", "application/octet-stream");
    api.send("GET", "api/me", {}, "application/octet-stream");
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_EQ(requests[0].authorization, "Bearer " + tokens.access);
    EXPECT_EQ(requests[0].contentType, "");
    EXPECT_EQ(requests[1].contentType, "application/json");
    EXPECT_EQ(requests[2].contentType, "application/octet-stream");
    EXPECT_EQ(requests[3].contentType, "");
}

TEST_F(CloudAPITest, A401IsRetriedOnceWithTheRefreshedToken) {
    const CloudTokens tokens = signIn();
    // Only the next request is refused, so the recorded order is the refused GET, the refresh,
    // then the retried GET at index 2.
    server.failWith("/api/me", 401);
    EXPECT_EQ(get("api/me").status, 200);
    EXPECT_EQ(server.count("GET", "/api/me"), 2u);
    EXPECT_EQ(server.count("POST", "/auth/app/refresh"), 1u);
    const auto requests = server.requests();
    EXPECT_EQ(requests[0].authorization, "Bearer " + tokens.access);
    EXPECT_NE(requests[2].authorization, "Bearer " + tokens.access);
    // substr(7) cuts off "Bearer " and leaves the bare token.
    EXPECT_TRUE(server.validAccessTokens().contains(requests[2].authorization.substr(7)));
}

// A 401 for the freshly refreshed token ends the retries: the tokens are removed and the call
// throws signedOut. The next call finds no tokens and throws the same before anything is sent.
TEST_F(CloudAPITest, TwoRefusalsSignOutAndTheNextCallSendsNothing) {
    signIn();
    server.failWith("/api/me", 401, 2);
    EXPECT_EQ(cloudErrorOf([&] { get("api/me"); }), Kind::signedOut);
    EXPECT_EQ(server.count("GET", "/api/me"), 2u);
    EXPECT_FALSE(keychain->item());
    const auto sent = server.requests().size();
    EXPECT_EQ(cloudErrorOf([&] { get("api/me"); }), Kind::signedOut);
    EXPECT_EQ(server.requests().size(), sent);
}

// The refresh made ahead of sending does not use up the retry. With 30 seconds left the order is
// refresh, GET refused, refresh, GET, hence two of each.
TEST_F(CloudAPITest, ATokenAboutToRunOutIsRefreshedFirstAndStillRetriedOn401) {
    signIn(30s);
    server.failWith("/api/me", 401);
    EXPECT_EQ(get("api/me").status, 200);
    EXPECT_EQ(server.count("POST", "/auth/app/refresh"), 2u);
    EXPECT_EQ(server.count("GET", "/api/me"), 2u);
}

// A refresh that fails with 500 says nothing about the tokens, so they are kept, the error is
// unreachable and the GET is not repeated.
TEST_F(CloudAPITest, ARefreshThatFailsAfterA401EndsTheCall) {
    const CloudTokens tokens = signIn();
    server.failWith("/api/me", 401);
    server.failWith("/auth/app/refresh", 500);
    EXPECT_EQ(cloudErrorOf([&] { get("api/me"); }), Kind::unreachable);
    EXPECT_EQ(server.count("GET", "/api/me"), 1u);
    EXPECT_EQ(AuthClient::Stored::decode(*keychain->item()), tokens);

    // Here the refresh works, but a 503 follows the 401; the caller gets unreachable, not
    // signedOut.
    server.failWith("/api/me", 401);
    server.failWith("/api/me", 503);
    EXPECT_EQ(cloudErrorOf([&] { get("api/me"); }), Kind::unreachable);
}

// 502, 503 and 504 come from something in front of the service and are thrown as unreachable.
// Other failures, 500 included, are returned with status and body for the caller to judge, and a
// 403 does not cause a refresh the way a 401 does.
TEST_F(CloudAPITest, GatewayFailuresAreUnreachableAndOtherStatusesComeBack) {
    signIn();
    for (int status : {502, 503, 504}) {
        server.failWith("/api/me", status);
        EXPECT_EQ(cloudErrorOf([&] { get("api/me"); }), Kind::unreachable) << status;
    }
    for (int status : {500, 429, 404, 413, 400, 403, 409}) {
        server.replyWith("/api/me", status, R"({"error":"why"})");
        const CloudReply reply = get("api/me");
        EXPECT_EQ(reply.status, status);
        EXPECT_EQ(reply.body, R"({"error":"why"})");
    }
    EXPECT_EQ(server.count("POST", "/auth/app/refresh"), 0u);
}

TEST_F(CloudAPITest, SlowRepliesAndDroppedConnectionsAreUnreachable) {
    signIn();
    CloudSession::Options quick = testsupport::trustingTestServer();
    // One second keeps the stalled request from holding up the test for the length of the normal
    // timeouts.
    quick.connectTimeout = 1s;
    quick.requestTimeout = 1s;
    const CloudAPI impatient(auth, std::make_shared<CloudSession>(quick));
    server.stall("/api/me");
    EXPECT_EQ(cloudErrorOf([&] { impatient.send("GET", "api/me", {}, {}); }), Kind::unreachable);
    // The stalled path is used again below, so it has to be released first.
    server.releaseStalled();

    server.drop("/api/me");
    EXPECT_EQ(cloudErrorOf([&] { get("api/me"); }), Kind::unreachable);
}

// The bound is inclusive: a body of 4096 bytes arrives whole, and one byte more turns the reply
// into an error instead of a shortened body.
TEST_F(CloudAPITest, RepliesLongerThanTheBoundAreUnreachable) {
    signIn();
    CloudSession::Options small = testsupport::trustingTestServer();
    small.maxReplySize = 4096;
    const CloudAPI bounded(auth, std::make_shared<CloudSession>(small));
    server.replyWith("/api/me", 200, std::string(4096, 'x'));
    EXPECT_EQ(bounded.send("GET", "api/me", {}, {}).body.size(), 4096u);
    server.replyWith("/api/me", 200, std::string(4097, 'x'));
    EXPECT_EQ(cloudErrorOf([&] { bounded.send("GET", "api/me", {}, {}); }), Kind::unreachable);
}

// The stop is requested before the call begins, and it surfaces as Cancelled, not as a CloudError,
// so callers must catch it separately.
TEST_F(CloudAPITest, AStopRequestCancelsTheCall) {
    signIn();
    std::stop_source stop;
    stop.request_stop();
    EXPECT_THROW(api.send("GET", "api/me", {}, {}, stop.get_token()), Cancelled);
}

TEST_F(CloudAPITest, AnUntrustedCertificateIsUnreachableAndNothingIsSent) {
    signIn();
    // A session with default options does not accept the test server's certificate. The TLS
    // handshake fails before the request is written, so the bearer does not leave the client.
    const CloudAPI trusting(auth, std::make_shared<CloudSession>());
    EXPECT_EQ(cloudErrorOf([&] { trusting.send("GET", "api/me", {}, {}); }), Kind::unreachable);
    EXPECT_TRUE(server.requests().empty());
}

// The 302 is handed back as an ordinary reply. Even a target on the same server is not visited, so
// no redirect can carry the token along.
TEST_F(CloudAPITest, TheBearerNeverFollowsARedirect) {
    signIn();
    server.redirect("/api/me", server.baseURL() + "elsewhere");
    EXPECT_EQ(get("api/me").status, 302);
    EXPECT_EQ(server.count("GET", "/elsewhere"), 0u);
}

// A proxy stands where a plain-http host would be: whatever the client sent to that
// host would arrive here.
class ProxyOverride {
  public:
    // Environment variables belong to the whole process, so the object must live as long as the
    // calls it is to catch. The no_proxy variables are removed because they could exempt the host,
    // and the test would then pass without having watched anything.
    explicit ProxyOverride(const std::string& proxy) {
        for (const char* name : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY"})
            ::setenv(name, proxy.c_str(), 1);
        ::unsetenv("no_proxy");
        ::unsetenv("NO_PROXY");
    }
    ~ProxyOverride() {
        for (const char* name : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY"})
            ::unsetenv(name);
    }
};

TEST_F(CloudAPITest, PlainHTTPToAnotherHostCarriesNoToken) {
    testsupport::CloudTestServer proxy({.tls = false});
    ProxyOverride override(proxy.baseURL());
    const auto elsewhere = makeAuth("http://cloud.example.com/");
    elsewhere->store({"secret-access", "secret-refresh", now.load() + 1h});
    const CloudAPI api(elsewhere, session);
    // Both ways a token could leave are tried: the access token with a request, the refresh token
    // with a refresh. The empty proxy log shows that the refusal came before sending.
    EXPECT_EQ(cloudErrorOf([&] { api.send("GET", "api/me", {}, {}); }), Kind::unreachable);
    EXPECT_EQ(cloudErrorOf([&] { elsewhere->refresh("secret-access"); }), Kind::unreachable);
    EXPECT_TRUE(proxy.requests().empty());
}

TEST_F(CloudAPITest, PlainHTTPToLoopbackIsAllowed) {
    testsupport::CloudTestServer plain({.tls = false});
    const auto local = makeAuth(plain.baseURL());
    // The tokens have to come from this server, since the fixture's own server is a different one
    // and its tokens would not be known here.
    const auto [access, refresh] = plain.issueTokens();
    local->store({access, refresh, now.load() + 1h});
    EXPECT_EQ(CloudAPI(local, session).send("GET", "api/me", {}, {}).status, 200);
}

TEST_F(CloudAPITest, ReadersDecodeTheirRepliesOrCountAsUnreachable) {
    signIn();
    EXPECT_TRUE(api.devices().empty());
    server.setDevices({{"d1", "Studio", true, false}, {"d/2", "Laptop", false, true}});
    EXPECT_EQ(api.devices(), server.devices());
    // One entry that lacks a field spoils the whole list; devices does not return the part it
    // could read.
    server.replyWith("/api/me/devices", 200,
                     R"({"devices":[{"id":"d1","name":"n","current":true}]})");
    EXPECT_EQ(cloudErrorOf([&] { api.devices(); }), Kind::unreachable);

    // Unknown fields are ignored, and the addresses keep the order of the reply instead of being
    // sorted.
    server.replyWith("/api/me/emails", 200,
                     R"({"backups":[{"email":"b@x"},{"email":"a@x"}],"more":1})");
    EXPECT_EQ(api.emails(), (std::vector<std::string>{"b@x", "a@x"}));

    server.failWith("/api/me", 404);
    EXPECT_EQ(cloudErrorOf([&] { api.me(); }), Kind::unreachable);
    // The body would decode, but the status is 201: me does not take it as an answer.
    server.replyWith("/api/me", 201, R"({"user":{"id":"u","email":"e"},"ageOk":true})");
    EXPECT_EQ(cloudErrorOf([&] { api.me(); }), Kind::unreachable);
    server.replyNotJSON("/api/me");
    EXPECT_EQ(cloudErrorOf([&] { api.me(); }), Kind::unreachable);
}

TEST_F(CloudAPITest, ActionRepliesBecomeTheTextToShow) {
    signIn();
    const std::string didNotWork(CloudAPI::didNotWork);
    struct Case {
        int status;
        std::string body;
        std::optional<std::string> text;
    };
    // No text means success, which takes status 200 and a true "ok". An error written as a
    // sentence is shown as it came, even with a 409, while a bare code such as "invalid" gives way
    // to the general text. An "ok" that is not a boolean discredits the reply, so its sentence is
    // not shown either.
    const Case cases[] = {
        {200, R"({"ok":true})", std::nullopt},
        {200, R"({"ok":false,"error":"That name is taken."})", "That name is taken."},
        {200, "{}", didNotWork},
        {400, R"({"error":"invalid"})", didNotWork},
        {409, R"({"error":"Someone else changed it."})", "Someone else changed it."},
        {201, R"({"ok":true})", didNotWork},
        {200, R"({"ok":"yes","error":"A sentence here."})", didNotWork},
        {500, "not json", didNotWork},
        {200, "[]", didNotWork},
    };
    for (const auto& c : cases) {
        server.replyWith("/api/me/profile", c.status, c.body);
        EXPECT_EQ(api.call("PATCH", "api/me/profile", {{"name", "N"}}), c.text)
            << c.status << " " << c.body;
    }
    EXPECT_EQ(server.requests().back().body, R"({"name":"N"})");
    EXPECT_EQ(server.requests().back().contentType, "application/json");

    // A 503 gets the other text, because the service was not reached, whereas the 500 above
    // counted as an answer.
    server.failWith("/api/me/profile", 503);
    EXPECT_EQ(api.call("PATCH", "api/me/profile", {{"name", "N"}}),
              std::string(CloudAPI::couldNotReach));
}

// call does not throw in either case. Without tokens it gives up before sending anything; with
// tokens but no connection it reports that the service could not be reached.
TEST_F(CloudAPITest, ActionsWithoutTokensOrNetworkSaySo) {
    EXPECT_EQ(api.call("POST", "api/me/delete/cancel", {}), std::string(CloudAPI::didNotWork));
    EXPECT_TRUE(server.requests().empty());

    const auto unreachable = makeAuth("https://127.0.0.1:1/");
    unreachable->store({"a", "r", now.load() + 1h});
    EXPECT_EQ(CloudAPI(unreachable, session).call("POST", "api/me/delete/cancel", {}),
              std::string(CloudAPI::couldNotReach));
}

// The id becomes one path segment, so "/" turns into %2F and ".." into %2E%2E, and neither can
// lead to another endpoint. Letters, marks and digits are meant in the Unicode sense, which is why
// the combining accent and the Arabic digit stay. Building the URL then encodes them as UTF-8
// bytes: "ë" becomes %C3%AB.
TEST(CloudAPIPaths, DeviceIDsKeepLettersMarksAndDigitsOnly) {
    EXPECT_EQ(CloudAPI::deviceSignOutPath("abc123"), "api/me/devices/abc123/sign-out");
    EXPECT_EQ(CloudAPI::deviceSignOutPath("a/b c-d"), "api/me/devices/a%2Fb%20c%2Dd/sign-out");
    EXPECT_EQ(CloudAPI::deviceSignOutPath(".."), "api/me/devices/%2E%2E/sign-out");
    EXPECT_EQ(CloudAPI::deviceSignOutPath("Zoë\u0301٣"), "api/me/devices/Zoë\u0301٣/sign-out");
    EXPECT_EQ(CloudEndpoints{"https://x.example/"}.url(CloudAPI::deviceSignOutPath("Zoë")),
              "https://x.example/api/me/devices/Zo%C3%AB/sign-out");
}

using testsupport::MemoryDefaults;

TEST(CloudAPIPaths, TheServiceIsASettingThatMustBeSafeToSendTokensTo) {
    MemoryDefaults defaults;
    EXPECT_FALSE(CloudAPI::isConfigured(defaults));
    // Among the refused values are plain http to a host that is not loopback, an address without a
    // scheme and one with a user name and password in it.
    for (const char* refused :
         {"http://cloud.example.com/", "cloud.example.com", "", "https://u:p@x/"}) {
        defaults.setData(CloudAPI::baseURLKey, refused);
        EXPECT_FALSE(CloudAPI::isConfigured(defaults)) << refused;
    }
    defaults.setData(CloudAPI::baseURLKey, "https://cloud.example.com/");
    EXPECT_EQ(CloudAPI::baseURL(defaults), "https://cloud.example.com/");
    // Plain http passes here because the host is loopback, matching what the requests themselves
    // allow.
    defaults.setData(CloudAPI::baseURLKey, "http://127.0.0.1:8080/");
    EXPECT_TRUE(CloudAPI::isConfigured(defaults));
}

}  // namespace
}  // namespace cadrillo
