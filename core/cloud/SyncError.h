#pragma once

// The error of the sync client and of the sync driver.

#include <stdexcept>
#include <string>

namespace cadrillo {

class SyncError : public std::runtime_error {
  public:
    enum class Kind {
        refused,            // the service answered with a failure: status and error code
        offline,            // the service could not be reached or was unavailable
        signedOut,          // the account's tokens are no longer accepted
        notAccountLibrary,  // the folder to sync is not the account library
        otherAccount,       // the library's sync notes belong to another account
        badDownload,        // downloaded bytes do not have the expected hash
    };

    static SyncError refused(int status, std::string error);
    static SyncError offline() { return SyncError(Kind::offline); }
    static SyncError signedOut() { return SyncError(Kind::signedOut); }
    static SyncError notAccountLibrary() { return SyncError(Kind::notAccountLibrary); }
    static SyncError otherAccount() { return SyncError(Kind::otherAccount); }
    static SyncError badDownload() { return SyncError(Kind::badDownload); }

    Kind kind() const { return kind_; }
    // For `refused`: the HTTP status (0 when nothing was sent) and the error code.
    int status() const { return status_; }
    const std::string& error() const { return error_; }

    friend bool operator==(const SyncError& a, const SyncError& b) {
        return a.kind_ == b.kind_ && a.status_ == b.status_ && a.error_ == b.error_;
    }

  private:
    explicit SyncError(Kind kind, int status = 0, std::string error = {});

    Kind kind_;
    int status_;
    std::string error_;
};

}  // namespace cadrillo
