// "Check for Updates…" against a version feed served on loopback: a newer version, the
// same one, an unreachable feed, and feeds it must refuse without asking.

#include <httplib.h>

#include <QAbstractButton>
#include <QEventLoop>
#include <QMessageBox>
#include <QTimer>

#include <thread>

#include "app/shell/DirectUpdater.h"
#include "app/shell/UpdateChecker.h"
#include "app/testing/ShellFixture.h"

using namespace cadrillo;

namespace {

// A feed server on a free loopback port, answering with the body set before start.
class FeedServer {
  public:
    // The body is set before the thread starts and not changed afterwards, so the handler can read
    // it on the server's thread without a lock. Serving another body takes another server.
    explicit FeedServer(std::string body) : body_(std::move(body)) {
        server_.Get("/feed.json", [this](const httplib::Request&, httplib::Response& response) {
            ++requests;
            response.set_content(body_, "application/json");
        });
        // The system picks the port, so tests running side by side don't collide; url() passes it
        // on.
        port_ = server_.bind_to_any_port("127.0.0.1");
        // Bound and listening already: connections wait until the thread accepts them.
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        // A stop before the accept loop runs would be lost.
        while (!server_.is_running())
            std::this_thread::yield();
    }
    ~FeedServer() {
        // Stopping comes first: it makes listen_after_bind return, which the join waits for. The
        // join can't be left out either, as destroying a thread that is still joinable ends the
        // program.
        server_.stop();
        thread_.join();
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/feed.json"; }
    int port() const { return port_; }
    // Atomic because it is raised on the server's side and read by the test's thread.
    std::atomic<int> requests = 0;

  private:
    std::string body_;
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
};

class Updates : public testsupport::ShellTest {
  protected:
    // Turns the checker's callback into a plain return value by running an event loop until the
    // answer is in.
    UpdateChecker::Result check(const std::string& version = "1.2.0") {
        UpdateChecker checker(*defaults, QString::fromStdString(version));
        std::optional<UpdateChecker::Result> result;
        QEventLoop loop;
        checker.check([&](UpdateChecker::Result r) {
            result = std::move(r);
            // Does nothing when the callback runs inside check() itself, before the loop has
            // started; the test for a result before exec covers that case.
            loop.quit();
        });
        // Waits for the network, not for time: the guard only ends a hung test.
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, &loop, &QEventLoop::quit);
        guard.start(30000);
        // Entering the loop with the result already there would wait for a quit that has been and
        // gone, until the 30 s guard ends it.
        if (!result) loop.exec();
        // A fatal assertion can't be used in a function that returns a value, so a timeout is
        // recorded here and an empty result goes back to the caller.
        EXPECT_TRUE(result);
        return result.value_or(UpdateChecker::Result{});
    }
    void setFeed(const std::string& url) { defaults->setData(UpdateChecker::feedKey, url); }
};

TEST_F(Updates, NewerVersionOffersItsPage) {
    // Versions must compare number by number: 10 is greater than 9, so 1.10.0 is newer than 1.9.3,
    // while as text it would sort before it.
    FeedServer feed(R"({"version": "1.10.0", "url": "https://cadrillo.example/releases/1.10.0"})");
    setFeed(feed.url());
    const auto result = check("1.9.3");
    EXPECT_EQ(result.kind, UpdateChecker::Result::Kind::newer);
    EXPECT_EQ(result.latestVersion, "1.10.0");
    EXPECT_EQ(result.releasePage, QUrl("https://cadrillo.example/releases/1.10.0"));
    EXPECT_EQ(result.heading(), "A new version of Cadrillo is available.");
    EXPECT_EQ(result.detail(),
              "Cadrillo 1.10.0 is available; you have 1.9.3. Open its page to get it.");
    EXPECT_EQ(feed.requests, 1);
}

TEST_F(Updates, SameOrOlderVersionIsUpToDate) {
    // A missing part counts as zero, so "1.2" equals 1.2.0; 1.1.9 is older and must not be
    // offered.
    for (const char* latest : {"1.2", "1.2.0", "1.1.9"}) {
        SCOPED_TRACE(latest);
        FeedServer feed(std::string(R"({"version": ")") + latest +
                        R"(", "url": "https://cadrillo.example/"})");
        setFeed(feed.url());
        const auto result = check("1.2.0");
        EXPECT_EQ(result.kind, UpdateChecker::Result::Kind::current);
        EXPECT_EQ(result.heading(), "You're up to date.");
    }
}

TEST_F(Updates, UnreachableOrUnreadableFeedsFail) {
    // Borrows a port that the system just gave out and lets it go at the end of the block, so that
    // the request finds nobody listening there.
    int closedPort = 0;
    {
        FeedServer gone("{}");
        closedPort = gone.port();
    }
    setFeed("http://127.0.0.1:" + std::to_string(closedPort) + "/feed.json");
    auto result = check();
    EXPECT_EQ(result.kind, UpdateChecker::Result::Kind::failed);
    EXPECT_EQ(result.heading(), "Couldn't check for updates.");
    // Only the start of the reason is compared; what follows it is left open.
    EXPECT_TRUE(result.reason.startsWith("The update feed can't be reached right now"));

    // Text that isn't JSON, a version that isn't a number, and a version newer than 1.2.0 whose
    // page is plain http on an outside host. The last must fail as a whole, not offer the update
    // without its page.
    for (const char* body : {"not json", R"({"version": "soon"})",
                             R"({"version": "9.0", "url": "http://cadrillo.example/"})"}) {
        SCOPED_TRACE(body);
        FeedServer feed(body);
        setFeed(feed.url());
        EXPECT_EQ(check().kind, UpdateChecker::Result::Kind::failed);
    }
}

TEST_F(Updates, RefusedAndMissingFeedsAreNeverFetched) {
    // Has to come before the first setFeed, while the store holds no feed. Having none is a kind
    // of its own, apart from a failure.
    EXPECT_EQ(check().kind, UpdateChecker::Result::Kind::noFeed);
    EXPECT_EQ(check().detail(), "No update feed is set for this copy of Cadrillo.");
    setFeed("http://cadrillo.example/feed.json");
    const auto result = check();
    EXPECT_EQ(result.kind, UpdateChecker::Result::Kind::failed);
    EXPECT_EQ(result.reason, "The update feed must be an https address.");
    // Any https host passes, while plain http passes only for this machine: by name, by the IPv6
    // loopback address, or by another address of the IPv4 loopback block.
    for (const char* url : {"https://cadrillo.example/", "http://localhost:8080/", "http://[::1]/",
                            "http://127.0.0.5/"})
        EXPECT_TRUE(UpdateChecker::isAllowedURL(QUrl(url))) << url;
    // Other schemes are refused, and so is http to a private network address. The last one only
    // begins like a loopback address but is an ordinary host name, so comparing the start of the
    // text would let it through.
    for (const char* url : {"ftp://cadrillo.example/", "file:///etc/passwd", "http://10.0.0.1/",
                            "http://127.0.0.1.example.com/"})
        EXPECT_FALSE(UpdateChecker::isAllowedURL(QUrl(url))) << url;
}

TEST_F(Updates, TheCommandShowsTheResultOverTheWindow) {
    FeedServer feed(R"({"version": "2.0", "url": "https://cadrillo.example/2.0"})");
    setFeed(feed.url());
    QWidget window;
    DirectUpdater updater(*defaults, QStringLiteral("1.0"));
    QEventLoop loop;
    QTimer poll;
    // The dialog appears only once the network has answered, so a zero timer looks for it on each
    // turn of the loop.
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (updater.dialog()) loop.quit();
    });
    updater.checkForUpdates(&window);
    poll.start(0);
    // Ends a hung test; the assertion after the loop then reports the missing dialog.
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    loop.exec();
    ASSERT_TRUE(updater.dialog());
    EXPECT_EQ(updater.dialog()->text(), "A new version of Cadrillo is available.");
    QStringList buttons;
    for (QAbstractButton* button : updater.dialog()->buttons())
        buttons << button->text();
    // Sorted so that the order in which the message box keeps its buttons doesn't matter.
    buttons.sort();
    EXPECT_EQ(buttons, (QStringList{"Not Now", "Open Release Page"}));
    // Closed while the window it was opened over still exists.
    updater.dialog()->close();
}

}  // namespace
