#include "platform/webauth/BrowserSignIn.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/cloud/CloudError.h"

extern char** environ;

namespace cadrillo {

BrowserSignIn::BrowserSignIn(std::shared_ptr<SignInHandoff> handoff, Opener open)
    : handoff_(std::move(handoff)), open_(std::move(open)) {}

std::string BrowserSignIn::run(const std::string& signInURL) {
    std::shared_ptr<SignInHandoff::Pending> pending;
    {
        std::lock_guard lock(mutex_);
        if (cancelled_) throw CloudError::cancelled();
        if (!handoff_) throw CloudError::failed(false);
        pending_ = pending = handoff_->expect();
    }
    struct Finish {
        SignInHandoff& handoff;
        const std::shared_ptr<SignInHandoff::Pending>& pending;
        ~Finish() { handoff.finish(pending); }
    } finish{*handoff_, pending};

    if (!open_ || !open_(signInURL)) throw CloudError::failed(false);
    if (auto url = pending->wait()) return *url;
    throw CloudError::cancelled();
}

void BrowserSignIn::cancel() {
    std::lock_guard lock(mutex_);
    cancelled_ = true;
    if (pending_) pending_->cancel();
}

bool BrowserSignIn::openInBrowser(const std::string& url) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    const char* argv[] = {"xdg-open", url.c_str(), nullptr};
    pid_t pid = 0;
    const int spawned =
        posix_spawnp(&pid, argv[0], &actions, nullptr, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return false;
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace cadrillo
