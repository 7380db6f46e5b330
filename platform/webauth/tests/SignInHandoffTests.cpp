/*
 * Exercises the sign-in socket and the claim that keeps one application per user, mostly with both
 * ends in this process: the listener answers on its own thread while the test plays the second
 * start. Forwarding a URL and an answered claim return only once the listener has dealt with them,
 * so results can be checked straight afterwards without sleeping. The fixture's tests begin with a
 * listener already running, the claim tests obtain theirs through `claim`, and the last test
 * registers an executable with the desktop.
 */
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <future>
#include <thread>

#include "core/cloud/AuthClient.h"
#include "core/cloud/CloudAPI.h"
#include "core/cloud/CloudError.h"
#include "core/testing/TempDir.h"
#include "core/testing/ToolRun.h"
#include "core/testing/cloudserver/CloudTestServer.h"
#include "core/testing/cloudserver/MemoryKeychain.h"
#include "core/testing/cloudserver/TestBrowser.h"
#include "platform/webauth/BrowserSignIn.h"
#include "platform/webauth/SignInHandoff.h"
#include "platform/webauth/URLSchemeHandler.h"
#include "platform/webauth/tests/NoRuntimeDirectory.h"

namespace cadrillo {
namespace {

namespace fs = std::filesystem;
using testsupport::TempDir;

// The members are built in this order and destroyed in reverse, so the listener goes before the
// folder that holds its socket.
class HandoffTest : public ::testing::Test {
  protected:
    TempDir runtime;
    fs::path socket = runtime / "app.cadrillo.Cadrillo" / "sign-in";
    std::shared_ptr<SignInHandoff> handoff = std::make_shared<SignInHandoff>(socket);
};

TEST_F(HandoffTest, AFullSignInRunsThroughTheSocket) {
    testsupport::CloudTestServer server;
    CloudSession::Options options;
    options.certificates = testsupport::CloudTestServer::certificateFile();
    const auto keychain = std::make_shared<testsupport::MemoryKeychain>();
    AuthClient auth(CloudEndpoints{server.baseURL()}, std::make_shared<CloudSession>(options),
                    keychain);

    // The test's browser: it loads the page, and the desktop starts the executable on
    // the "cadrillo:" URL the page redirects to, which hands it over.
    std::thread browser;
    // The opener returns at once and leaves loading the page and forwarding to a thread of its
    // own, so that `signIn` on the test's thread can go on to wait for the callback.
    BrowserSignIn web(handoff, [&](const std::string& url) {
        browser = std::thread([this, url] {
            const std::string callback = testsupport::signInCallback(url);
            EXPECT_TRUE(SignInHandoff::isCallbackArgument(callback));
            EXPECT_TRUE(SignInHandoff::forward(socket, callback));
        });
        return true;
    });
    auth.signIn(CloudSignInMethod::email, web, "Desk");
    browser.join();
    ASSERT_TRUE(keychain->item());
    EXPECT_TRUE(auth.isSignedIn());
    EXPECT_EQ(server.count("POST", "/auth/app/token"), 1u);
}

TEST_F(HandoffTest, ACallbackWithNoSignInWaitingIsDropped) {
    // True says only that a listener dealt with the URL, not that a sign-in received it. Were this
    // one kept for later, the wait opened next would return `stale`.
    EXPECT_TRUE(SignInHandoff::forward(socket, "cadrillo://auth/callback?code=stale&state=s"));
    const auto pending = handoff->expect();
    EXPECT_TRUE(SignInHandoff::forward(socket, "cadrillo://auth/callback?code=fresh&state=s"));
    EXPECT_EQ(pending->wait(), "cadrillo://auth/callback?code=fresh&state=s");
}

TEST_F(HandoffTest, TheFirstCallbackWinsAndOnlyCallbacksCount) {
    const auto pending = handoff->expect();
    // A URL that is no callback must not use up the wait; the next one still has to be accepted.
    EXPECT_TRUE(SignInHandoff::forward(socket, "https://elsewhere.example/"));
    EXPECT_TRUE(SignInHandoff::forward(socket, "cadrillo://auth/callback?code=first"));
    EXPECT_TRUE(SignInHandoff::forward(socket, "cadrillo://auth/callback?code=second"));
    // All three URLs were dealt with before this call, so the wait has to keep the first one and
    // return it without blocking.
    EXPECT_EQ(pending->wait(), "cadrillo://auth/callback?code=first");
    // A new sign-in does not inherit anything.
    handoff->finish(pending);
    const auto next = handoff->expect();
    // The cancel comes before the wait, so it has to be remembered; a wait that noticed only later
    // changes would block forever.
    next->cancel();
    EXPECT_EQ(next->wait(), std::nullopt);
}

TEST_F(HandoffTest, CancelEndsTheSignInAsCancelled) {
    BrowserSignIn web(handoff, [](const std::string&) { return true; });
    auto run = std::async(std::launch::async, [&] { return web.run("https://x.example/"); });
    // This may run before the other thread has begun to wait. The cancel must hold in either
    // order, as no callback is sent that could end `run`.
    web.cancel();
    try {
        run.get();
        FAIL() << "a cancelled sign-in returned";
    } catch (const CloudError& error) {
        EXPECT_EQ(error, CloudError::cancelled());
    }
    // A callback arriving afterwards is dropped.
    EXPECT_TRUE(SignInHandoff::forward(socket, "cadrillo://auth/callback?code=late"));

    // An opener that reports failure must end the sign-in by itself, since no browser will send a
    // callback.
    BrowserSignIn noBrowser(handoff, [](const std::string&) { return false; });
    EXPECT_THROW(
        {
            try {
                noBrowser.run("https://x.example/");
            } catch (const CloudError& error) {
                EXPECT_EQ(error, CloudError::failed(false));
                // The inner catch checks which error it is; throwing it on lets the outer check
                // see its type.
                throw;
            }
        },
        CloudError);
}

TEST_F(HandoffTest, OnlyAPrivateFolderOfThisUserIsUsed) {
    EXPECT_EQ(fs::status(socket.parent_path()).permissions() & fs::perms::all,
              fs::perms::owner_all);
    // A second instance cannot take a live socket.
    EXPECT_THROW(SignInHandoff{socket}, std::system_error);

    TempDir other;
    fs::create_directory(other / "open");
    fs::permissions(other / "open", fs::perms::owner_all | fs::perms::group_read |
                                        fs::perms::group_exec | fs::perms::others_read |
                                        fs::perms::others_exec);
    // Reading and entering by others is enough for a refusal, even though they can't write to this
    // folder.
    EXPECT_THROW(SignInHandoff{other / "open" / "sign-in"}, std::system_error);
    // The link leads to the fixture's private folder, where a listener is live. What gets refused
    // is therefore the link itself, on the listening side and on the forwarding side alike.
    fs::create_directory_symlink(socket.parent_path(), other / "link");
    EXPECT_THROW(SignInHandoff{other / "link" / "sign-in"}, std::system_error);
    EXPECT_FALSE(SignInHandoff::forward(other / "link" / "sign-in", "cadrillo://auth/callback"));
    EXPECT_FALSE(SignInHandoff::forward(other / "nothing" / "sign-in", "cadrillo://auth/callback"));

    // The socket of an instance that is gone is taken over.
    handoff.reset();
    // The fixture held the only reference, so the reset destroyed the listener and nobody answers
    // at the path.
    EXPECT_FALSE(SignInHandoff::forward(socket, "cadrillo://auth/callback"));
    SignInHandoff again(socket);
    EXPECT_TRUE(SignInHandoff::forward(socket, "cadrillo://auth/callback"));
}

TEST_F(HandoffTest, APeerOfAnotherUserIsNotHeard) {
    // The test machines run as root; only root may act as another user.
    ASSERT_EQ(::geteuid(), 0u) << "needs root to act as another user";
    const auto pending = handoff->expect();
    // Open the way in, so that only the peer check stands between the other user and
    // the listener.
    for (const fs::path& way : {runtime.path(), socket.parent_path(), socket})
        fs::permissions(way, fs::perms::all);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The child connects without the class's help for long paths, so this path has to fit
    // `sun_path`, 108 bytes on Linux.
    std::strcpy(address.sun_path, socket.c_str());
    const char message[] = "cadrillo://auth/callback?code=intruder\n";
    // Only the calling thread exists in the child, so the address and message are prepared
    // beforehand. It leaves through `_exit`, which keeps it from running the test program's exit
    // handlers a second time.
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setuid(65534) != 0) ::_exit(2);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        // Exit codes 2 and 3 tell a failed change of user from a failed connect. The connect has
        // to succeed, or the file modes would have done the refusing and the peer check would go
        // untested.
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
            ::_exit(3);
        // The listener may refuse and close before the message is out; that must
        // not kill the child with SIGPIPE.
        (void)::send(fd, message, sizeof message - 1, MSG_NOSIGNAL);
        char ignored;
        // Reads until the listener closes the connection, so the intruder's attempt is over before
        // the parent forwards its own URL.
        while (::recv(fd, &ignored, 1, 0) > 0) {
        }
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);
    fs::permissions(socket.parent_path(), fs::perms::owner_all);
    EXPECT_TRUE(SignInHandoff::forward(socket, "cadrillo://auth/callback?code=mine"));
    // The intruder's URL was sent first and the first callback wins, so getting `mine` here shows
    // that the other one never counted.
    EXPECT_EQ(pending->wait(), "cadrillo://auth/callback?code=mine");
}

