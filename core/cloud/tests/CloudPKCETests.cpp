/*
 * Checks both ends of the browser sign-in: the verifier, challenge and state made before it, and
 * the callback URL that comes back. The generating side is compared with the published example and
 * then checked for shape on random bytes. The callback side parses whole URLs against one known
 * state and expects a code, a failure or a rejection. A wrong address or state is rejected; with
 * the right state, an error outranks a code.
 */
#include <gtest/gtest.h>

#include "core/cloud/AuthClient.h"
#include "core/cloud/CloudPKCE.h"

namespace cadrillo {
namespace {

TEST(CloudPKCE, ChallengeFollowsTheExampleOfRFC7636) {
    EXPECT_EQ(CloudPKCE::challenge("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"),
              "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
    // The appendix's verifier is the base64url of its 32 octets.
    const unsigned char octets[32] = {116, 24,  223, 180, 151, 153, 224, 37,  79,  250, 96,
                                      125, 216, 173, 187, 186, 22,  212, 37,  77,  105, 214,
                                      191, 240, 91,  88,  5,   88,  83,  132, 141, 121};
    // The length is passed because the array has no terminating zero to mark its end.
    EXPECT_EQ(CloudPKCE::verifier(std::string_view(reinterpret_cast<const char*>(octets), 32)),
              "dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk");
}

TEST(CloudPKCE, MaterialFromRandomBytesIs43UnpaddedURLSafeCharacters) {
    for (int i = 0; i < 20; ++i) {
        const std::string verifier =
            CloudPKCE::verifier(AuthClient::randomBytes(CloudPKCE::byteCount));
        const std::string state = CloudPKCE::base64URL(AuthClient::randomBytes(32));
        // All three texts stand for 32 bytes, the challenge being a SHA-256 digest. That is 256
        // bits at 6 per character, so 42.7 rounds up to 43; padding would make it 44.
        for (const auto& text : {verifier, state, CloudPKCE::challenge(verifier)}) {
            EXPECT_EQ(text.size(), 43u);
            EXPECT_EQ(text.find_first_of("=+/"), std::string::npos) << text;
        }
        EXPECT_TRUE(CloudPKCE::isValidVerifier(verifier));
    }
    // Covers both characters that differ from plain base64. The bits 111110 111111 1111, filled up
    // with two zeros, are the values 62, 63 and 60, which are written "-", "_" and "8".
    EXPECT_EQ(CloudPKCE::base64URL("\xfb\xff"), "-_8");
}

TEST(CloudPKCE, VerifiersAre43To128UnreservedBytes) {
    EXPECT_FALSE(CloudPKCE::isValidVerifier(std::string(42, 'a')));
    EXPECT_TRUE(CloudPKCE::isValidVerifier(std::string(43, 'a')));
    EXPECT_TRUE(CloudPKCE::isValidVerifier(std::string(128, 'a')));
    EXPECT_FALSE(CloudPKCE::isValidVerifier(std::string(129, 'a')));
    // Forty letters and the four permitted marks make 44 bytes, well inside the range, so this
    // tests the characters and not the length.
    EXPECT_TRUE(CloudPKCE::isValidVerifier(std::string(40, 'a') + "-._~"));
    // The added character brings the length to 44 bytes, or 45 for "é" in UTF-8. The length is
    // still allowed, so the refusal must come from the character.
    for (const char* bad : {"+", "=", " ", "é"})
        EXPECT_FALSE(CloudPKCE::isValidVerifier(std::string(43, 'a') + bad)) << bad;
}

TEST(CloudCallback, ChecksEveryPartOfTheCallback) {
    const std::string state = "S7a-_x";
    using C = CloudCallback;
    struct Case {
        std::string url;
        C expected;
    };
    // The first value of a repeated key counts: the right state followed by "other" passes, the
    // reverse is rejected. Values are decoded, so a%2Bb gives "a+b", and a fragment is ignored.
    // Failed holds true for error=closed; another error, an empty one, or an empty or absent code
    // gives false. Scheme, host and path must match exactly, including case and the lack of a
    // trailing slash.
    const Case cases[] = {
        {"cadrillo://auth/callback?code=abc&state=S7a-_x", {C::Code{"abc"}}},
        {"cadrillo://auth/callback?state=S7a-_x&code=a%2Bb", {C::Code{"a+b"}}},
        {"cadrillo://auth/callback?state=S7a-_x&code=abc#frag", {C::Code{"abc"}}},
        {"cadrillo://auth/callback?code=abc&state=S7a-_x&error=closed", {C::Failed{true}}},
        {"cadrillo://auth/callback?error=denied&code=abc&state=S7a-_x", {C::Failed{false}}},
        {"cadrillo://auth/callback?state=S7a-_x&error=", {C::Failed{false}}},
        {"cadrillo://auth/callback?state=S7a-_x&code=", {C::Failed{false}}},
        {"cadrillo://auth/callback?state=S7a-_x", {C::Failed{false}}},
        {"cadrillo://auth/callback?state=S7a-_x&state=other&code=c", {C::Code{"c"}}},
        {"cadrillo://auth/callback?state=other&state=S7a-_x&code=c", {C::Rejected{}}},
        {"cadrillo://auth/callback?code=abc&state=S7a-_y", {C::Rejected{}}},
        {"cadrillo://auth/callback?code=abc&state=S7a-_", {C::Rejected{}}},
        {"cadrillo://auth/callback?code=abc&state", {C::Rejected{}}},
        {"cadrillo://auth/callback?code=abc", {C::Rejected{}}},
        {"cadrillo://auth/callback", {C::Rejected{}}},
        {"cadrillo://auth/Callback?code=abc&state=S7a-_x", {C::Rejected{}}},
        {"cadrillo://auth/callback/?code=abc&state=S7a-_x", {C::Rejected{}}},
        {"cadrillo://other/callback?code=abc&state=S7a-_x", {C::Rejected{}}},
        {"cadrillo://AUTH/callback?code=abc&state=S7a-_x", {C::Rejected{}}},
        {"cadrillo://evil@auth/callback?code=abc&state=S7a-_x", {C::Rejected{}}},
        {"Cadrillo://auth/callback?code=abc&state=S7a-_x", {C::Rejected{}}},
        {"https://auth/callback?code=abc&state=S7a-_x", {C::Rejected{}}},
        {"", {C::Rejected{}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(C::parse(c.url, state), c.expected) << c.url;
}

TEST(CloudCallback, ConstantTimeEqualityComparesWholeTexts) {
    EXPECT_TRUE(CloudCallback::constantTimeEqual("", ""));
    EXPECT_TRUE(CloudCallback::constantTimeEqual("abc", "abc"));
    EXPECT_FALSE(CloudCallback::constantTimeEqual("abc", "abd"));
    // A text that is a prefix of the other is still unequal, which is why the callback ending in
    // "S7a-_" is rejected above.
    EXPECT_FALSE(CloudCallback::constantTimeEqual("abc", "abcd"));
    EXPECT_FALSE(CloudCallback::constantTimeEqual("", "a"));
    // The first "b" has no equals sign and therefore no value. The search ends there and does not
    // go on to b=2.
    EXPECT_EQ(CloudCallback::queryValue("a=1&b&b=2", "b"), std::nullopt);
    EXPECT_EQ(CloudCallback::queryValue("a=1&b=2&b=3", "b"), "2");
    // Keys are decoded before they are compared, so "a%20b" is found as "a b".
    EXPECT_EQ(CloudCallback::queryValue("a%20b=x", "a b"), "x");
}

}  // namespace
}  // namespace cadrillo
