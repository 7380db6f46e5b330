#pragma once

// One running Cadrillo to a library: an advisory lock (flock) on the library's lock file,
// held from its open until the library is let go or the process ends. Unlike a socket in
// the user's runtime folder, the lock is met by every start of the library whatever its
// environment. The holder writes in the file who it is (process, host, user), how far it
// is (starting, open, finishing) and where it answers a second start (its hand-over
// socket), so such a start can say truthfully what it waits for and ask it to come
// forward. Within one process every hold of a library is the same lock: a process is one
// Cadrillo. The file is written only while it is a regular file of this user with no
// other name: a link planted in its place is never written through.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

struct stat;

namespace cadrillo {

class LibraryLock {
  public:
    // How far the holding process is; every lock of a process says the same.
    enum class Stage { starting, open, finishing };

    // Who holds a lock, as its file says; what it does not say is left empty.
    struct Holder {
        std::optional<long> pid;
        std::string host;
        std::string user;
        Stage stage = Stage::open;
        // Where it answers a second start.
        std::optional<std::filesystem::path> handOver;

        friend bool operator==(const Holder&, const Holder&) = default;
    };

    struct Attempt {
        enum class Outcome {
            held,
            // Another process of this user holds it.
            heldElsewhere,
            // The lock file is another user's, and held (or closed to us): their Cadrillo
            // may have the library open.
            heldByOtherUser,
            // No lock can be had: the folder is read-only, closed to us, or gone, or its
            // lock file can't be trusted.
            unavailable
        };
        Outcome outcome = Outcome::unavailable;
        // Held: the lock, which lasts while a holder keeps it.
        std::shared_ptr<LibraryLock> lock;
        // Held elsewhere or by another user: what the file says of its holder (for another
        // user, at least the file's owner).
        Holder holder;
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
    // How far this process is, written into every lock it holds now and later (open until
    // said otherwise).
    static void setStage(Stage stage);

    // What a lock file says of its holder: the hand-over alone for a file as written
    // before the holder said more.
    static Holder readHolder(const std::string& text);

    LibraryLock(const LibraryLock&) = delete;
    LibraryLock& operator=(const LibraryLock&) = delete;
    ~LibraryLock();

    const std::filesystem::path& file() const;

    // What the process holds, shared by the holders of one library.
    struct Held;

  private:
    explicit LibraryLock(std::shared_ptr<Held> held);
    static Attempt replaceLeftBehind(const std::filesystem::path& root, const struct stat& facts);

    std::shared_ptr<Held> held_;
};

}  // namespace cadrillo
