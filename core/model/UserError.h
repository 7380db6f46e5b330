#pragma once

// A failure whose what() is the exact message the user sees.

#include <stdexcept>
#include <string>

namespace cadrillo {

class UserError : public std::runtime_error {
  public:
    explicit UserError(const std::string& message) : std::runtime_error(message) {}
};

// The operation was cancelled by its caller; not an error to show.
class Cancelled : public std::runtime_error {
  public:
    Cancelled() : std::runtime_error("cancelled") {}
};

// A record, or a value inside one, did not read. Callers decide what the user sees.
class DecodingError : public std::runtime_error {
  public:
    explicit DecodingError(const std::string& what) : std::runtime_error(what) {}
};

}  // namespace cadrillo
