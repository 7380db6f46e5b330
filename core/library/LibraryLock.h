#pragma once

// One running Cadrillo to a library: an advisory lock (flock) on the library's lock file,
// held from its open until the library is let go or the process ends. Unlike a socket in
// the user's runtime folder, the lock is met by every start of the library whatever its
// environment. The holder writes in the file where it answers a second start (its
// hand-over socket), so such a start can ask it to come forward. Within one process every
// hold of a library is the same lock: a process is one Cadrillo.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace cadrillo {

class LibraryLock {
  public:
    struct Attempt {
        enum class Outcome {
            held,
            // Another process holds it.
            heldElsewhere,
            // No lock can be had: the folder is read-only, closed to us, or gone.
            unavailable
        };
        Outcome outcome = Outcome::unavailable;
        // Held: the lock, which lasts while a holder keeps it.
        std::shared_ptr<LibraryLock> lock;
        // Held elsewhere: where the holder answers a second start, as it wrote it.
        std::optional<std::filesystem::path> holderHandOver;
        // Unavailable: why, in plain words.
        std::string problem;
    };

    // Takes the lock of the library at `root` without waiting for it.
    static Attempt hold(const std::filesystem::path& root);

    // Where this process answers a second start, written into every lock it holds now
    // and later; none when it answers nowhere.
    static void setHandOver(std::optional<std::filesystem::path> socket);
    static std::optional<std::filesystem::path> handOver();

    LibraryLock(const LibraryLock&) = delete;
    LibraryLock& operator=(const LibraryLock&) = delete;
    ~LibraryLock();

    const std::filesystem::path& file() const;

    // What the process holds, shared by the holders of one library.
    struct Held;

  private:
    explicit LibraryLock(std::shared_ptr<Held> held);

    std::shared_ptr<Held> held_;
};

}  // namespace cadrillo
