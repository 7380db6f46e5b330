#pragma once

// The keychain item as a Secret Service item in the default collection, found by its
// "service" and "account" attributes. Every failure is a Keychain::Failure; nothing is
// ever written anywhere else.

#include <string>

#include "core/cloud/Keychain.h"

namespace cadrillo {

class SecretServiceKeychain : public Keychain {
  public:
    SecretServiceKeychain(std::string service = std::string(tokenService),
                          std::string account = std::string(tokenAccount));

    std::optional<std::string> read() override;
    void write(std::string_view bytes) override;
    void remove() override;

  private:
    std::string service_;
    std::string account_;
};

}  // namespace cadrillo
