/*
 * Checks how CloudModel turns the state of the keychain, the cached account and the service's
 * replies into a phase, an account and a notice. A typical test scripts the CloudTestServer,
 * starts an action on the model, runs the Qt event loop until the returned future ends, then
 * compares the model with the stored defaults and the requests the server recorded. The fixture
 * owns the server, defaults and keychain, so a second model built over them finds what the first
 * one stored, as after a restart.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>

#include <fstream>

#include "app/sync/CloudModel.h"
#include "core/cloud/CloudError.h"
#include "core/model/LibraryJSON.h"
#include "core/testing/MemoryDefaults.h"
#include "core/testing/TempDir.h"
#include "core/testing/cloudserver/CloudTestServer.h"
#include "core/testing/cloudserver/MemoryKeychain.h"
#include "core/testing/cloudserver/TestBrowser.h"
#include "platform/keychain/SecretServiceKeychain.h"

namespace cadrillo {
namespace {

using testsupport::CloudTestServer;
namespace fs = std::filesystem;

// Runs the event loop until the future is done; results come back through it.
template <class T>
QFuture<T> finished(QFuture<T> future) {
    // WaitForMoreEvents sleeps until an event arrives instead of spinning. There is no timeout, so
    // a future that never finishes hangs the test here.
    while (!future.isFinished())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return future;
}

// QFuture::result rethrows an exception left in the future, so an action that fails unexpectedly
// fails its test as well.
template <class T>
T resultOf(QFuture<T> future) {
    return finished(future).result();
}

class CloudModelTest : public ::testing::Test {
  protected:
    // Each call makes a new session and AuthClient and leaves the client in auth, so a later
    // signInDirectly acts on the newest model, not on one made before it.
    std::unique_ptr<CloudModel> makeModel(std::shared_ptr<Keychain> store) {
        CloudSession::Options options;
        options.certificates = CloudTestServer::certificateFile();
        const auto session = std::make_shared<CloudSession>(options);
        auth = std::make_shared<AuthClient>(CloudEndpoints{server.baseURL()}, session, store);
        CloudModel::Services services{auth, std::make_shared<CloudAPI>(auth, session),
                                      [this] {
                                          // Runs when the model asks for a web sign-in, not when
                                          // the model is built, so hooks that a test sets later
                                          // still take effect.
                                          auto web = std::make_unique<testsupport::TestWebSignIn>();
                                          web->changeCallback = changeCallback;
                                          web->failBeforeOpening = failBeforeOpening;
                                          return web;
                                      },
                                      "Test Desk"};
        auto made = std::make_unique<CloudModel>(std::move(services), defaults);
        // Signals of every model made here add to the same counter, so tests compare a count taken
        // before with one taken after.
        QObject::connect(made.get(), &CloudModel::phaseChanged, [this] { ++phaseSignals; });
        return made;
    }

    // Hands a token pair straight to the AuthClient, skipping the browser. The expiry one hour
    // ahead keeps the access token current for the length of a test.
    void signInDirectly() {
        const auto [access, refresh] = server.issueTokens();
        auth->store({access, refresh, std::chrono::system_clock::now() + std::chrono::hours(1)});
    }

    // Has to give the same bytes as the model's own cache entry, because tests compare the two
    // directly; hence the compact encoding.
    std::string cachedBytes(const CloudMe& me) const {
        return LibraryJSONEncoder({.pretty = false}).encode(me.toJSON());
    }

    CloudTestServer server;
    testsupport::MemoryDefaults defaults;
    std::shared_ptr<testsupport::MemoryKeychain> keychain =
        std::make_shared<testsupport::MemoryKeychain>();
    std::shared_ptr<AuthClient> auth;
    std::function<std::string(const std::string&)> changeCallback;
    std::function<void()> failBeforeOpening;
    int phaseSignals = 0;
    // Has to stay the last member: its initialiser calls makeModel, which uses server and defaults
    // and assigns auth. Members are destroyed in reverse order, so the model also goes before the
    // server and defaults it works with.
    std::unique_ptr<CloudModel> model = makeModel(keychain);
};

// Building a model shows nothing from the cache yet; the account stays empty and the phase stays
// at checking until a refresh has run.
TEST_F(CloudModelTest, StartsCheckingWhateverIsCached) {
    defaults.setData(CloudModel::lastMeKey, cachedBytes(server.me()));
    const auto fresh = makeModel(keychain);
    EXPECT_EQ(fresh->phase(), CloudPhase::checking);
    EXPECT_FALSE(fresh->me());
    EXPECT_FALSE(fresh->notice());
}

// The missing tokens settle the matter locally: the cached account is removed and no request is
// sent.
TEST_F(CloudModelTest, WithoutTokensTheAccountIsForgotten) {
    defaults.setData(CloudModel::lastMeKey, cachedBytes(server.me()));
    finished(model->refresh());
    EXPECT_EQ(model->phase(), CloudPhase::signedOut);
    EXPECT_FALSE(model->me());
    EXPECT_FALSE(defaults.data(CloudModel::lastMeKey));
    EXPECT_TRUE(server.requests().empty());
}

// Walks one account through age, moveIn and ready. An unconfirmed age comes before the move-in,
// and the account is cached even while the age is still open.
TEST_F(CloudModelTest, ThePhaseFollowsTheAccountAndTheMoveIn) {
    signInDirectly();
    CloudMe me = server.me();
    me.ageOk = false;
    server.setMe(me);
    finished(model->refresh());
    EXPECT_EQ(model->phase(), CloudPhase::age);
    EXPECT_EQ(defaults.data(CloudModel::lastMeKey), cachedBytes(me));

    me.ageOk = true;
    server.setMe(me);
    finished(model->refresh());
    EXPECT_EQ(model->phase(), CloudPhase::moveIn);
    EXPECT_FALSE(model->moveInDone());

    // The flag is stored per account, with the account's id at the end of the key. Finishing the
    // move-in for acct-1 must leave another account's flag alone.
    defaults.setData("cloud.moveInDone.other", "false");
    model->setMoveInDone(true);
    EXPECT_EQ(model->phase(), CloudPhase::ready);
    EXPECT_EQ(defaults.data("cloud.moveInDone.acct-1"), "true");
    EXPECT_EQ(defaults.data("cloud.moveInDone.other"), "false");

    // An equal result tells no one.
    const int notified = phaseSignals;
    finished(model->refresh());
    EXPECT_EQ(phaseSignals, notified);
}

TEST_F(CloudModelTest, AnAccountThatCannotBeFetchedIsShownOffline) {
    signInDirectly();
    CloudMe cached = server.me();
    // A name the server does not have proves that the account shown came from the cache.
    cached.user.name = "Cached";
    // Nothing held: the cache is shown.
    defaults.setData(CloudModel::lastMeKey, cachedBytes(cached));
    server.failWith("/api/me", 503);
    finished(model->refresh());
    EXPECT_EQ(model->phase(), CloudPhase::offline);
    EXPECT_EQ(model->me(), cached);

    // Held: it stays as it is.
    finished(model->refresh());
    const CloudMe held = *model->me();
    defaults.setData(CloudModel::lastMeKey, cachedBytes(server.me()));
    // A success status is not enough: a reply whose user object is empty leaves the phase offline
    // and does not replace the held account.
    server.replyWith("/api/me", 200, R"({"user":{}})");
    finished(model->refresh());
    EXPECT_EQ(model->phase(), CloudPhase::offline);
    EXPECT_EQ(model->me(), held);

    // Nothing cached: nothing shown.
    const auto empty = makeModel(keychain);
    defaults.remove(CloudModel::lastMeKey);
    server.drop("/api/me");
    finished(empty->refresh());
    EXPECT_EQ(empty->phase(), CloudPhase::offline);
    EXPECT_FALSE(empty->me());
}

TEST_F(CloudModelTest, TokensRefusedTwiceSignOut) {
    signInDirectly();
    finished(model->refresh());
    // Both the fetch and the attempt that follows the first refusal get a 401. After the second
    // one the held account and the cached one are dropped together.
    server.failWith("/api/me", 401, 2);
    finished(model->refresh());
    EXPECT_EQ(model->phase(), CloudPhase::signedOut);
    EXPECT_FALSE(model->me());
    EXPECT_FALSE(defaults.data(CloudModel::lastMeKey));
}

TEST_F(CloudModelTest, ClosingTheModelAbandonsAFetchInFlight) {
    signInDirectly();
    server.stall("/api/me");
    const QFuture<void> fetch = model->refresh();
    // Makes sure the request has reached the server before the model goes, so that the reset
    // really meets a fetch in flight. The test's own copy of the future outlives the model and
    // shows the cancellation.
    server.waitUntilReceived("GET", "/api/me");
    model.reset();
    EXPECT_TRUE(fetch.isCanceled());
}

TEST_F(CloudModelTest, SignInRefreshesOrSaysWhatWentWrong) {
    finished(model->signIn(CloudSignInMethod::email));
    EXPECT_FALSE(model->notice());
    EXPECT_EQ(model->phase(), CloudPhase::moveIn);
    // The first request of the sign-in carries the device name that makeModel gave to the
    // services.
    EXPECT_EQ(server.requests().front().query.at("device"), "Test Desk");

    struct Case {
        const char* what;
        std::function<void()> setUp;
        std::optional<QString> notice;
    };
    // Closing the browser is the user's own choice and gives no notice; the other cases each have
    // their own text.
    const Case cases[] = {
        {"closed by the user", [&] { failBeforeOpening = [] { throw CloudError::cancelled(); }; },
         std::nullopt},
        {"not open", [&] { server.setClosed(true); }, CloudModel::notOpenNotice},
        {"forged state", [&] { changeCallback = [](const std::string& url) { return url + "x"; }; },
         CloudModel::didNotWorkNotice},
        {"unreachable", [&] { server.failWith("/auth/app/token", 503); },
         CloudModel::cannotReachNotice},
    };
    for (const auto& c : cases) {
        // The old notice makes the clearing visible, and the resets below keep one case from
        // leaking into the next: a leftover failBeforeOpening would cancel every later sign-in.
        model->setNotice(QStringLiteral("an old notice"));
        failBeforeOpening = nullptr;
        changeCallback = nullptr;
        server.setClosed(false);
        c.setUp();
        const QFuture<void> signIn = model->signIn(CloudSignInMethod::google);
        EXPECT_FALSE(model->notice()) << c.what;  // cleared before it starts
        finished(signIn);
        EXPECT_EQ(model->notice(), c.notice) << c.what;
        // The email sign-in above still holds, so a failed second sign-in must not change the
        // phase.
        EXPECT_EQ(model->phase(), CloudPhase::moveIn) << c.what;
    }
}

// The local side does not wait for the service's consent: despite the 503 the tokens leave the
// keychain and the account is gone.
TEST_F(CloudModelTest, SignOutForgetsTheAccountEvenWhenTheServiceIsAway) {
    signInDirectly();
    finished(model->refresh());
    server.failWith("/auth/app/sign-out", 503);
    finished(model->signOut());
    EXPECT_EQ(model->phase(), CloudPhase::signedOut);
    EXPECT_FALSE(model->me());
    EXPECT_FALSE(keychain->item());
}

TEST_F(CloudModelTest, AccountActionsRefreshAsEachOneShould) {
    signInDirectly();
    finished(model->refresh());
    const auto fetches = [&] { return server.count("GET", "/api/me"); };

    CloudMe me = server.me();
    me.ageOk = false;
    server.setMe(me);
    std::size_t before = fetches();
    // A refused age still fetches the account once more, and the phase stays at age; the accepted
    // one moves on to moveIn.
    EXPECT_EQ(resultOf(model->confirmAge(5, 2020, true)),
              QStringLiteral("You need to be 13 or older to use Cadrillo Cloud."));
    EXPECT_EQ(fetches(), before + 1);
    EXPECT_EQ(model->phase(), CloudPhase::age);
    EXPECT_EQ(resultOf(model->confirmAge(5, 1990, false)), std::nullopt);
    EXPECT_EQ(model->phase(), CloudPhase::moveIn);

    before = fetches();
    // A blank name is answered with a message and does not cause a fetch of the account.
    EXPECT_EQ(resultOf(model->rename(QStringLiteral(" "))), QStringLiteral("Please enter a name."));
    EXPECT_EQ(fetches(), before);
    EXPECT_EQ(resultOf(model->rename(QStringLiteral("Sam"))), std::nullopt);
    EXPECT_EQ(model->me()->user.name, "Sam");

    // The slash and the space in the second id check that it survives the trip to the server
    // intact. Signing out another device leaves the account as it is, so no fetch follows.
    server.setDevices({{"this", "Desk", true, false}, {"a/b c-d", "Old laptop", false, false}});
    before = fetches();
    EXPECT_EQ(resultOf(model->signOutDevice(QStringLiteral("a/b c-d"))), std::nullopt);
    EXPECT_EQ(server.devices().size(), 1u);
    EXPECT_EQ(fetches(), before);

    EXPECT_EQ(resultOf(model->requestDelete()), std::nullopt);
    // The last request is the account fetch, which is how the model learns that it is now in the
    // deleting phase.
    EXPECT_EQ(server.requests().back().path, "/api/me");
    EXPECT_EQ(model->phase(), CloudPhase::deleting);
    EXPECT_EQ(resultOf(model->cancelDelete()), std::nullopt);
    EXPECT_EQ(model->phase(), CloudPhase::moveIn);
    for (const auto& r : server.requests()) {
        if (r.path == "/api/me/delete") {
            EXPECT_EQ(r.body, R"({"handover":[]})");
        }
    }
}

TEST_F(CloudModelTest, TheSettingsScreenActionsLoadListsOrNone) {
    signInDirectly();
    finished(model->refresh());
    server.setDevices({{"d1", "Desk", true, false}});
    server.setEmails({"b@example.com", "c@example.com"});
    AccountActions actions = model->accountActions();
    EXPECT_EQ(resultOf(actions.loadDevices()), server.devices());
    EXPECT_EQ(resultOf(actions.loadEmails()),
              QStringList({QStringLiteral("b@example.com"), QStringLiteral("c@example.com")}));
    server.failWith("/api/me/devices", 500);
    // A failed load gives nullopt, which the caller can tell apart from a list that is empty.
    EXPECT_EQ(resultOf(actions.loadDevices()), std::nullopt);
    server.failWith("/api/me/emails", 503);
    EXPECT_EQ(resultOf(actions.loadEmails()), std::nullopt);
    finished(actions.signOut());
    EXPECT_EQ(model->phase(), CloudPhase::signedOut);
}

// The flag's key needs an account id, so without an account there is nowhere to store it and the
// defaults stay empty.
TEST_F(CloudModelTest, AMoveInFlagWithoutAnAccountIsDropped) {
    model->setMoveInDone(true);
    EXPECT_FALSE(model->moveInDone());
    EXPECT_TRUE(defaults.values.empty());
}

TEST_F(CloudModelTest, AKeyringThatCannotBeReadIsSaidSoNotThatTheServiceIsOutOfReach) {
    // With no cached account to show, an unreadable keyring ends in signedOut, and the notice
    // names the keyring as the cause.
    keychain->failing = Keychain::notAvailable;
    model = makeModel(keychain);
    finished(model->refresh());
    EXPECT_EQ(model->phase(), CloudPhase::signedOut);
    EXPECT_EQ(model->notice(), CloudModel::noKeyringNotice);

    // A cached account stays as it was cached.
    keychain->failing.reset();
    signInDirectly();
    finished(model->refresh());
    ASSERT_TRUE(model->me());
    keychain->failing = Keychain::notAvailable;
    // The new model holds neither tokens nor account in memory, so it has to ask the failing
    // keychain. The account it shows offline comes from the defaults filled by the refresh above.
    model = makeModel(keychain);
    finished(model->refresh());
    EXPECT_EQ(model->phase(), CloudPhase::offline);
    EXPECT_TRUE(model->me());
    EXPECT_EQ(model->notice(), CloudModel::noKeyringNotice);
}

TEST_F(CloudModelTest, WithoutAKeyringTheSignInLastsThisRunAndNoFileKeepsIt) {
    testsupport::TempDir home;
    // Points the usual user folders, and the temporary folder below, into one directory that can
    // be searched afterwards. The bus address names a socket that does not exist there, so the
    // Secret Service cannot be reached.
    for (const char* name : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"})
        ::setenv(name, home.path().c_str(), 1);
    ::setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + (home / "no-bus").string()).c_str(), 1);
    testsupport::TemporaryFolderOverride temporary(home.path());

    model = makeModel(std::make_shared<SecretServiceKeychain>());
    finished(model->signIn(CloudSignInMethod::email));
    EXPECT_EQ(model->notice(), CloudModel::noKeyringNotice);
    EXPECT_EQ(model->phase(), CloudPhase::moveIn);
    // The sign-in worked and left exactly one valid access token. Its text is then looked for in
    // the files below home and in the stored defaults, and must be in neither.
    const auto tokens = server.validAccessTokens();
    ASSERT_EQ(tokens.size(), 1u);
    EXPECT_FALSE(testsupport::anyFileBelowHolds(home.path(), *tokens.begin()));
    for (const auto& [key, value] : defaults.values)
        EXPECT_EQ(value.find(*tokens.begin()), std::string::npos) << key;
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
}

}  // namespace
}  // namespace cadrillo
