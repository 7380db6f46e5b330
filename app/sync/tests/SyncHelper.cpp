// A program the tests start and kill midway.
//
//   cadrillo_app_sync_helper pass <library> <account id> <base URL> <access> <refresh>
//     runs one sync pass of the account library and prints the phase it ended with;
//   cadrillo_app_sync_helper movein <source> <destination> <steps>
//     moves a folder library into an account library, prints "waiting" once that many
//     files are done, and then waits to be killed.

#include <chrono>
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>

#include "app/sync/MoveInRunner.h"
#include "app/sync/actor/AppSync.h"
#include "core/cloud/AuthClient.h"
#include "core/cloud/CloudAPI.h"
#include "core/cloud/CloudSession.h"
#include "core/model/EnumCoding.h"
#include "core/testing/cloudserver/MemoryKeychain.h"

using namespace cadrillo;

namespace {

int pass(char** argv) {
    const auto session = std::make_shared<CloudSession>();
    const auto auth = std::make_shared<AuthClient>(CloudEndpoints{argv[4]}, session,
                                                   std::make_shared<testsupport::MemoryKeychain>());
    auth->store({argv[5], argv[6], std::chrono::system_clock::now() + std::chrono::hours(1)});
    AppSync sync(Library(argv[2], nullptr, std::chrono::seconds(2)), argv[3],
                 SyncClient(std::make_shared<CloudAPI>(auth, session)), SyncHooks{});
    const SyncStatusInfo info = sync.runPasses();
    std::cout << enumName(info.phase) << std::endl;
    return info.phase == SyncPhase::idle ? 0 : 1;
}

int moveIn(char** argv) {
    const Library source(argv[2], nullptr, MoveInRunner::readTimeout);
    Library destination(argv[3], nullptr, MoveInRunner::readTimeout);
    const int steps = std::stoi(argv[4]);
    int published = -1;  // the first report comes before any file
    MoveInRunner::run(source, destination, {}, [&](const MoveInProgress&) {
        if (++published < steps) return;
        std::cout << "waiting" << std::endl;
        // Until killed: the test reads the line, then ends this process.
        for (int c; (c = std::getchar()) != EOF;) {
        }
        std::exit(3);
    });
    std::cout << "finished" << std::endl;
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    try {
        if (mode == "pass" && argc == 7) return pass(argv);
        if (mode == "movein" && argc == 5) return moveIn(argv);
    } catch (const std::exception& error) {
        std::cerr << error.what() << "\n";
        return 1;
    }
    std::cerr << "usage: cadrillo_app_sync_helper pass <library> <account> <base> <access> "
                 "<refresh>\n       cadrillo_app_sync_helper movein <source> <destination> "
                 "<steps>\n";
    return 2;
}
