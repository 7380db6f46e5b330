/*
 * Checks how AuthClient stores, refreshes, obtains and forgets tokens, against a local test server
 * and a keychain double that can be told to fail. A typical test puts tokens in place with signIn,
 * sets up a failure, makes the call, then compares the error, the requests the server counted and
 * what the keychain still holds. Failures have to be arranged before the call they are meant to
 * hit, and tokens with little time left are what forces a refresh.
 */
#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "core/cloud/CloudPKCE.h"
#include "core/cloud/tests/CloudFixture.h"
#include "core/testing/cloudserver/TestBrowser.h"

namespace cadrillo {
namespace {

using namespace std::chrono_literals;
using testsupport::cloudErrorOf;
using testsupport::TestWebSignIn;
using Kind = CloudError::Kind;

class AuthClientTest : public testsupport::CloudFixture {};

TEST_F(AuthClientTest, StoredTokensReadBackAndUnreadableBytesMeanSignedOut) {
    // The stored expiry counts seconds from 1 January 2001 UTC, not from 1970: 1800000000.25 -
    // 978307200 = 821692800.25. The quarter second checks that fractions survive the round trip.
    const CloudTokens tokens{"a", "r", Date(std::chrono::milliseconds(1'800'000'000'250))};
    const std::string bytes = AuthClient::Stored::encode(tokens);
    EXPECT_EQ(bytes, R"({"access":"a","expiresAt":821692800.25,"refresh":"r"})");
    EXPECT_EQ(AuthClient::Stored::decode(bytes), tokens);
    EXPECT_FALSE(AuthClient::Stored::decode("not json"));
    // Without an expiry the whole record is rejected, even though both tokens are there.
    EXPECT_FALSE(AuthClient::Stored::decode(R"({"access":"a","refresh":"r"})"));

    // Unreadable bytes count as no tokens, so isSignedIn answers false instead of throwing, and
    // the next sign-in overwrites them.
    keychain->setItem("not json");
    EXPECT_FALSE(auth->isSignedIn());
    signIn();
    EXPECT_TRUE(auth->isSignedIn());
    EXPECT_TRUE(AuthClient::Stored::decode(*keychain->item()));
}

// A keychain failure is not an answer about the tokens: it throws, and it is not remembered as
// "signed out". The two reads show that the second call went back to the keychain.
TEST_F(AuthClientTest, AKeyringThatCannotBeReadIsTriedAgainNextTime) {
    keychain->failing = Keychain::notAvailable;
    EXPECT_THROW(auth->isSignedIn(), Keychain::Failure);
    keychain->failing.reset();
    keychain->setItem(AuthClient::Stored::encode({"a", "r", now.load() + 1h}));
    EXPECT_TRUE(auth->isSignedIn());
    EXPECT_EQ(keychain->reads, 2);
}

// With 30 seconds left, both calls need a new token. Stalling the refresh holds the first call
// inside it while the second starts, so a client without shared refreshing would send two.
TEST_F(AuthClientTest, TwoCallsNeedingARefreshSendOneRefresh) {
    const CloudTokens old = signIn(30s);
    server.stall("/auth/app/refresh");
    // The async policy matters: a deferred call would not start before get(), and the wait below
    // would see no request.
    auto first = std::async(std::launch::async, [&] { return api.send("GET", "api/me", {}, {}); });
    server.waitUntilReceived("POST", "/auth/app/refresh");
    auto second = std::async(std::launch::async, [&] { return api.send("GET", "api/me", {}, {}); });
    server.releaseStalled();
    EXPECT_EQ(first.get().status, 200);
    EXPECT_EQ(second.get().status, 200);

    EXPECT_EQ(server.count("POST", "/auth/app/refresh"), 1u);
    std::set<std::string> bearers;
    for (const auto& r : server.requests())
        if (r.path == "/api/me") bearers.insert(r.authorization);
    // One bearer across both calls, and not the old one, shows that neither went out with the
    // expiring token.
    ASSERT_EQ(bearers.size(), 1u);
    EXPECT_NE(*bearers.begin(), "Bearer " + old.access);
}

// refresh takes the access token its caller found wanting. Once the stored token differs from it,
// somebody has already refreshed, and the current tokens are returned without a request.
TEST_F(AuthClientTest, ARefreshOfATokenAlreadyReplacedSendsNothing) {
    const CloudTokens old = signIn();
    const CloudTokens fresh = auth->refresh(old.access);
    EXPECT_NE(fresh.access, old.access);
    EXPECT_EQ(auth->refresh(old.access), fresh);
    EXPECT_EQ(server.count("POST", "/auth/app/refresh"), 1u);
}

TEST_F(AuthClientTest, ARefusedRefreshForgetsTheTokensEverywhere) {
    // Both statuses mean that the refresh token itself is refused. Each round signs in again
    // because the round before removed the tokens from memory and keychain.
    for (int status : {400, 401}) {
        signIn(10s);
        server.failWith("/auth/app/refresh", status);
        EXPECT_EQ(cloudErrorOf([&] { auth->accessToken(now); }), Kind::signedOut) << status;
        EXPECT_FALSE(keychain->item());
        EXPECT_FALSE(auth->isSignedIn());
    }
}

TEST_F(AuthClientTest, ARefreshAnsweredOtherwiseKeepsTheTokens) {
    const CloudTokens tokens = signIn(10s);
    server.failWith("/auth/app/refresh", 500);
    EXPECT_EQ(cloudErrorOf([&] { auth->accessToken(now); }), Kind::unreachable);
    // Status 200 alone is not enough: this reply has two tokens but no lifetime, so it counts as
    // unreachable and the old tokens stay.
    server.replyWith("/auth/app/refresh", 200, R"({"access_token":"x","refresh_token":"y"})");
    EXPECT_EQ(cloudErrorOf([&] { auth->accessToken(now); }), Kind::unreachable);
    server.replyNotJSON("/auth/app/refresh");
    EXPECT_EQ(cloudErrorOf([&] { auth->accessToken(now); }), Kind::unreachable);
    EXPECT_EQ(AuthClient::Stored::decode(*keychain->item()), tokens);
    EXPECT_TRUE(auth->isSignedIn());
}

// The boundary is inclusive: a token with exactly 60 seconds left is already replaced. The server
// issues 60-second tokens too, so the second call refreshes again.
TEST_F(AuthClientTest, TokensThatLiveAMinuteOrLessAreRefreshedEveryTime) {
    server.setTokenLifetime(60);
    signIn(60s);
    const std::string first = auth->accessToken(now);
    const std::string second = auth->accessToken(now);
    EXPECT_NE(first, second);
    EXPECT_EQ(server.count("POST", "/auth/app/refresh"), 2u);
}

TEST_F(AuthClientTest, NewTokensThatCannotBeStoredAfterARefreshLastForThisRun) {
    const CloudTokens old = signIn(10s);
    keychain->failing = Keychain::notAvailable;
    const std::string fresh = auth->accessToken(now);
    EXPECT_NE(fresh, old.access);
    EXPECT_EQ(server.count("POST", "/auth/app/refresh"), 1u);
    // The tokens in memory answer here; going back to the failing keychain would throw.
    EXPECT_TRUE(auth->isSignedIn());
    // Getting the same token again shows that the unsaved one is reused, not refreshed a second
    // time.
    EXPECT_EQ(auth->accessToken(now), fresh);
    EXPECT_EQ(api.send("GET", "api/me", {}, {}).status, 200);
    keychain->failing.reset();
    // The keyring still holds what it was last given.
    EXPECT_EQ(AuthClient::Stored::decode(*keychain->item()), old);
}

TEST_F(AuthClientTest, SignInRunsThePKCEFlowAndKeepsTheTokens) {
    TestWebSignIn web;
    auth->signIn(CloudSignInMethod::email, web, "Studio  PC");
    ASSERT_TRUE(keychain->item());
    EXPECT_TRUE(auth->isSignedIn());
    EXPECT_EQ(api.send("GET", "api/me", {}, {}).status, 200);

    const auto signInPage = server.requests().front();
    EXPECT_EQ(signInPage.path, "/auth/app/sign-in");
    EXPECT_EQ(signInPage.query.at("method"), "email");
    EXPECT_EQ(signInPage.query.at("device"), "Studio  PC");
    // A SHA-256 challenge has 32 bytes, and 256 bits at 6 per base64url character take 43
    // characters without padding.
    EXPECT_EQ(signInPage.query.at("code_challenge").size(), 43u);
    EXPECT_EQ(signInPage.query.at("state").size(), 43u);
    EXPECT_FALSE(signInPage.query.contains("code_challenge_method"));
}

TEST_F(AuthClientTest, SignInFailuresSayWhatHappened) {
    struct Case {
        const char* what;
        std::function<void(TestWebSignIn&)> setUp;
        CloudError expected;
    };
    // The expected values separate a service that cannot be reached, failed(true), from a callback
    // that is not accepted, failed(false), and from a user who gave up.
    const Case cases[] = {
        {"closed service", [&](TestWebSignIn&) { server.setClosed(true); },
         CloudError::failed(true)},
        {"another state",
         [](TestWebSignIn& web) {
             web.changeCallback = [](const std::string& url) {
                 return url.substr(0, url.find("&state=")) + "&state=forged";
             };
         },
         CloudError::failed(false)},
        {"another scheme",
         [](TestWebSignIn& web) {
             // "cadrillo" has eight letters, so substr(8) keeps the colon and the rest, and only
             // the scheme changes.
             web.changeCallback = [](const std::string& url) { return "https" + url.substr(8); };
         },
         CloudError::failed(false)},
        {"user cancelled",
         [](TestWebSignIn& web) { web.failBeforeOpening = [] { throw CloudError::cancelled(); }; },
         CloudError::cancelled()},
    };
    for (const auto& c : cases) {
        // Undoes the first case, which would otherwise make the later ones fail for the wrong
        // reason.
        server.setClosed(false);
        TestWebSignIn web;
        c.setUp(web);
        try {
            auth->signIn(CloudSignInMethod::google, web, std::nullopt);
            ADD_FAILURE() << c.what;
        } catch (const CloudError& error) {
            EXPECT_EQ(error, c.expected) << c.what;
        }
        // Whatever went wrong, the code must not have been exchanged; the count runs over all
        // rounds and still has to be zero.
        EXPECT_EQ(server.count("POST", "/auth/app/token"), 0u) << c.what;
        EXPECT_FALSE(auth->isSignedIn()) << c.what;
    }
}

TEST_F(AuthClientTest, TheCodeExchangeMapsTheServiceAnswers) {
    struct Case {
        int status;
        std::string body;
        CloudError expected;
    };
    // An incomplete 200 is failed(false) here, whereas the same kind of reply to a refresh is
    // unreachable: a refresh has older tokens to keep, a sign-in has none.
    const Case cases[] = {
        {500, "{}", CloudError::unreachable()},
        {503, "{}", CloudError::unreachable()},
        {400, R"({"error":"invalid_grant"})", CloudError::failed(false)},
        {200, R"({"access_token":"a"})", CloudError::failed(false)},
        {200, "<html></html>", CloudError::failed(false)},
    };
    for (const auto& c : cases) {
        server.replyWith("/auth/app/token", c.status, c.body);
        TestWebSignIn web;
        try {
            auth->signIn(CloudSignInMethod::apple, web, std::nullopt);
            ADD_FAILURE() << c.status;
        } catch (const CloudError& error) {
            EXPECT_EQ(error, c.expected) << c.status << " " << c.body;
        }
    }
    // A verifier that does not match the challenge is refused by the service.
    EXPECT_THROW(auth->exchange("no-such-code", std::string(43, 'a')), CloudError);
}

// The keychain failure reaches the caller, yet the sign-in itself holds: the tokens are kept in
// memory and the next request succeeds with them.
TEST_F(AuthClientTest, TokensThatCannotBeStoredAfterSignInStayForThisRun) {
    keychain->failing = Keychain::notAvailable;
    TestWebSignIn web;
    EXPECT_THROW(auth->signIn(CloudSignInMethod::email, web, std::nullopt), Keychain::Failure);
    EXPECT_EQ(api.send("GET", "api/me", {}, {}).status, 200);
}

TEST_F(AuthClientTest, SignOutTellsTheServiceWhenItCanAndAlwaysForgets) {
    const CloudTokens tokens = signIn();
    auth->signOut();
    EXPECT_EQ(server.count("POST", "/auth/app/sign-out"), 1u);
    // The sign-out request is the first one the server sees and carries the access token, so the
    // tokens may be dropped only after it has been sent.
    EXPECT_EQ(bearerOf(0), "Bearer " + tokens.access);
    EXPECT_FALSE(server.validAccessTokens().contains(tokens.access));
    EXPECT_FALSE(keychain->item());

    // Without a network: nothing reaches anyone, and the tokens still go.
    const auto offline = makeAuth("https://127.0.0.1:1/");
    offline->store({"a", "r", now.load() + 1h});
    // Nothing answers at this address. signOut must swallow that failure, since an exception here
    // would fail the test.
    offline->signOut();
    EXPECT_FALSE(offline->isSignedIn());
    EXPECT_FALSE(keychain->item());
}

}  // namespace
}  // namespace cadrillo
