/*
 * Builds a complete client stack afresh for each test: the server, a session given the server's
 * certificate file, an auth client on the server's address, and the API over both. Members are
 * built in the order they are declared, so one moved above something it uses would receive an
 * unbuilt object. A test signs in, moves the clock if it needs to, makes its calls and then reads
 * the server's request log.
 */
#pragma once

// A cloud client wired to the loopback test server, with the tokens in memory and the
// client's clock in the test's hand.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>

#include "core/cloud/AuthClient.h"
#include "core/cloud/CloudAPI.h"
#include "core/cloud/CloudError.h"
#include "core/cloud/CloudSession.h"
#include "core/model/UserError.h"
#include "core/testing/cloudserver/CloudTestServer.h"
#include "core/testing/cloudserver/MemoryKeychain.h"

namespace cadrillo::testsupport {

inline CloudSession::Options trustingTestServer() {
    CloudSession::Options options;
    options.certificates = CloudTestServer::certificateFile();
    return options;
}

class CloudFixture : public ::testing::Test {
  protected:
    CloudTestServer server;
    std::shared_ptr<MemoryKeychain> keychain = std::make_shared<MemoryKeychain>();
    // Atomic, so a test can move the time while another thread reads it through the clock passed
    // in makeAuth.
    std::atomic<Date> now{Date(std::chrono::seconds(1'800'000'000))};
    std::shared_ptr<const CloudSession> session =
        std::make_shared<CloudSession>(trustingTestServer());
    std::shared_ptr<AuthClient> auth = makeAuth(server.baseURL());
    CloudAPI api{auth, session};

    // The clock captures this fixture, so the client returned must not ask for the time once the
    // fixture is gone.
    std::shared_ptr<AuthClient> makeAuth(const std::string& base) {
        return std::make_shared<AuthClient>(CloudEndpoints{base}, session, keychain,
                                            [this] { return now.load(); });
    }

    // Signed in as the token endpoint would, tokens running out after `lifetime`.
    CloudTokens signIn(std::chrono::seconds lifetime = std::chrono::seconds(3600)) {
        // The server issues the pair itself and so knows the tokens it will be shown. The expiry
        // is counted from the fixture's clock, not the system's.
        const auto [access, refresh] = server.issueTokens();
        const CloudTokens tokens{access, refresh, now.load() + lifetime};
        auth->store(tokens);
        return tokens;
    }

    std::string bearerOf(std::size_t request) const {
        return server.requests().at(request).authorization;
    }
};

// A call that throws nothing is recorded as a test failure; the kind returned then merely gives
// the function a value. Exceptions of other types pass through.
template <class Call>
CloudError::Kind cloudErrorOf(Call call) {
    try {
        call();
    } catch (const CloudError& error) {
        return error.kind();
    }
    ADD_FAILURE() << "no CloudError was thrown";
    return CloudError::Kind::failed;
}

}  // namespace cadrillo::testsupport
