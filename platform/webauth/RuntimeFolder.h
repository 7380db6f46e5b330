#pragma once

// The user's private folder for the application's socket and lock: $XDG_RUNTIME_DIR, or
// where the session sets none or one that is no folder of this user (a start from su,
// sudo or some ssh sessions) "runtime-<user>" in the temporary folder ($TMPDIR, else
// /tmp), as Qt falls back for its own runtime folder. The fallback is made 0700 when missing; one
// that another user owns or others can open is refused, never repaired: whoever made it may reach
// what is in it.

#include <filesystem>
#include <optional>
#include <string>

namespace cadrillo {

class RuntimeFolder {
  public:
    struct Found {
        std::optional<std::filesystem::path> folder;
        // Why there is none, in plain words, where nothing else keeps a second start out;
        // empty where there is one.
        std::string problem;
        // The same for the start itself to say, where the locks still meet a second start.
        std::string startNote;
    };
    static Found find();
    // The fallback folder of this user in `base`.
    static Found fallbackIn(const std::filesystem::path& base);
};

}  // namespace cadrillo
