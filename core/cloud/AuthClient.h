#pragma once

// Owns the sign-in: the tokens in memory and in the keyring, PKCE sign-in, a valid
// access token for every authorized call, and one refresh at a time shared by every
// caller that needs it. Safe to use from several threads; its state changes one
// operation at a time, while transfers run outside its lock.

#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "core/cloud/CloudEndpoints.h"
#include "core/cloud/CloudSession.h"
#include "core/cloud/CloudSignInMethod.h"
#include "core/cloud/CloudTokens.h"
#include "core/cloud/Keychain.h"
#include "core/cloud/WebSignIn.h"
#include "core/model/Date.h"

namespace cadrillo {

class AuthClient {
  public:
    using Clock = std::function<Date()>;

    // The keyring form of the tokens: compact JSON, "expiresAt" in seconds since
    // 2001-01-01 00:00:00 UTC.
    struct Stored {
        static std::string encode(const CloudTokens& tokens);
        // None when the bytes are not such an object.
        static std::optional<CloudTokens> decode(std::string_view bytes);
    };

    AuthClient(CloudEndpoints endpoints, std::shared_ptr<const CloudSession> session,
               std::shared_ptr<Keychain> keychain, Clock clock = {});

    const CloudEndpoints& endpoints() const { return endpoints_; }
    Date now() const { return clock_(); }

    // Reads the keyring once; a keyring failure is thrown and reading is tried again
    // next time. Unreadable bytes count as no tokens.
    void loadIfNeeded();
    // Holds the tokens, then writes them to the keyring (its failure is thrown; the
    // tokens stay held for this run).
    void store(const CloudTokens& tokens);
    // Drops the tokens and the keyring item. Never throws.
    void forgetTokens();
    bool isSignedIn();

    // A usable access token, refreshed first when it is due at `now`.
    std::string accessToken(Date now);
    // New tokens after `stale` was refused or ran out; one request for all callers.
    CloudTokens refresh(const std::string& stale);

    // The whole PKCE sign-in through `web`, then the code exchanged for tokens.
    void signIn(CloudSignInMethod method, WebSignIn& web,
                const std::optional<std::string>& deviceName);
    void exchange(const std::string& code, const std::string& verifier);
    // Tells the service when it can, and always forgets the tokens here. Never throws.
    void signOut();

    // That many bytes from the system's secure random source; CloudError::failed(false)
    // when it fails.
    static std::string randomBytes(std::size_t count);

    // The one send of the cloud client; a transfer failure is CloudError::unreachable.
    static CloudReply send(const CloudRequest& request, const CloudSession& session,
                           std::stop_token stop = {});

  private:
    void loadLocked();
    void storeLocked(const CloudTokens& tokens);
    void forgetLocked();
    CloudTokens performRefresh(const std::string& refreshToken);

    const CloudEndpoints endpoints_;
    const std::shared_ptr<const CloudSession> session_;
    const std::shared_ptr<Keychain> keychain_;
    const Clock clock_;

    std::mutex mutex_;
    std::optional<CloudTokens> tokens_;
    bool loaded_ = false;
    std::optional<std::shared_future<CloudTokens>> refreshing_;
};

}  // namespace cadrillo
