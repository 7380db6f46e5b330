#pragma once

// Renders a whole multitrack session into one stereo file as fast as the machine renders:
// an offline engine of its own (never the session's live one) is loaded on the main
// thread, then pulled in 4096-frame blocks on the pool, the first block discarded, until
// the length is written. ".m4a" in any letter case writes AAC at 256 kb/s, anything else
// 16-bit PCM WAV. A failure after the file was made removes it.

#include <QFuture>
#include <QObject>

#include <sys/types.h>

#include <exception>
#include <filesystem>
#include <optional>
#include <stop_token>
#include <string>

#include "app/multitrack/DAWPlayback.h"
#include "core/library/Library.h"
#include "core/model/TimeUnits.h"
#include "core/model/UserError.h"
#include "core/multitrack/DAWPlan.h"
#include "core/multitrack/DAWSession.h"

namespace cadrillo::DAWBouncer {

inline constexpr std::int64_t blockFrames = 4096;
inline constexpr int aacBitRate = 256000;

// The bouncer's own failure: some lane sounds or takes did not load.
class Failure : public UserError {
  public:
    enum class Kind { sounds };
    static Failure sounds(const std::string& loadError) {
        return Failure("Some sounds didn't load: " + loadError);
    }
    Kind kind() const { return Kind::sounds; }

  private:
    using UserError::UserError;
};

struct Request {
    DAWSession session;
    DAWPlan plan;
    std::filesystem::path song;
    std::optional<Library> library;
    std::filesystem::path destination;
    Seconds seconds{0};
    // The mode the file is made with, less the umask: 0600 keeps it the user's alone.
    mode_t mode = 0666;
};

// Whether the destination gets AAC: its extension is "m4a" in any letter case.
bool writesAAC(const std::filesystem::path& destination);

// The outcome comes back on `context`'s thread: none on success, else the failure
// (Cancelled when `stop` was asked for, checked once per block).
QFuture<std::exception_ptr> bounce(Request request, DAWPlayback::Services services,
                                   std::stop_token stop, QObject* context);

}  // namespace cadrillo::DAWBouncer