TEST(SignInHandoffClaim, ASecondClaimAsksTheFirstToComeForwardAndGetsNoListener) {
    TempDir runtime;
    const fs::path socket = runtime / "app.cadrillo.Cadrillo" / "sign-in";
    EXPECT_FALSE(SignInHandoff::claim(std::nullopt).listener);
    const SignInHandoff::Claim first = SignInHandoff::claim(socket);
    ASSERT_TRUE(first.listener);
    EXPECT_FALSE(first.handedOver);
    EXPECT_EQ(SignInHandoff::current(), first.listener);
    // Atomic because the handler counts on the listener's thread while the test reads on its own.
    std::atomic<int> asked = 0;
    first.listener->onActivate([&] {
        ++asked;
        return true;
    });

    // The second start returns once the first has dealt with it.
    const SignInHandoff::Claim second = SignInHandoff::claim(socket);
    EXPECT_TRUE(second.handedOver);
    EXPECT_FALSE(second.listener);
    EXPECT_EQ(asked, 1);
    // Asking to come forward is no sign-in callback.
    const auto pending = first.listener->expect();
    // A claim made while a sign-in waits must leave the wait open, so that the real callback after
    // it is still the first.
    EXPECT_TRUE(SignInHandoff::claim(socket).handedOver);
    EXPECT_TRUE(SignInHandoff::forward(socket, "cadrillo://auth/callback?code=real"));
    EXPECT_EQ(pending->wait(), "cadrillo://auth/callback?code=real");
    EXPECT_EQ(asked, 2);

    // A Cadrillo that is closing listens without coming forward: the start is not handed
    // over, and cannot listen there either.
    for (const std::function<bool()>& closing :
         std::vector<std::function<bool()>>{[&] { return ++asked < 0; }, {}}) {
        // The first handler counts the call and returns false, as the count is never below zero;
        // the empty one is not called at all.
        first.listener->onActivate(closing);
        const SignInHandoff::Claim third = SignInHandoff::claim(socket);
        EXPECT_FALSE(third.handedOver);
        EXPECT_FALSE(third.listener);
        EXPECT_FALSE(SignInHandoff::activate(socket));
    }
    // Two claims were counted before the loop. The refusing handler adds two, one for `claim` and
    // one for `activate`, and the empty function adds none.
    EXPECT_EQ(asked, 4);
    // Once it stopped listening, the next start listens in its place.
    first.listener->close();
    EXPECT_FALSE(SignInHandoff::forward(socket, "cadrillo://auth/callback"));
    // `first` still holds its closed listener, so closing alone has to free the path, without
    // waiting for the object to be destroyed.
    const SignInHandoff::Claim next = SignInHandoff::claim(socket);
    EXPECT_FALSE(next.handedOver);
    ASSERT_TRUE(next.listener);
    next.listener->onActivate([] { return true; });
    EXPECT_TRUE(SignInHandoff::activate(socket));
    next.listener->onActivate({});
}

