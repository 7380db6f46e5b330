/*
 * Gives each sync error its message text. The constructor renders kind, status and code into one
 * line for std::runtime_error, and keeps the raw parts so that callers can branch on them without
 * reading the text.
 */
#include "core/cloud/SyncError.h"

namespace cadrillo {

namespace {

std::string describe(SyncError::Kind kind, int status, const std::string& error) {
    switch (kind) {
        case SyncError::Kind::refused:
            return "sync refused: " + std::to_string(status) + " " + error;
        case SyncError::Kind::offline:
            return "sync: offline";
        case SyncError::Kind::signedOut:
            return "sync: signed out";
        case SyncError::Kind::notAccountLibrary:
            return "sync: not the account library";
        case SyncError::Kind::otherAccount:
            return "sync: another account's library";
        case SyncError::Kind::badDownload:
            return "sync: downloaded bytes do not match their hash";
    }
    // Reached only by a value outside the enumerators.
    return "sync error";
}

}  // namespace

SyncError SyncError::refused(int status, std::string error) {
    return SyncError(Kind::refused, status, std::move(error));
}

// The base is built first, so describe still reads error before the last initialiser moves it
// away.
SyncError::SyncError(Kind kind, int status, std::string error)
    : std::runtime_error(describe(kind, status, error)),
      kind_(kind),
      status_(status),
      error_(std::move(error)) {}

}  // namespace cadrillo
