/*
 * Runs the account operations on a small thread pool and applies their answers on the main thread.
 * Network work goes through background(), which pairs a work step off the main thread with an
 * apply step that may change phase, account and notice. refresh() settles the phase: a sign-in
 * that got through and the actions that ask for it lead into it, and their futures end after it.
 * The last account fetched is cached in the settings, so a refresh that fails can still show it as
 * offline.
 */
#include "app/sync/CloudModel.h"

#include <QCoreApplication>
#include <QPromise>

#include "app/base/BackgroundTask.h"
#include "app/base/WhenFinished.h"
#include "core/cloud/CloudError.h"
#include "core/model/LibraryJSON.h"
#include "core/model/UserDefaults.h"
#include "core/model/UserError.h"
#include "platform/device/DeviceName.h"
#include "platform/keychain/SecretServiceKeychain.h"
#include "platform/webauth/BrowserSignIn.h"
#include "platform/webauth/SignInHandoff.h"
#include "platform/webauth/URLSchemeHandler.h"

namespace cadrillo {

const QString CloudModel::notOpenNotice =
    QStringLiteral("Cadrillo isn't open for new accounts yet.");
const QString CloudModel::didNotWorkNotice =
    QStringLiteral("Sign-in didn't work. Please try again.");
const QString CloudModel::cannotReachNotice =
    QStringLiteral("Can't reach Cadrillo right now. Check your connection and try again.");
const QString CloudModel::noKeyringNotice =
    QStringLiteral("No keyring is available to keep your sign-in.");

namespace {

// The one listener of this process for sign-in callbacks: the one the start claimed, else
// started with the first sign-in; none when the desktop gives no private runtime folder.
std::shared_ptr<SignInHandoff> processHandoff() {
    static std::mutex mutex;
    static std::shared_ptr<SignInHandoff> handoff;
    std::lock_guard lock(mutex);
    // A failed start leaves `handoff` empty, so the next sign-in tries again; once a listener is
    // held it is reused, and the executable is not registered a second time.
    if (!handoff) {
        // Only one listener can hold the socket.
        handoff = SignInHandoff::current();
        const auto socket = SignInHandoff::defaultSocket();
        if (!handoff) {
            if (!socket) return nullptr;
            try {
                handoff = std::make_shared<SignInHandoff>(*socket);
            } catch (const std::system_error&) {
                return nullptr;
            }
        }
        URLSchemeHandler::registerExecutable(QCoreApplication::applicationFilePath().toStdString());
    }
    return handoff;
}

// No text stays no text instead of becoming an empty string: action() reads its absence as
// success.
std::optional<QString> toQString(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    return QString::fromStdString(*text);
}

}  // namespace

std::unique_ptr<CloudModel> CloudModel::make(UserDefaults& defaults, QObject* parent) {
    const auto base = CloudAPI::baseURL(defaults);
    if (!base) return nullptr;
    auto auth =
        std::make_shared<AuthClient>(CloudEndpoints{*base}, std::make_shared<CloudSession>(),
                                     std::make_shared<SecretServiceKeychain>());
    Services services{
        auth,
        std::make_shared<CloudAPI>(auth, std::make_shared<CloudSession>()),
        [] { return std::make_unique<BrowserSignIn>(processHandoff()); },
        currentDeviceName(defaults),
    };
    return std::make_unique<CloudModel>(std::move(services), defaults, parent);
}

CloudModel::CloudModel(Services services, UserDefaults& defaults, QObject* parent)
    : QObject(parent), services_(std::move(services)), defaults_(defaults) {
    // A sign-in waits on one thread while the others stay free for the account.
    pool_.setMaxThreadCount(4);
}

CloudModel::~CloudModel() {
    // Work in flight is abandoned: transfers stop, a waiting sign-in ends.
    stop_.request_stop();
    // The sign-in's work takes no notice of the stop token, so it needs this cancel of its own;
    // without it the wait below could last as long as the browser's.
    cancelSignIn();
    // The stop is requested before this wait, so work that ends during it finds the stop set and
    // posts no answer to a model being destroyed.
    pool_.waitForDone();
}

// Calls work(stop) on the pool, then apply(outcome, promise) on the main thread. Nothing here
// finishes the promise after a normal run: apply must do so on each path, or pass it to a later
// step that does, as signIn() does with its refresh.
template <class Result, class Work, class Apply>
QFuture<Result> CloudModel::background(Work work, Apply apply) {
    // Shared because the work, the posted answer and a follow-up hold it in turn; when the last
    // holder lets go without finishing it, QPromise cancels the future, so nobody waits for ever.
    auto promise = std::make_shared<QPromise<Result>>();
    QFuture<Result> future = promise->future();
    promise->start();
    pool_.start([answer = MainThreadAnswer(this), promise, work = std::move(work),
                 apply = std::move(apply), stop = stop_.get_token()]() mutable {
        auto outcome = work(stop);
        // The model is going: the promise ends here, canceled, before its destructor returns.
        if (stop.stop_requested()) return;
        answer.post([promise, apply = std::move(apply), outcome = std::move(outcome)]() mutable {
            apply(std::move(outcome), promise);
        });
    });
    return future;
}

void CloudModel::setPhase(CloudPhase phase) {
    if (phase == phase_) return;
    phase_ = phase;
    emit phaseChanged();
}

// refresh() calls this before updatePhase(), so a slot on meChanged can still see the phase from
// before the fetch.
void CloudModel::setMe(std::optional<CloudMe> me) {
    if (me == me_) return;
    me_ = std::move(me);
    emit meChanged();
}

void CloudModel::setNotice(std::optional<QString> notice) {
    if (notice == notice_) return;
    notice_ = std::move(notice);
    emit noticeChanged();
}

// The cached record goes too, or a later refresh that fails would bring the account back through
// cachedMe(). The move-in mark stays in the settings under its user id, ready for the same
// account's next sign-in.
void CloudModel::forgetAccount() {
    defaults_.remove(lastMeKey);
    setMe(std::nullopt);
    setPhase(CloudPhase::signedOut);
}

void CloudModel::updatePhase() {
    if (me_) setPhase(me_->phase(moveInDone()));
}

// A missing record and one that no longer decodes both give none; the unreadable bytes stay until
// a successful refresh overwrites them or the account is forgotten.
std::optional<CloudMe> CloudModel::cachedMe() const {
    const auto bytes = defaults_.data(lastMeKey);
    if (!bytes) return std::nullopt;
    try {
        return CloudMe::fromJSON(JSONValue::parse(*bytes));
    } catch (const DecodingError&) {
        return std::nullopt;
    }
}

// The mark is kept per account: user id u1 is looked up under cloud.moveInDone.u1. Anything but
// the text true, a missing entry included, counts as not done.
bool CloudModel::moveInDone() const {
    if (!me_) return false;
    return defaults_.data(std::string(moveInDonePrefix) + me_->user.id) == "true";
}

// Needs an account, whose id names the entry. The phase depends on the mark, so it is worked out
// again at once, without a fetch.
void CloudModel::setMoveInDone(bool done) {
    if (!me_) return;
    defaults_.setData(std::string(moveInDonePrefix) + me_->user.id, done ? "true" : "false");
    updatePhase();
}

namespace {

enum class FetchResult { fetched, signedOut, cancelled, failed, noKeyring };

// What refresh()'s work hands to the main thread; `me` is filled only with `fetched`, the one case
// where the apply step reads it.
struct Fetch {
    FetchResult result = FetchResult::failed;
    std::optional<CloudMe> me;
};

}  // namespace

QFuture<void> CloudModel::refresh() {
    auto work = [auth = services_.auth, api = services_.api](std::stop_token stop) -> Fetch {
        try {
            if (!auth->isSignedIn()) return {FetchResult::signedOut, {}};
            return {FetchResult::fetched, api->me(stop)};
        } catch (const CloudError& error) {
            return {error.kind() == CloudError::Kind::signedOut ? FetchResult::signedOut
                                                                : FetchResult::failed,
                    {}};
        } catch (const Cancelled&) {
            return {FetchResult::cancelled, {}};
        } catch (const Keychain::Failure&) {
            return {FetchResult::noKeyring, {}};
        } catch (...) {
            return {FetchResult::failed, {}};
        }
    };
    auto apply = [this](Fetch fetch, std::shared_ptr<QPromise<void>> promise) {
        switch (fetch.result) {
            case FetchResult::fetched:
                // Written before setMe() because the move there takes the record's content, and so
                // that slots on meChanged find the cache up to date.
                defaults_.setData(lastMeKey,
                                  LibraryJSONEncoder({.pretty = false}).encode(fetch.me->toJSON()));
                setMe(std::move(fetch.me));
                updatePhase();
                break;
            case FetchResult::signedOut:
                forgetAccount();
                break;
            case FetchResult::cancelled:
                break;
            case FetchResult::noKeyring:
                // Said as it is, never as a service out of reach. A cached account stays
                // as cached; without one there is no sign-in to use.
                setNotice(noKeyringNotice);
                if (!me_) setMe(cachedMe());
                if (!me_) {
                    forgetAccount();
                    break;
                }
                setPhase(CloudPhase::offline);
                break;
            case FetchResult::failed:
                // The record in memory wins over the cache. With neither, the phase is still
                // offline, whereas a missing keyring without a record means signed out.
                if (!me_) setMe(cachedMe());
                setPhase(CloudPhase::offline);
                break;
        }
        promise->finish();
    };
    return background<void>(std::move(work), std::move(apply));
}

namespace {

enum class SignInResult { signedIn, cancelled, notOpen, didNotWork, keyringMissing, unreachable };

}  // namespace

// A cancel ends it without a notice; a refusal or an unreachable service sets one and leaves phase
// and account alone; success and a missing keyring both go on to a refresh.
QFuture<void> CloudModel::signIn(CloudSignInMethod method) {
    setNotice(std::nullopt);
    std::shared_ptr<WebSignIn> web = services_.makeWebSignIn();
    {
        std::lock_guard lock(signInMutex_);
        signingIn_ = web;
    }
    auto work = [auth = services_.auth, web, method,
                 device = services_.deviceName](std::stop_token) -> SignInResult {
        try {
            auth->signIn(method, *web, device);
            return SignInResult::signedIn;
        } catch (const CloudError& error) {
            switch (error.kind()) {
                case CloudError::Kind::cancelled:
                    return SignInResult::cancelled;
                case CloudError::Kind::failed:
                    return error.closed() ? SignInResult::notOpen : SignInResult::didNotWork;
                default:
                    return SignInResult::unreachable;
            }
        } catch (const Keychain::Failure&) {
            // The tokens are held for this run only; nothing else may keep them.
            return SignInResult::keyringMissing;
        } catch (...) {
            return SignInResult::unreachable;
        }
    };
    auto apply = [this, web](SignInResult result, std::shared_ptr<QPromise<void>> promise) {
        {
            std::lock_guard lock(signInMutex_);
            // A newer sign-in may have taken the place since; its entry must stay, or
            // cancelSignIn() could no longer reach it.
            if (signingIn_ == web) signingIn_.reset();
        }
        switch (result) {
            case SignInResult::cancelled:
                break;
            case SignInResult::notOpen:
                setNotice(notOpenNotice);
                break;
            case SignInResult::didNotWork:
                setNotice(didNotWorkNotice);
                break;
            case SignInResult::unreachable:
                setNotice(cannotReachNotice);
                break;
            case SignInResult::keyringMissing:
                setNotice(noKeyringNotice);
                [[fallthrough]];
            case SignInResult::signedIn:
                // The sign-in's future ends after the refresh, so a caller that waited for it
                // finds phase and account already settled.
                whenFinished(refresh(), this, [promise] { promise->finish(); });
                return;
        }
        promise->finish();
    };
    return background<void>(std::move(work), std::move(apply));
}

// Only asks for the end: the entry is cleared by signIn()'s apply step once the work has come
// back. Does nothing when no sign-in is running.
void CloudModel::cancelSignIn() {
    std::lock_guard lock(signInMutex_);
    if (signingIn_) signingIn_->cancel();
}

QFuture<void> CloudModel::signOut() {
    return background<void>(
        [auth = services_.auth](std::stop_token) {
            auth->signOut();
            // background() keeps the outcome in a variable, so work can't return void; the value
            // itself means nothing.
            return true;
        },
        [this](bool, std::shared_ptr<QPromise<void>> promise) {
            forgetAccount();
            promise->finish();
        });
}

// Sends one change and answers with the service's text, where no text means success. With
// onSuccess, a text skips the refresh and is handed on at once; when a refresh does run, it ends
// first, so the caller finds its result in place when the future ends.
QFuture<std::optional<QString>> CloudModel::action(std::string method, std::string path,
                                                   JSONObject body, Refresh when) {
    using Text = std::optional<QString>;
    return background<Text>(
        [api = services_.api, method = std::move(method), path = std::move(path),
         body = std::move(body)](std::stop_token stop) {
            return toQString(api->call(method, path, body, stop));
        },
        [this, when](Text text, std::shared_ptr<QPromise<Text>> promise) {
            const bool refreshes = when == Refresh::always || (when == Refresh::onSuccess && !text);
            if (!refreshes) {
                promise->addResult(text);
                promise->finish();
                return;
            }
            whenFinished(refresh(), this, [promise, text] {
                promise->addResult(text);
                promise->finish();
            });
        });
}

// Refreshes even when a text comes back, so the phase follows the service's record after a refused
// answer too.
QFuture<std::optional<QString>> CloudModel::confirmAge(int month, int year, bool euUk) {
    return action("POST", "api/me/age", {{"month", month}, {"year", year}, {"euUk", euUk}},
                  Refresh::always);
}

QFuture<std::optional<QString>> CloudModel::rename(const QString& name) {
    return action("PATCH", "api/me/profile", {{"name", name.toStdString()}}, Refresh::onSuccess);
}

QFuture<std::optional<QString>> CloudModel::signOutDevice(const QString& deviceID) {
    return action("POST", CloudAPI::deviceSignOutPath(deviceID.toStdString()), {}, Refresh::never);
}

QFuture<std::optional<QString>> CloudModel::requestDelete() {
    return action("POST", "api/me/delete", {{"handover", JSONArray{}}}, Refresh::onSuccess);
}

QFuture<std::optional<QString>> CloudModel::cancelDelete() {
    return action("POST", "api/me/delete/cancel", {}, Refresh::onSuccess);
}

// The functions hold a bare pointer to the model and must not be called after it is gone.
AccountActions CloudModel::accountActions() {
    using Devices = std::optional<std::vector<CloudDevice>>;
    using Emails = std::optional<QStringList>;
    AccountActions actions;
    actions.loadDevices = [this] {
        return background<Devices>(
            [api = services_.api](std::stop_token stop) -> Devices {
                try {
                    // A failed load gives no list, which a screen can tell from an empty one;
                    // loadEmails keeps the same rule.
                    return api->devices(stop);
                } catch (...) {
                    return std::nullopt;
                }
            },
            [](Devices devices, std::shared_ptr<QPromise<Devices>> promise) {
                promise->addResult(std::move(devices));
                promise->finish();
            });
    };
    actions.rename = [this](const QString& name) { return rename(name); };
    actions.signOutDevice = [this](const QString& id) { return signOutDevice(id); };
    actions.signOut = [this] { return signOut(); };
    actions.requestDelete = [this] { return requestDelete(); };
    actions.cancelDelete = [this] { return cancelDelete(); };
    actions.loadEmails = [this] {
        return background<Emails>(
            [api = services_.api](std::stop_token stop) -> Emails {
                try {
                    QStringList list;
                    for (const auto& email : api->emails(stop))
                        list << QString::fromStdString(email);
                    return list;
                } catch (...) {
                    return std::nullopt;
                }
            },
            [](Emails emails, std::shared_ptr<QPromise<Emails>> promise) {
                promise->addResult(std::move(emails));
                promise->finish();
            });
    };
    return actions;
}

}  // namespace cadrillo
