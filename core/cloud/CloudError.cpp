/*
 * Gives each kind of CloudError its fixed diagnostic text; the closed flag changes the text only
 * for a failed sign-in.
 */
#include "core/cloud/CloudError.h"

namespace cadrillo {

namespace {

const char* describe(CloudError::Kind kind, bool closed) {
    switch (kind) {
        case CloudError::Kind::failed:
            return closed ? "cloud sign-in failed: closed" : "cloud sign-in failed";
        case CloudError::Kind::signedOut:
            return "cloud: signed out";
        case CloudError::Kind::unreachable:
            return "cloud: unreachable";
        case CloudError::Kind::cancelled:
            return "cloud sign-in cancelled";
    }
    // Reached only by a value outside the enumerators. With no default case, compilers can warn
    // when a new kind is not handled.
    return "cloud error";
}

}  // namespace

CloudError::CloudError(Kind kind, bool closed)
    : std::runtime_error(describe(kind, closed)), kind_(kind), closed_(closed) {}

}  // namespace cadrillo
