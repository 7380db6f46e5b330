// A program the tests start and kill: it runs one sync pass of an account library
// against a service and prints the phase it ended with.
//
//   cadrillo_app_sync_helper pass <library> <account id> <base URL> <access> <refresh>

#include <chrono>
#include <iostream>
#include <memory>
#include <string>

#include "app/sync/AppSync.h"
#include "core/cloud/AuthClient.h"
#include "core/cloud/CloudAPI.h"
#include "core/cloud/CloudSession.h"
#include "core/model/EnumCoding.h"
#include "core/testing/cloudserver/MemoryKeychain.h"

using namespace cadrillo;

int main(int argc, char** argv) {
    if (argc != 7 || std::string(argv[1]) != "pass") {
        std::cerr << "usage: cadrillo_app_sync_helper pass <library> <account> <base> <access> "
                     "<refresh>\n";
        return 2;
    }
    try {
        const auto session = std::make_shared<CloudSession>();
        const auto auth = std::make_shared<AuthClient>(
            CloudEndpoints{argv[4]}, session, std::make_shared<testsupport::MemoryKeychain>());
        auth->store({argv[5], argv[6], std::chrono::system_clock::now() + std::chrono::hours(1)});
        AppSync sync(Library(argv[2], nullptr, std::chrono::seconds(2)), argv[3],
                     SyncClient(std::make_shared<CloudAPI>(auth, session)), SyncHooks{});
        const SyncStatusInfo info = sync.runPasses();
        std::cout << enumName(info.phase) << std::endl;
        return info.phase == SyncPhase::idle ? 0 : 1;
    } catch (const std::exception& error) {
        std::cerr << error.what() << "\n";
        return 1;
    }
}
