#pragma once

// The sign-in page in the desktop's browser; the callback comes back through the
// hand-off. The browser cannot tell us it was closed, so the application offers a
// Cancel, which ends the wait as a sign-in the user gave up.

#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "core/cloud/WebSignIn.h"
#include "platform/webauth/SignInHandoff.h"

namespace cadrillo {

class BrowserSignIn : public WebSignIn {
  public:
    // Shows the URL; false when nothing could show it.
    using Opener = std::function<bool(const std::string& url)>;

    BrowserSignIn(std::shared_ptr<SignInHandoff> handoff, Opener open = openInBrowser);

    // CloudError::failed(false) when the page cannot be shown, CloudError::cancelled()
    // after cancel().
    std::string run(const std::string& signInURL) override;
    // Safe from any thread, before or during run().
    void cancel() override;

    // The desktop's browser, through xdg-open (no shell in between).
    static bool openInBrowser(const std::string& url);

  private:
    std::shared_ptr<SignInHandoff> handoff_;
    Opener open_;
    std::mutex mutex_;
    std::shared_ptr<SignInHandoff::Pending> pending_;
    bool cancelled_ = false;
};

}  // namespace cadrillo
