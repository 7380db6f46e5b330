#pragma once

// A library controller on fake time with the account's library open, a cloud model
// signed in to the loopback service, and a sync controller on the same clock.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QFuture>
#include <QMetaObject>

#include <functional>
#include <memory>
#include <thread>

#include "app/sync/AppSyncController.h"
#include "app/sync/CloudModel.h"
#include "app/testing/AppModelFixture.h"
#include "core/cloud/AuthClient.h"
#include "core/cloud/CloudAPI.h"
#include "core/cloud/CloudSession.h"
#include "core/sync/SyncFolder.h"
#include "core/sync/SyncHash.h"
#include "core/testing/cloudserver/CloudTestServer.h"
#include "core/testing/cloudserver/MemoryKeychain.h"

namespace cadrillo::testsupport {

class SyncControllerTest : public AppModelTest {
  protected:
    static constexpr std::string_view account = "acct-1";

    SyncControllerTest() {
        const auto [access, refresh] = server.issueTokens();
        auth->store({access, refresh, std::chrono::system_clock::now() + std::chrono::hours(1)});
        cloud = std::make_unique<CloudModel>(
            CloudModel::Services{auth, std::make_shared<CloudAPI>(auth, session),
                                 [] { return std::unique_ptr<WebSignIn>(); }, "Test Computer"},
            *defaults);
        makeModel();
        QObject::connect(
            &models->cloudFiles, &LibraryCloudFiles::recordingsArrivingChanged,
            [this] { arriving.push_back(models->cloudFiles.recordingsArriving().paths().size()); });
        controller = std::make_unique<AppSyncController>(clock);
        QObject::connect(controller.get(), &AppSyncController::statusChanged,
                         [this, c = controller.get()] { statuses.push_back(c->status()); });
    }
    ~SyncControllerTest() override {
        controller.reset();
        cloud.reset();
    }

    fs::path libraryFolder() const {
        return dir / "data" / "Cadrillo" / "Accounts" / std::string(account) / "Library";
    }
    fs::path at(const std::string& path) const { return libraryFolder() / path; }
    // The file's content; none while it is not there.
    std::optional<std::string> content(const std::string& path) const {
        if (!fs::exists(at(path))) return std::nullopt;
        return readFile(at(path));
    }
    SyncFolder notes() const { return SyncFolder(libraryFolder()); }

    // Opens the folder as the model's library, waiting only for the load.
    void openLibrary(const fs::path& folder) {
        makeLibrary(folder);
        const QFuture<void> opened = models->opening.open(folder, false);
        until([&] { return opened.isFinished(); });
    }
    void startSync() { controller->start(*models, *cloud, std::string(account)); }

    // Runs the main thread's events until the condition holds. Passes wait on the main
    // thread for their hooks, so waiting here must keep those coming.
    template <class Condition>
    void until(Condition condition) {
        while (!condition())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    void untilIdle() {
        until([&] { return controller->status().phase != SyncPhase::syncing; });
    }
    // The service has that many such requests; the main thread keeps running meanwhile.
    void untilReceived(const std::string& method, const std::string& path, std::size_t count = 1) {
        std::thread waiting([&] {
            server.waitUntilReceived(method, path, count);
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [] {}, Qt::QueuedConnection);
        });
        until([&] { return server.count(method, path) >= count; });
        waiting.join();
    }

    std::size_t passes() const { return server.count("GET", "/api/sync/changes"); }
    static std::string blobPath(std::string_view bytes) {
        return "/api/sync/blob/" + syncHash(bytes);
    }

    CloudTestServer server{CloudTestServer::Options{.tls = false}};
    std::shared_ptr<const CloudSession> session = std::make_shared<CloudSession>();
    std::shared_ptr<AuthClient> auth = std::make_shared<AuthClient>(
        CloudEndpoints{server.baseURL()}, session, std::make_shared<MemoryKeychain>());
    std::unique_ptr<CloudModel> cloud;
    std::unique_ptr<AppSyncController> controller;
    std::vector<SyncStatusInfo> statuses;
    // The number of recordings on their way, each time it changed.
    std::vector<std::size_t> arriving;
};

}  // namespace cadrillo::testsupport
