/*
 * Keeps the user's cloud tokens in memory and in the keychain, and gets new ones when they run
 * out. Sign-in runs a browser step with PKCE, then exchanges the returned code for tokens. Callers
 * ask for an access token, which is refreshed first if needed, and threads that need a refresh at
 * the same time share one request. The mutex guards the tokens, the loaded flag and the running
 * refresh; methods ending in Locked expect it to be held, and requests are sent without it.
 */
#include "core/cloud/AuthClient.h"

#include <openssl/rand.h>

#include <chrono>

#include "core/cloud/CloudError.h"
#include "core/cloud/CloudPKCE.h"
#include "core/model/LibraryJSON.h"
#include "core/model/RecordCoding.h"

namespace cadrillo {

namespace {

// The reference date of the stored form: 2001-01-01 00:00:00 UTC.
constexpr std::chrono::seconds referenceDate{978'307'200};

// A status other than 200 and an unreadable body give the same empty result. The callers choose
// the error, since a failed refresh and a failed sign-in mean different things.
std::optional<CloudTokenReply> tokenReply(const CloudReply& reply) {
    if (reply.status != 200) return std::nullopt;
    try {
        return CloudTokenReply::fromJSON(JSONValue::parse(reply.body));
    } catch (const DecodingError&) {
        return std::nullopt;
    }
}

}  // namespace

std::string AuthClient::Stored::encode(const CloudTokens& tokens) {
    // The stored time counts from 2001, not 1970: a Unix time of 978307260 is written as 60.
    // Decoding adds the same offset back.
    const std::chrono::duration<double> sinceReference =
        tokens.expiresAt.time_since_epoch() - referenceDate;
    RecordWriter writer;
    writer.set("access", tokens.access);
    writer.set("refresh", tokens.refresh);
    writer.set("expiresAt", sinceReference.count());
    return LibraryJSONEncoder({.pretty = false}).encode(std::move(writer).finish());
}

// A missing key, a wrong type or a broken text gives no tokens, which the client treats as being
// signed out.
std::optional<CloudTokens> AuthClient::Stored::decode(std::string_view bytes) {
    try {
        const JSONValue value = JSONValue::parse(bytes);
        const RecordReader reader(value);
        CloudTokens tokens;
        tokens.access = reader.require<std::string>("access");
        tokens.refresh = reader.require<std::string>("refresh");
        const double seconds = reader.require<double>("expiresAt");
        // Beyond a few thousand years either way the stored date is nonsense.
        if (!(seconds > -1e11 && seconds < 1e11)) return std::nullopt;
        tokens.expiresAt = Date(referenceDate) + std::chrono::duration_cast<Date::duration>(
                                                     std::chrono::duration<double>(seconds));
        return tokens;
    } catch (const DecodingError&) {
        return std::nullopt;
    }
}

AuthClient::AuthClient(CloudEndpoints endpoints, std::shared_ptr<const CloudSession> session,
                       std::shared_ptr<Keychain> keychain, Clock clock)
    : endpoints_(std::move(endpoints)),
      session_(std::move(session)),
      keychain_(std::move(keychain)),
      clock_(clock ? std::move(clock) : Clock([] { return std::chrono::system_clock::now(); })) {}

void AuthClient::loadLocked() {
    if (loaded_) return;
    const auto bytes = keychain_->read();
    if (bytes) tokens_ = Stored::decode(*bytes);
    // Set only after the read has returned: if the keychain throws, the next call tries again.
    // Bytes that can't be decoded do count as loaded and are not read a second time.
    loaded_ = true;
}

void AuthClient::storeLocked(const CloudTokens& tokens) {
    // Memory comes before the keychain, so the tokens remain usable if the write throws.
    // performRefresh relies on this order.
    tokens_ = tokens;
    loaded_ = true;
    keychain_->write(Stored::encode(tokens));
}

void AuthClient::forgetLocked() {
    tokens_.reset();
    // Counts as loaded even though nothing was read; otherwise the next call would bring the item
    // back from the keychain if its removal failed.
    loaded_ = true;
    try {
        keychain_->remove();
    } catch (...) {
        // The item goes with the next successful store; nothing to report here.
    }
}

void AuthClient::loadIfNeeded() {
    std::lock_guard lock(mutex_);
    loadLocked();
}

void AuthClient::store(const CloudTokens& tokens) {
    std::lock_guard lock(mutex_);
    storeLocked(tokens);
}

void AuthClient::forgetTokens() {
    std::lock_guard lock(mutex_);
    forgetLocked();
}

bool AuthClient::isSignedIn() {
    std::lock_guard lock(mutex_);
    loadLocked();
    return tokens_.has_value();
}

std::string AuthClient::accessToken(Date now) {
    std::string stale;
    {
        std::lock_guard lock(mutex_);
        loadLocked();
        if (!tokens_) throw CloudError::signedOut();
        if (!tokens_->needsRefresh(now)) return tokens_->access;
        // The old token is passed along so that refresh can tell whether another thread has
        // replaced it meanwhile.
        stale = tokens_->access;
    }
    return refresh(stale).access;
}

CloudTokens AuthClient::refresh(const std::string& stale) {
    std::unique_lock lock(mutex_);
    loadLocked();
    if (refreshing_) {
        // The future is copied and the lock released before waiting. The running refresh needs the
        // mutex to store its result, so waiting with it held would block both threads.
        const auto running = *refreshing_;
        lock.unlock();
        return running.get();
    }
    if (!tokens_) throw CloudError::signedOut();
    // A caller can arrive after another has finished: both saw token A, the first stored B, and
    // the second now gets B without a request. A second request would use up another refresh
    // token.
    if (tokens_->access != stale && !tokens_->needsRefresh(clock_())) return *tokens_;

    std::promise<CloudTokens> promise;
    const std::shared_future<CloudTokens> result = promise.get_future().share();
    // Published while the lock is still held, so a thread that enters next finds it and waits
    // instead of starting its own refresh.
    refreshing_ = result;
    const std::string refreshToken = tokens_->refresh;
    lock.unlock();
    try {
        promise.set_value(performRefresh(refreshToken));
    } catch (...) {
        // The failure goes into the promise so that waiting threads receive the same error as this
        // one.
        promise.set_exception(std::current_exception());
    }
    lock.lock();
    // Cleared only once the result is set. A thread arriving just before this gets the finished
    // result; one arriving later checks the tokens afresh.
    refreshing_.reset();
    lock.unlock();
    // Returns the tokens or rethrows the stored error.
    return result.get();
}

CloudTokens AuthClient::performRefresh(const std::string& refreshToken) {
    const CloudReply reply = send(endpoints_.refreshRequest(refreshToken), *session_);
    // These two statuses mean that the refresh token was refused, so keeping it is pointless. The
    // mutex is not held here, as forgetTokens takes it.
    if (reply.status == 400 || reply.status == 401) {
        forgetTokens();
        throw CloudError::signedOut();
    }
    const auto decoded = tokenReply(reply);
    // For other failures the old tokens stay, and a later call can try again.
    if (!decoded) throw CloudError::unreachable();
    const CloudTokens tokens = CloudTokens::fromReply(*decoded, clock_());
    std::lock_guard lock(mutex_);
    try {
        storeLocked(tokens);
    } catch (const Keychain::Failure&) {
        // No keyring to keep them: the new tokens are held for this run, as at sign-in.
        // The old ones are spent, so forgetting these would sign the user out for nothing.
    } catch (...) {
        // The lock is already held, so the Locked form is needed here.
        forgetLocked();
        throw CloudError::signedOut();
    }
    return tokens;
}

void AuthClient::signIn(CloudSignInMethod method, WebSignIn& web,
                        const std::optional<std::string>& deviceName) {
    // The verifier stays in this process until the exchange; the browser's address carries only
    // the challenge derived from it.
    const std::string verifier = CloudPKCE::verifier(randomBytes(CloudPKCE::byteCount));
    const std::string state = CloudPKCE::base64URL(randomBytes(CloudPKCE::byteCount));
    const std::string challenge = CloudPKCE::challenge(verifier);
    const std::string callback =
        web.run(endpoints_.signInURL(method, challenge, state, deviceName));
    // The callback is checked against the state made for this attempt, so an answer to a different
    // one isn't taken as this one's code.
    const CloudCallback outcome = CloudCallback::parse(callback, state);
    if (const auto* failed = std::get_if<CloudCallback::Failed>(&outcome.outcome))
        throw CloudError::failed(failed->closed);
    if (const auto* code = std::get_if<CloudCallback::Code>(&outcome.outcome))
        return exchange(code->code, verifier);
    throw CloudError::failed(false);
}

void AuthClient::exchange(const std::string& code, const std::string& verifier) {
    const CloudReply reply = send(endpoints_.tokenRequest(code, verifier), *session_);
    // A server error is reported as unreachable, while other unusable replies count as a failed
    // sign-in.
    if (reply.status >= 500) throw CloudError::unreachable();
    const auto decoded = tokenReply(reply);
    if (!decoded) throw CloudError::failed(false);
    // If the keychain write throws, the error goes to the caller of signIn, but the tokens are
    // already held in memory.
    store(CloudTokens::fromReply(*decoded, clock_()));
}

void AuthClient::signOut() {
    try {
        // This may refresh first, so that the service gets a token still in date. It has to come
        // before the tokens are forgotten.
        const std::string token = accessToken(clock_());
        send(endpoints_.signOutRequest(token), *session_);
    } catch (...) {
        // The service is told when it can be; the sign-out here happens regardless.
    }
    forgetTokens();
}

std::string AuthClient::randomBytes(std::size_t count) {
    std::string bytes(count, '\0');
    // RAND_bytes returns 1 on success. Otherwise sign-in stops, because the buffer could still
    // hold the zeros it was filled with, and the verifier and state must be unpredictable.
    if (RAND_bytes(reinterpret_cast<unsigned char*>(bytes.data()), static_cast<int>(count)) != 1)
        throw CloudError::failed(false);
    return bytes;
}

CloudReply AuthClient::send(const CloudRequest& request, const CloudSession& session,
                            std::stop_token stop) {
    return session.send(request, std::move(stop));
}

}  // namespace cadrillo
