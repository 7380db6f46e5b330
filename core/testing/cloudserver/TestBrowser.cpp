/*
 * Plays the browser's part in a web sign-in: one GET of the sign-in page, whose 302 target becomes
 * the callback URL, with hooks to fail before the request or to alter the result.
 */
#include "core/testing/cloudserver/TestBrowser.h"

#include <httplib.h>

#include <stdexcept>

#include "core/testing/cloudserver/TestCertificate.h"

namespace cadrillo::testsupport {

std::string signInCallback(const std::string& signInURL) {
    // scheme://host:port/path?query
    const auto schemeEnd = signInURL.find("://");
    // Without "://" the sum wraps round to a small offset; the search is then harmless and the
    // check below rejects the URL.
    const auto pathStart = signInURL.find('/', schemeEnd + 3);
    if (schemeEnd == std::string::npos || pathStart == std::string::npos)
        throw std::runtime_error("not a sign-in URL: " + signInURL);
    const std::string origin = signInURL.substr(0, pathStart);
    httplib::Client client(origin);
    client.set_ca_cert_path(TestCertificate::shared().certificate.c_str());
    client.enable_server_certificate_verification(true);
    // Following the redirect would request the callback itself and lose its "Location".
    client.set_follow_location(false);
    const auto result = client.Get(signInURL.substr(pathStart).c_str());
    if (!result || result->status != 302 || !result->has_header("Location"))
        throw std::runtime_error("the sign-in page did not redirect");
    return result->get_header_value("Location");
}

std::string TestWebSignIn::run(const std::string& url) {
    // Recorded first, so it is set even when the hook throws.
    lastURL = url;
    if (failBeforeOpening) failBeforeOpening();
    std::string callback = signInCallback(url);
    return changeCallback ? changeCallback(callback) : callback;
}

}  // namespace cadrillo::testsupport