// A temporary folder too deep for a socket's address still holds the socket: it is
// reached through the folder's descriptor.
TEST(SignInHandoffClaim, ASocketPathTooLongForAnAddressStillMeets) {
    TempDir runtime;
    fs::path deep = runtime.path();
    // Each step adds 33 characters with its slash: a start of 20 grows to 53, 86, 119 and then
    // 152, past the 108 bytes a Linux socket address can hold.
    while (deep.string().size() < 120)
        deep /= "a-folder-of-the-temporary-folder";
    fs::create_directories(deep);
    fs::permissions(deep, fs::perms::owner_all);
    const fs::path socket = SignInHandoff::socketIn(deep);
    const SignInHandoff::Claim first = SignInHandoff::claim(socket);
    ASSERT_TRUE(first.listener);
    // The socket must lie at the full path itself, not at some shorter one used in its place.
    EXPECT_TRUE(fs::is_socket(socket));
    first.listener->onActivate([] { return true; });
    EXPECT_TRUE(SignInHandoff::claim(socket).handedOver);
    const auto pending = first.listener->expect();
    EXPECT_TRUE(SignInHandoff::forward(socket, "cadrillo://auth/callback?code=deep"));
    EXPECT_EQ(pending->wait(), "cadrillo://auth/callback?code=deep");
    first.listener->onActivate({});
}

