#pragma once

// Shows the service's sign-in page and hands back the first "cadrillo:" URL the page
// ends with. One object serves one sign-in.

#include <string>

namespace cadrillo {

class WebSignIn {
  public:
    virtual ~WebSignIn() = default;
    // Blocks until the callback arrives. Throws CloudError::cancelled when the user gave
    // up, CloudError::failed(false) when the page could not be shown.
    virtual std::string run(const std::string& signInURL) = 0;
    // Ends a run that waits as a sign-in the user gave up; from any thread. A page
    // that closes by itself needs nothing here.
    virtual void cancel() {}
};

}  // namespace cadrillo
