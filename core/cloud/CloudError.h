#pragma once

// The one error of the cloud client. It carries no message for the user: the account
// model decides what to say (its what() is only for diagnostics).

#include <stdexcept>

namespace cadrillo {

class CloudError : public std::runtime_error {
  public:
    enum class Kind {
        failed,       // sign-in did not complete; `closed()` when the service is not open
        signedOut,    // no usable sign-in
        unreachable,  // the service could not be reached, or answered unusably
        cancelled,    // the user gave up the sign-in
    };

    static CloudError failed(bool closed) { return CloudError(Kind::failed, closed); }
    static CloudError signedOut() { return CloudError(Kind::signedOut, false); }
    static CloudError unreachable() { return CloudError(Kind::unreachable, false); }
    static CloudError cancelled() { return CloudError(Kind::cancelled, false); }

    Kind kind() const { return kind_; }
    bool closed() const { return closed_; }

    friend bool operator==(const CloudError& a, const CloudError& b) {
        return a.kind_ == b.kind_ && a.closed_ == b.closed_;
    }

  private:
    CloudError(Kind kind, bool closed);

    Kind kind_;
    bool closed_;
};

}  // namespace cadrillo
