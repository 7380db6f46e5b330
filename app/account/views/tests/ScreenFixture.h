#pragma once

// The account screens on the offscreen platform, and a gate over a library controller on
// fake time, an account model signed in (or not) at the loopback service, and real folders.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QEventLoop>
#include <QFuture>
#include <QImage>
#include <QMetaObject>
#include <QTest>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "app/account/views/CloudPhaseView.h"
#include "app/sync/CloudModel.h"
#include "app/testing/AppModelFixture.h"
#include "core/cloud/AuthClient.h"
#include "core/cloud/CloudAPI.h"
#include "core/cloud/CloudSession.h"
#include "core/library/PackageFolders.h"
#include "core/model/LibraryJSON.h"
#include "core/testing/cloudserver/CloudTestServer.h"
#include "core/testing/cloudserver/MemoryKeychain.h"
#include "core/testing/cloudserver/TestBrowser.h"
#include "platform/location/LibraryLocation.h"

namespace cadrillo::testsupport {

// First among a fixture's bases, so the application is there before any member.
struct WithApplication {
    WithApplication() { EXPECT_TRUE(qobject_cast<QApplication*>(QCoreApplication::instance())); }
};

// Runs the main thread's events until the condition holds; background work wakes the
// loop with the queued calls that bring its results.
template <class Condition>
void until(Condition condition) {
    while (!condition())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

template <class T>
T resultOf(QFuture<T> future) {
    until([&] { return future.isFinished(); });
    if constexpr (!std::is_void_v<T>) return future.result();
}

// Lets queued calls already posted run (no waiting for new ones).
inline void drain() {
    for (int i = 0; i < 5; ++i)
        QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

// A widget drawn into a PNG in the build folder, for people to look at.
inline void grabPNG(QWidget* widget, const std::string& name) {
    const std::filesystem::path folder = std::filesystem::path(CADRILLO_BINARY_DIR) / "screens";
    std::filesystem::create_directories(folder);
    widget->grab().toImage().save(QString::fromStdString((folder / (name + ".png")).string()));
}

class GateTest : public WithApplication, public AppModelTest {
  protected:
    static constexpr std::string_view account = "acct-1";

    GateTest() {
        makeModel();
        defaults->setData(CloudAPI::baseURLKey, server.baseURL());
    }
    ~GateTest() override {
        gate.reset();
        cloud.reset();
    }

    std::unique_ptr<CloudModel> makeCloud() {
        return std::make_unique<CloudModel>(
            CloudModel::Services{auth, std::make_shared<CloudAPI>(auth, session),
                                 [] { return std::make_unique<TestWebSignIn>(); }, "Test Computer"},
            *defaults);
    }
    void signInDirectly() {
        const auto [access, refresh] = server.issueTokens();
        auth->store({access, refresh, std::chrono::system_clock::now() + std::chrono::hours(1)});
    }
    // The gate over a new account model, with a stand-in for the library window.
    CloudPhaseView& makeGate() {
        cloud = makeCloud();
        libraryContent = new QWidget;
        libraryContent->setObjectName(QStringLiteral("library"));
        gate = std::make_unique<CloudPhaseView>(*cloud, *models, *defaults, libraryContent);
        gate->resize(900, 640);
        return *gate;
    }
    // Waits until the gate has worked out its values with the condition holding.
    template <class Condition>
    void untilGate(Condition condition) {
        until([&] {
            drain();
            return condition();
        });
    }
    using Screen = CloudPhaseView::Screen;
    Screen shown() const { return gate->screen(); }

    fs::path accountLibrary() const {
        return dir / "data" / "Cadrillo" / "Accounts" / std::string(account) / "Library";
    }
    // A folder library with songs "Song 1" … in one project.
    fs::path folderLibrary(const std::string& name, int songs) {
        const fs::path folder = dir / name;
        Library library = makeLibrary(folder);
        PackageFolders packages(library);
        const fs::path project = packages.createProject("Demos");
        for (int n = 1; n <= songs; ++n)
            packages.createSong("Song " + std::to_string(n), project, std::nullopt);
        return folder;
    }
    void openLibrary(const fs::path& folder) {
        const QFuture<void> opened = models->opening.open(folder, false);
        until([&] { return opened.isFinished(); });
    }
    void bookmark(const fs::path& folder) { LibraryLocation::saveBookmark(folder, *defaults); }
    void cacheMe(const CloudMe& me) {
        defaults->setData(CloudModel::lastMeKey,
                          LibraryJSONEncoder({.pretty = false}).encode(me.toJSON()));
    }

    CloudTestServer server{CloudTestServer::Options{.tls = false}};
    std::shared_ptr<const CloudSession> session = std::make_shared<CloudSession>();
    std::shared_ptr<AuthClient> auth = std::make_shared<AuthClient>(
        CloudEndpoints{server.baseURL()}, session, std::make_shared<MemoryKeychain>());
    std::unique_ptr<CloudModel> cloud;
    QWidget* libraryContent = nullptr;
    std::unique_ptr<CloudPhaseView> gate;
};

}  // namespace cadrillo::testsupport
