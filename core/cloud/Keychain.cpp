/*
 * Builds the failure's message from its status, and keeps the number for callers.
 */
#include "core/cloud/Keychain.h"

#include <string>

namespace cadrillo {

Keychain::Failure::Failure(std::int32_t status)
    : std::runtime_error("keyring failure " + std::to_string(status)), status_(status) {}

}  // namespace cadrillo
