#pragma once

// Sets or unsets one variable of the process's environment while it lives; the old setting
// comes back afterwards, so the tests after one see what they started with.

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>

namespace cadrillo::testsupport {

class EnvironmentOverride {
  public:
    // None: the variable is unset.
    EnvironmentOverride(std::string name, const std::optional<std::string>& value)
        : name_(std::move(name)) {
        if (const char* old = std::getenv(name_.c_str())) old_ = old;
        if (value)
            ::setenv(name_.c_str(), value->c_str(), 1);
        else
            ::unsetenv(name_.c_str());
    }
    ~EnvironmentOverride() {
        if (old_)
            ::setenv(name_.c_str(), old_->c_str(), 1);
        else
            ::unsetenv(name_.c_str());
    }
    EnvironmentOverride(const EnvironmentOverride&) = delete;
    EnvironmentOverride& operator=(const EnvironmentOverride&) = delete;

  private:
    std::string name_;
    std::optional<std::string> old_;
};

}  // namespace cadrillo::testsupport
