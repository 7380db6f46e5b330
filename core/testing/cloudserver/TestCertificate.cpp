/*
 * Makes a self-signed certificate and its key on first use by running openssl, then hands out the
 * same pair of paths.
 */
#include "core/testing/cloudserver/TestCertificate.h"

#include <memory>
#include <stdexcept>

#include "core/testing/TempDir.h"
#include "core/testing/ToolRun.h"

namespace cadrillo::testsupport {

const TestCertificate& TestCertificate::shared() {
    // Declared before `made`, whose initializer needs the path. If openssl fails, the throw leaves
    // `made` uninitialized, so the next call tries again in this same folder.
    static const auto folder = std::make_unique<TempDir>();
    static const TestCertificate made = [] {
        TestCertificate c{folder->path() / "cert.pem", folder->path() / "key.pem"};
        const ToolOutput out =
            runTool({"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt",
                     "ec_paramgen_curve:prime256v1", "-nodes", "-days", "2", "-subj",
                     "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1,DNS:localhost",
                     "-keyout", c.key.string(), "-out", c.certificate.string()});
        if (out.status != 0) throw std::runtime_error("openssl req could not make a certificate");
        return c;
    }();
    return made;
}

}  // namespace cadrillo::testsupport
