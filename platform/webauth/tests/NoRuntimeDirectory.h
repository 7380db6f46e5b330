#pragma once

// A session that sets no XDG_RUNTIME_DIR (a start from su, sudo or some ssh sessions), with
// a temporary folder of the test's own that is open to everyone as /tmp is. Both settings
// come back afterwards.

#include <sys/stat.h>

#include <filesystem>
#include <optional>

#include "core/testing/EnvironmentOverride.h"
#include "core/testing/TempDir.h"

namespace cadrillo::testsupport {

class NoRuntimeDirectory {
  public:
    NoRuntimeDirectory() { ::chmod(temporary_.path().c_str(), 01777); }

    const std::filesystem::path& temporary() const { return temporary_.path(); }

  private:
    EnvironmentOverride runtime_{"XDG_RUNTIME_DIR", std::nullopt};
    TempDir temporary_;
    TemporaryFolderOverride override_{temporary_.path()};
};

}  // namespace cadrillo::testsupport
