#pragma once

// The one secret item that holds the cloud tokens. The desktop's keyring implements
// it (platform/keychain); nothing else may keep tokens, least of all a plain file.

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace cadrillo {

class Keychain {
  public:
    // The item's service and account names.
    static constexpr std::string_view tokenService = "app.cadrillo.Cadrillo.cloud";
    static constexpr std::string_view tokenAccount = "tokens";

    // The keyring refused or could not be reached; `status` says which way.
    class Failure : public std::runtime_error {
      public:
        explicit Failure(std::int32_t status);
        std::int32_t status() const { return status_; }

      private:
        std::int32_t status_;
    };
    // No keyring service is running (or none can be reached) to keep the item.
    static constexpr std::int32_t notAvailable = -25291;
    // The keyring is there but locked, and unlocking it was refused or impossible.
    static constexpr std::int32_t interactionNotAllowed = -25308;
    // Any other failure of the keyring.
    static constexpr std::int32_t failedOther = -25293;

    virtual ~Keychain() = default;
    // The item's bytes; none when there is no item. Throws Failure.
    virtual std::optional<std::string> read() = 0;
    // Creates the item or replaces its bytes. Throws Failure.
    virtual void write(std::string_view bytes) = 0;
    // Removes the item; a missing item is no failure. Throws Failure.
    virtual void remove() = 0;
};

}  // namespace cadrillo
