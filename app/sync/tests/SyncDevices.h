#pragma once

// Account libraries as devices of one account, each with its own sync, against the
// loopback stand-in for the cloud service. Hooks are recorded; the clock is the test's.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/sync/actor/AppSync.h"
#include "core/cloud/AuthClient.h"
#include "core/cloud/CloudAPI.h"
#include "core/cloud/CloudSession.h"
#include "core/sync/SyncFolder.h"
#include "core/sync/SyncHash.h"
#include "core/testing/TempDir.h"
#include "core/testing/cloudserver/CloudTestServer.h"
#include "core/testing/cloudserver/MemoryKeychain.h"
#include "platform/log/SystemLog.h"

namespace cadrillo::testsupport {

inline constexpr std::string_view accountID = "acct-1";

// Each file a test writes gets a time of its own, a second after the one before, so a
// rewrite of the same size is never taken for the file the scan already hashed.
inline void writeDated(const std::filesystem::path& file, std::string_view bytes) {
    static std::atomic<std::int64_t> next{1'800'000'000};
    writeFile(file, bytes);
    struct timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = static_cast<time_t>(next++);
    times[1].tv_nsec = 0;
    ::utimensat(AT_FDCWD, file.c_str(), times, AT_SYMLINK_NOFOLLOW);
}

// What the hooks of one sync were called with.
struct HookCalls {
    std::mutex mutex;
    int beforeScan = 0;
    std::vector<std::vector<std::string>> changed;
    std::vector<ArrivingFiles> arriving;
    int spaceRefused = 0;
    std::string planKey = "0/1000";
    // Runs inside beforeScan, for a test that acts while a pass is about to scan.
    std::function<void()> duringBeforeScan;

    std::vector<std::string> allChanged() {
        std::lock_guard lock(mutex);
        std::vector<std::string> all;
        for (const auto& paths : changed)
            all.insert(all.end(), paths.begin(), paths.end());
        return all;
    }
};

// The lines the sync writes to the system log while it lives.
class SyncLogLines {
  public:
    SyncLogLines() {
        SystemLog::setSink([this](SystemLog::Level, std::string_view line) {
            std::lock_guard lock(mutex_);
            lines_.emplace_back(line);
        });
    }
    ~SyncLogLines() { SystemLog::setSink({}); }
    SyncLogLines(const SyncLogLines&) = delete;
    SyncLogLines& operator=(const SyncLogLines&) = delete;

    std::vector<std::string> lines() const {
        std::lock_guard lock(mutex_);
        return lines_;
    }
    bool contains(std::string_view line) const {
        std::lock_guard lock(mutex_);
        return std::find(lines_.begin(), lines_.end(), line) != lines_.end();
    }

  private:
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
};

// One computer's account library.
struct SyncDevice {
    std::filesystem::path root;
    std::string name;
    std::shared_ptr<HookCalls> calls = std::make_shared<HookCalls>();
    std::unique_ptr<AppSync> sync;

    std::filesystem::path at(const std::string& path) const { return root / path; }
    void put(const std::string& path, std::string_view bytes) const { writeDated(at(path), bytes); }
    std::string get(const std::string& path) const { return readFile(at(path)); }
    bool has(const std::string& path) const {
        std::error_code error;
        return std::filesystem::exists(std::filesystem::symlink_status(at(path), error));
    }
    void remove(const std::string& path) const { std::filesystem::remove_all(at(path)); }
    void rename(const std::string& from, const std::string& to) const {
        std::filesystem::rename(at(from), at(to));
    }

    SyncHooks hooks() const {
        SyncHooks hooks;
        const auto c = calls;
        hooks.beforeScan = [c] {
            std::function<void()> during;
            {
                std::lock_guard lock(c->mutex);
                ++c->beforeScan;
                during = c->duringBeforeScan;
            }
            if (during) during();
        };
        hooks.changed = [c](const std::vector<std::string>& paths) {
            std::lock_guard lock(c->mutex);
            c->changed.push_back(paths);
        };
        hooks.arriving = [c](const ArrivingFiles& files) {
            std::lock_guard lock(c->mutex);
            c->arriving.push_back(files);
        };
        hooks.planKey = [c] {
            std::lock_guard lock(c->mutex);
            return c->planKey;
        };
        hooks.spaceRefused = [c] {
            std::lock_guard lock(c->mutex);
            ++c->spaceRefused;
        };
        return hooks;
    }

    // Every file below the root but the sync notes, with its content hash.
    std::map<std::string, std::string> tree() const {
        std::map<std::string, std::string> files;
        for (auto it = std::filesystem::recursive_directory_iterator(root);
             it != std::filesystem::recursive_directory_iterator(); ++it) {
            const std::string path = std::filesystem::relative(it->path(), root).string();
            if (path == ".sync") {
                it.disable_recursion_pending();
                continue;
            }
            if (it->is_regular_file()) files[path] = syncHash(readFile(it->path()));
        }
        return files;
    }

    SyncFolder notes() const { return SyncFolder(root); }
};

class SyncDevicesTest : public ::testing::Test {
  protected:
    CloudTestServer server{CloudTestServer::Options{.tls = false}};
    TempDir home;
    std::shared_ptr<const CloudSession> session = std::make_shared<CloudSession>();
    std::shared_ptr<MemoryKeychain> keychain = std::make_shared<MemoryKeychain>();
    std::shared_ptr<AuthClient> auth =
        std::make_shared<AuthClient>(CloudEndpoints{server.baseURL()}, session, keychain);
    std::shared_ptr<const SyncTransport> transport = std::make_shared<CloudAPI>(auth, session);
    std::atomic<std::int64_t> clockSeconds{1'900'000'000};
    // How far the syncs' clock moves each time they read it.
    std::atomic<std::int64_t> secondsPerRead{0};
    SyncLogLines log;

    SyncDevicesTest() {
        const auto [access, refresh] = server.issueTokens();
        auth->store({access, refresh, std::chrono::system_clock::now() + std::chrono::hours(1)});
    }

    Date now() const { return Date(std::chrono::seconds(clockSeconds.load())); }

    // A device whose library is <home>/<device>/Cadrillo/Accounts/acct-1/Library.
    SyncDevice device(const std::string& name) {
        SyncDevice d;
        d.name = name;
        d.root = home / name / "Cadrillo" / "Accounts" / std::string(accountID) / "Library";
        std::filesystem::create_directories(d.root);
        restart(d);
        return d;
    }

    // A new sync for the device, as after the application started again.
    void restart(SyncDevice& d) {
        if (d.sync) d.sync->waitForNotices();
        d.sync = std::make_unique<AppSync>(
            Library(d.root, nullptr, std::chrono::seconds(2)), std::string(accountID),
            SyncClient(transport), d.hooks(), d.name,
            [this] { return Date(std::chrono::seconds(clockSeconds += secondsPerRead)); });
    }

    SyncStatusInfo sync(SyncDevice& d, std::stop_token stop = {}) {
        SyncStatusInfo info = d.sync->runPasses(stop);
        d.sync->waitForNotices();
        return info;
    }

    static std::string blobPath(std::string_view bytes) {
        return "/api/sync/blob/" + syncHash(bytes);
    }
};

}  // namespace cadrillo::testsupport