// A start from su, sudo or some ssh sessions has no XDG_RUNTIME_DIR: the instance is still
// one, through the user's fallback runtime folder, where the sign-in socket lives too.
TEST(SignInHandoffClaim, WithoutXDGRuntimeDirASecondClaimIsStillHandedOver) {
    // Has to come before `defaultSocket`, which looks up the runtime folder in the environment
    // this sets.
    const testsupport::NoRuntimeDirectory session;
    const auto socket = SignInHandoff::defaultSocket();
    ASSERT_TRUE(socket);
    // The three steps up drop `sign-in`, the application's folder and the user's fallback runtime
    // folder, which leaves the temporary folder.
    EXPECT_EQ(socket->parent_path().parent_path().parent_path(), session.temporary());
    const SignInHandoff::Claim first = SignInHandoff::claim(socket);
    ASSERT_TRUE(first.listener);
    std::atomic<int> asked = 0;
    first.listener->onActivate([&] {
        ++asked;
        return true;
    });
    // The path is worked out afresh, as a separate start would do, so both lookups must arrive at
    // the same folder.
    const SignInHandoff::Claim second = SignInHandoff::claim(SignInHandoff::defaultSocket());
    EXPECT_TRUE(second.handedOver);
    EXPECT_FALSE(second.listener);
    EXPECT_EQ(asked, 1);
    // The handler refers to `asked`, which is destroyed before `first`. Clearing it guarantees
    // that no call reaches the counter after that.
    first.listener->onActivate({});
}

TEST(URLSchemeHandler, RegistersTheExecutableForCadrilloURLs) {
    // Both variables are pointed into this folder before registering, so neither the entry nor the
    // default that xdg-mime stores lands in the real user's settings.
    TempDir home;
    ::setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
    // The quotes in the folder name put both rounds of escaping to work. Nothing exists at this
    // path; registering needs only its text.
    const fs::path executable = home / "my \"apps\"" / "cadrillo";
    ASSERT_TRUE(URLSchemeHandler::registerExecutable(executable));
    const std::string entry =
        testsupport::readFile(home / "data/applications/app.cadrillo.Cadrillo.desktop");
    EXPECT_NE(entry.find("MimeType=x-scheme-handler/cadrillo;\n"), std::string::npos);
    // Each quote in the path is expected in the file as two backslashes and a quote: one backslash
    // from quoting the argument, doubled by the escaping of the value.
    EXPECT_NE(
        entry.find("Exec=\"" + (home / "my \\\\\"apps\\\\\"" / "cadrillo").string() + "\" %u\n"),
        std::string::npos)
        << entry;
    // Asking xdg-mime itself shows that the default took effect, which the entry's text alone
    // can't.
    EXPECT_EQ(
        testsupport::runTool({"xdg-mime", "query", "default", "x-scheme-handler/cadrillo"}).out,
        "app.cadrillo.Cadrillo.desktop\n");
}

}  // namespace
}  // namespace cadrillo
