/*
 * Opens the sign-in page and blocks run() until the hand-off delivers a callback URL or cancel()
 * ends the wait. The mutex guards what the two share.
 */
#include "platform/webauth/BrowserSignIn.h"

#include "core/cloud/CloudError.h"
#include "platform/webauth/DesktopCommand.h"

namespace cadrillo {

BrowserSignIn::BrowserSignIn(std::shared_ptr<SignInHandoff> handoff, Opener open)
    : handoff_(std::move(handoff)), open_(std::move(open)) {}

std::string BrowserSignIn::run(const std::string& signInURL) {
    std::shared_ptr<SignInHandoff::Pending> pending;
    {
        // Check and registration share one lock: a cancel() either came before and throws here, or
        // finds pending_ to end.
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
    // Stays set, so a later run() throws at once.
    cancelled_ = true;
    if (pending_) pending_->cancel();
}

bool BrowserSignIn::openInBrowser(const std::string& url) {
    return runDesktopCommand({"xdg-open", url});
}

}  // namespace cadrillo
