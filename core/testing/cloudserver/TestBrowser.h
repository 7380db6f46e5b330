#pragma once

// A stand-in for the user's browser in tests against the test cloud server, so a web
// sign-in runs to its callback without a person, or fails the way a test asks.

#include <functional>
#include <optional>
#include <string>

#include "core/cloud/WebSignIn.h"

namespace cadrillo::testsupport {

// What a browser does with the test server's sign-in page: GET it (trusting the test
// certificate) and take the "Location" of its redirect, the callback URL.
std::string signInCallback(const std::string& signInURL);

// A web sign-in that is its own browser: it answers with the page's callback URL, or
// with what the test asks for instead.
class TestWebSignIn : public WebSignIn {
  public:
    // Given the callback URL, returns the one to hand back (e.g. a tampered one).
    std::function<std::string(const std::string&)> changeCallback;
    // Thrown instead of opening the page (e.g. CloudError::cancelled()).
    std::function<void()> failBeforeOpening;

    std::string run(const std::string& url) override;

    std::optional<std::string> lastURL;
};

}  // namespace cadrillo::testsupport
