/*
 * Exercises the keychain against a real keyring daemon in a private session, and once with no
 * session bus at all. Results are checked from outside as well, through the secret-tool program
 * and a search of the throw-away home for plain-text tokens. The keyring is shared by all fixture
 * tests of a process, so each one starts by removing the item. The last test runs a whole sign-in
 * against a local server on top of it.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "core/cloud/AuthClient.h"
#include "core/cloud/CloudAPI.h"
#include "core/cloud/CloudError.h"
#include "core/testing/ToolRun.h"
#include "core/testing/cloudserver/CloudTestServer.h"
#include "core/testing/cloudserver/TestBrowser.h"
#include "platform/keychain/SecretServiceKeychain.h"
#include "platform/keychain/tests/KeyringSession.h"

namespace cadrillo {
namespace {

using testsupport::runTool;
namespace fs = std::filesystem;

// Reads the item with a separate program, so a test does not rely on the class's own read() to
// prove its write().
std::string secretToolLookup() {
    return runTool({"secret-tool", "lookup", "service", "app.cadrillo.Cadrillo.cloud", "account",
                    "tokens"})
        .out;
}

// Runs first (and, under ctest, in a process of its own): there is no bus at all.
TEST(NoKeyring, WithoutASessionBusNothingIsStoredAnywhere) {
    testsupport::TempDir home;
    // The bus address set next names a socket that does not exist in this home, so connecting
    // fails.
    testsupport::useThrowAwayHome(home.path());
    ::setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + (home / "no-bus").string()).c_str(), 1);
    SecretServiceKeychain keychain;
    try {
        keychain.write(R"({"access":"secret-token-1"})");
        FAIL() << "a write without a keyring succeeded";
    } catch (const Keychain::Failure& failure) {
        EXPECT_EQ(failure.status(), Keychain::notAvailable);
    }
    // Reading must throw as well: an empty result would mean that the keyring is there and holds
    // no item.
    EXPECT_THROW(keychain.read(), Keychain::Failure);
    EXPECT_FALSE(testsupport::anyFileBelowHolds(home.path(), "secret-token-1"));
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
}

// The keychain member is built before SetUp runs, but its constructor only stores two strings, so
// nothing reaches for the bus until the session has been started.
class KeyringTest : public ::testing::Test {
  protected:
    void SetUp() override {
        testsupport::KeyringSession::shared();
        // An item left behind by an earlier test in the same process would break the checks for an
        // empty keyring.
        keychain.remove();
    }
    SecretServiceKeychain keychain;
};

TEST_F(KeyringTest, StoresReplacesAndRemovesTheOneItem) {
    EXPECT_EQ(keychain.read(), std::nullopt);
    keychain.write(R"({"access":"one"})");
    EXPECT_EQ(keychain.read(), R"({"access":"one"})");
    EXPECT_EQ(secretToolLookup(), R"({"access":"one"})");
    keychain.write(R"({"access":"two"})");
    EXPECT_EQ(secretToolLookup(), R"({"access":"two"})");

    const auto search = runTool({"secret-tool", "search", "--all", "service",
                                 "app.cadrillo.Cadrillo.cloud", "account", "tokens"});
    // secret-tool prints one label line per item. Counting them shows that the second write
    // replaced the first item and did not add another beside it.
    std::size_t items = 0;
    for (std::size_t at = 0; (at = search.out.find("label = ", at)) != std::string::npos; ++at)
        ++items;
    EXPECT_EQ(items, 1u) << search.out;

    // Another account's item is another item.
    SecretServiceKeychain other(std::string(Keychain::tokenService), "other");
    other.write("x");
    keychain.remove();
    EXPECT_EQ(keychain.read(), std::nullopt);
    EXPECT_EQ(secretToolLookup(), "");
    EXPECT_EQ(other.read(), "x");
    // SetUp clears only the default account, so this item has to be removed here.
    other.remove();
    keychain.remove();
}

TEST_F(KeyringTest, SignInKeepsTheTokensInTheKeyringAndARefusedRefreshRemovesThem) {
    testsupport::CloudTestServer server;
    CloudSession::Options options;
    options.certificates = testsupport::CloudTestServer::certificateFile();
    const auto session = std::make_shared<CloudSession>(options);
    const auto shared = std::make_shared<SecretServiceKeychain>();
    // The clients read this variable through a reference, so changing it moves their clock.
    Date now = std::chrono::system_clock::now();
    auto auth = std::make_shared<AuthClient>(CloudEndpoints{server.baseURL()}, session, shared,
                                             [&] { return now; });
    testsupport::TestWebSignIn web;
    auth->signIn(CloudSignInMethod::email, web, std::nullopt);

    const auto stored = AuthClient::Stored::decode(secretToolLookup());
    ASSERT_TRUE(stored);
    EXPECT_TRUE(server.validAccessTokens().contains(stored->access));
    // The token must not lie readable in any file of the session's home, the keyring's own files
    // included.
    EXPECT_FALSE(testsupport::anyFileBelowHolds(testsupport::KeyringSession::shared().home(),
                                                stored->access));

    // A new client finds the sign-in without a browser.
    auto again = std::make_shared<AuthClient>(CloudEndpoints{server.baseURL()}, session, shared,
                                              [&] { return now; });
    EXPECT_TRUE(again->isSignedIn());

    // Two hours on, the client has to refresh its access before it can read the account, and the
    // server is set to refuse that with a 401.
    now += std::chrono::hours(2);
    server.failWith("/auth/app/refresh", 401);
    try {
        CloudAPI(again, session).me();
        FAIL() << "a refused refresh still read the account";
    } catch (const CloudError& error) {
        EXPECT_EQ(error.kind(), CloudError::Kind::signedOut);
    }
    // Being signed out must also clear the keyring, or a later client would pick up the refused
    // tokens again.
    EXPECT_EQ(secretToolLookup(), "");
}

}  // namespace
}  // namespace cadrillo
