/*
 * Pins the exact URLs, headers and bodies built for requests to the service, by comparing whole
 * strings without opening a connection. Most tests share one endpoints object whose base has a
 * path of its own, so the expected URLs also show that this path survives the joining. The later
 * groups cover two inputs that need judging before use: a device name on its way into the sign-in
 * URL, and a URL that might be sent tokens. Those run through tables of accepted and refused
 * values.
 */
#include <gtest/gtest.h>

#include "core/cloud/CloudEndpoints.h"
#include "core/cloud/CloudURL.h"

namespace cadrillo {
namespace {

const CloudEndpoints endpoints{"https://cloud.example.com/base/"};

TEST(CloudEndpoints, AppendsPathComponentsAndKeepsAQueryCarriedByThePath) {
    EXPECT_EQ(endpoints.url("api/me"), "https://cloud.example.com/base/api/me");
    // A base without a trailing slash needs one put in, while the shared base above must not end
    // up with two.
    EXPECT_EQ(CloudEndpoints{"https://cloud.example.com"}.url("api/me"),
              "https://cloud.example.com/api/me");
    // The path brings its own query. Its "?" and "&" have to arrive unescaped, or the service
    // would see one long path and no parameters.
    const CloudRequest changes = endpoints.authorizedRequest(
        "GET", "api/sync/changes?since=12&limit=500", std::nullopt, "tok");
    EXPECT_EQ(changes.url, "https://cloud.example.com/base/api/sync/changes?since=12&limit=500");
}

TEST(CloudEndpoints, EscapesWhatAPathCannotHoldAndKeepsEscapesGiven) {
    // Escapes already in the path stay as they are. Decoding %2F would split the device ID into
    // two segments, and escaping it again would turn it into %252F.
    EXPECT_EQ(endpoints.url("api/me/devices/a%2Fb%20c/sign-out"),
              "https://cloud.example.com/base/api/me/devices/a%2Fb%20c/sign-out");
    // "%zz" is not an escape, because z is no hex digit, so its percent sign is itself escaped to
    // %25. The space becomes %20.
    EXPECT_EQ(endpoints.url("api/x y/%zz"), "https://cloud.example.com/base/api/x%20y/%25zz");
}

TEST(CloudEndpoints, FallsBackToTheBaseWhenNoURLCanBeFormed) {
    // With a base that is no URL, url() gives the base back unchanged instead of throwing or
    // returning an empty text.
    const CloudEndpoints broken{"not a url"};
    EXPECT_EQ(broken.url("api/me"), "not a url");
}

TEST(CloudEndpoints, RequestsCarryTheirHeadersAndCompactSortedBodies) {
    const CloudRequest token = endpoints.tokenRequest("the code", "verifier");
    EXPECT_EQ(token.method, "POST");
    EXPECT_EQ(token.url, "https://cloud.example.com/base/auth/app/token");
    EXPECT_EQ(token.body, R"({"code":"the code","code_verifier":"verifier"})");
    // The whole map is compared, so an Authorization header here would fail the test: this request
    // is what obtains the access token.
    EXPECT_EQ(token.headers,
              (std::map<std::string, std::string>{{"Accept", "application/json"},
                                                  {"Content-Type", "application/json"}}));

    EXPECT_EQ(endpoints.refreshRequest("r/1").body, R"({"refresh_token":"r/1"})");

    const CloudRequest signOut = endpoints.signOutRequest("tok");
    // Sign-out has nothing to say but still sends an empty object, and with it a Content-Type. The
    // GET below has no body and so must not name a type.
    EXPECT_EQ(signOut.body, "{}");
    EXPECT_EQ(signOut.headers.at("Content-Type"), "application/json");
    EXPECT_EQ(signOut.headers.at("Authorization"), "Bearer tok");

    const CloudRequest me = endpoints.meRequest("tok");
    EXPECT_EQ(me.method, "GET");
    EXPECT_FALSE(me.body);
    EXPECT_FALSE(me.headers.contains("Content-Type"));
    EXPECT_EQ(me.headers.at("Authorization"), "Bearer tok");
    EXPECT_EQ(me.headers.at("Accept"), "application/json");
}

TEST(CloudEndpoints, SignInURLNamesMethodChallengeStateAndTheCleanedDevice) {
    // The name is cleaned first and escaped afterwards: the outer spaces go, and the inner one
    // becomes %20.
    EXPECT_EQ(endpoints.signInURL(CloudSignInMethod::email, "chal", "st", "  Studio Mac  "),
              "https://cloud.example.com/base/auth/app/sign-in"
              "?method=email&code_challenge=chal&state=st&device=Studio%20Mac");
    const std::string plain =
        "https://cloud.example.com/base/auth/app/sign-in"
        "?method=google&code_challenge=chal&state=st";
    EXPECT_EQ(endpoints.signInURL(CloudSignInMethod::google, "chal", "st", std::nullopt), plain);
    // Cleaning leaves nothing of this name or of the blank one below. The device parameter is then
    // dropped altogether, giving the same URL as no name at all.
    EXPECT_EQ(endpoints.signInURL(CloudSignInMethod::google, "chal", "st", "\U0001F3B8!!"), plain);
    EXPECT_EQ(endpoints.signInURL(CloudSignInMethod::google, "chal", "st", "   "), plain);
}

TEST(CloudDeviceName, KeepsLettersNumbersAndAFewMarks) {
    struct Case {
        std::string in;
        std::optional<std::string> out;
    };
    const std::string seventy(70, 'a');
    // The curly apostrophe U+2019 stays while the straight one is dropped, and a combining accent
    // stays with its letter. A tab is removed, not turned into a space, so "  x\ty  " gives "xy".
    // Seventy letters are cut to 64, and a name with nothing left becomes nullopt, not an empty
    // text.
    const Case cases[] = {
        {"Studio Mac", "Studio Mac"},
        {"Alex\u2019s Laptop (2)", "Alex\u2019s Laptop (2)"},
        {"Alex's box!", "Alex's box"},
        {"my-pc_01.local", "my-pc_01.local"},
        {"Büro-Rechner", "Büro-Rechner"},
        {"e\u0301cole", "e\u0301cole"},
        {seventy, std::string(64, 'a')},
        {"#$%^&*", std::nullopt},
        {"\U0001F3B8\U0001F941", std::nullopt},
        {"   ", std::nullopt},
        {"", std::nullopt},
        {"  x\ty  ", "xy"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CloudDeviceName::clean(c.in), c.out) << c.in;
}

TEST(CloudURL, TokensTravelOnlyOverHTTPSOrToLoopback) {
    struct Case {
        std::string url;
        bool mayCarry;
    };
    // Plain http passes for loopback hosts alone, which includes other 127.x.x.x addresses. The
    // host has to be judged as a whole: 127.0.0.1.example.com begins like loopback but is an
    // ordinary DNS name. A user name and password in the URL rule it out even over https.
    const Case cases[] = {
        {"https://cloud.example.com/", true},
        {"https://10.0.0.1:8443/x", true},
        {"http://127.0.0.1:8080/", true},
        {"http://127.5.6.7/", true},
        {"http://localhost:9/", true},
        {"http://[::1]:9/", true},
        {"http://cloud.example.com/", false},
        {"http://127.0.0.1.example.com/", false},
        {"http://10.0.0.1/", false},
        {"ftp://127.0.0.1/", false},
        {"https://user:pw@cloud.example.com/", false},
        {"cloud.example.com", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CloudURL::mayCarryTokens(c.url), c.mayCarry) << c.url;
    // A service base may have a path but no query, since request paths are appended to its end.
    EXPECT_FALSE(CloudURL::isServiceBase("https://cloud.example.com/?x=1"));
    EXPECT_TRUE(CloudURL::isServiceBase("https://cloud.example.com/v1/"));
}

}  // namespace
}  // namespace cadrillo
