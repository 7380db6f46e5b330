#pragma once

// A throw-away certificate for 127.0.0.1 and localhost, made by `openssl req` once per
// process in a temporary folder that goes when the process ends.

#include <filesystem>

namespace cadrillo::testsupport {

struct TestCertificate {
    std::filesystem::path certificate;  // PEM; clients trust it to reach the test server
    std::filesystem::path key;

    static const TestCertificate& shared();
};

}  // namespace cadrillo::testsupport
