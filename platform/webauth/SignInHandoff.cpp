#include "platform/webauth/SignInHandoff.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>
#include <utility>

#include "platform/webauth/RuntimeFolder.h"

namespace fs = std::filesystem;

namespace cadrillo {

namespace {

// Longer texts are not callbacks of ours.
constexpr std::size_t maxURL = 8192;
// What a second start sends in place of a URL, and what it hears back once the window
// came forward.
constexpr std::string_view activateMessage = "activate";
constexpr std::string_view raisedReply = "raised\n";

[[noreturn]] void failWith(int error, const char* what) {
    throw std::system_error(error, std::generic_category(), what);
}

class Descriptor {
  public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }
    void reset(int fd) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = fd;
    }

  private:
    int fd_;
};

// A socket's address: its path, or where that is too long for an address (a long
// TMPDIR), the same file reached through an open descriptor of its folder, which stays
// open while the address is in use.
struct Address {
    sockaddr_un address{};
    Descriptor folder{-1};
};

bool addressOf(const fs::path& socket, Address& out) {
    out.address.sun_family = AF_UNIX;
    std::string path = socket.string();
    if (path.size() >= sizeof out.address.sun_path) {
        out.folder.reset(::open(socket.parent_path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (out.folder.get() < 0) return false;
        path =
            "/proc/self/fd/" + std::to_string(out.folder.get()) + "/" + socket.filename().string();
        if (path.size() >= sizeof out.address.sun_path) return false;
    }
    std::memcpy(out.address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

// The folder is a real folder (no link), the user's own, and closed to everyone else.
bool isPrivateFolder(const fs::path& folder) {
    struct stat facts {};
    return ::lstat(folder.c_str(), &facts) == 0 && S_ISDIR(facts.st_mode) &&
           facts.st_uid == ::geteuid() && (facts.st_mode & 077) == 0;
}

bool peerIsThisUser(int connection) {
    ucred peer{};
    socklen_t size = sizeof peer;
    return ::getsockopt(connection, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 &&
           peer.uid == ::geteuid();
}

int connectTo(const fs::path& socket) {
    Address address;
    if (!addressOf(socket, address)) return -1;
    Descriptor fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (fd.get() < 0) return -1;
    if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address.address),
                  sizeof address.address) != 0)
        return -1;
    return fd.release();
}

// Sends one line to a listener of this user behind a folder only this user can enter, and
// waits until it has been dealt with: what it answered, none when it was not delivered.
std::optional<std::string> sendLine(const fs::path& socket, std::string_view text,
                                    std::chrono::milliseconds patience = std::chrono::seconds(5)) {
    if (!isPrivateFolder(socket.parent_path())) return std::nullopt;
    Descriptor fd(connectTo(socket));
    if (fd.get() < 0 || !peerIsThisUser(fd.get())) return std::nullopt;
    std::string message(text);
    message += '\n';
    for (std::size_t sent = 0; sent < message.size();) {
        const ssize_t n =
            ::send(fd.get(), message.data() + sent, message.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return std::nullopt;
        sent += static_cast<std::size_t>(n);
    }
    // The listener closes the connection once it has dealt with the line.
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(patience).count();
    const timeval wait{static_cast<time_t>(micros / 1000000),
                       static_cast<suseconds_t>(micros % 1000000)};
    ::setsockopt(fd.get(), SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    std::string reply;
    char buffer[64];
    for (ssize_t n; reply.size() <= raisedReply.size() &&
                    (n = ::recv(fd.get(), buffer, sizeof buffer, 0)) > 0;)
        reply.append(buffer, static_cast<std::size_t>(n));
    return reply;
}

std::mutex claimedMutex;
std::weak_ptr<SignInHandoff> claimed;

}  // namespace

std::optional<fs::path> SignInHandoff::defaultSocket() {
    const auto runtime = RuntimeFolder::find().folder;
    if (!runtime) return std::nullopt;
    return socketIn(*runtime);
}

fs::path SignInHandoff::socketIn(const fs::path& runtimeFolder) {
    return runtimeFolder / "app.cadrillo.Cadrillo" / "sign-in";
}

bool SignInHandoff::isCallbackArgument(std::string_view argument) {
    return argument.substr(0, 9) == "cadrillo:";
}

bool SignInHandoff::forward(const fs::path& socket, std::string_view url) {
    // The URL carries a sign-in code: only ever to a listener of this user.
    return url.size() <= maxURL && sendLine(socket, url).has_value();
}

bool SignInHandoff::activate(const fs::path& socket, std::chrono::milliseconds patience) {
    return sendLine(socket, activateMessage, patience) == raisedReply;
}

SignInHandoff::Claim SignInHandoff::claim(const std::optional<fs::path>& socket) {
    Claim claim;
    if (!socket) return claim;
    const fs::path folder = socket->parent_path();
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return claim;
    if (!isPrivateFolder(folder)) return claim;
    // Held while looking for a listener and starting one; it goes with the descriptor.
    const Descriptor lock(::open((folder / "instance.lock").c_str(),
                                 O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (lock.get() < 0 || ::flock(lock.get(), LOCK_EX) != 0) return claim;
    if (const auto reply = sendLine(*socket, activateMessage)) {
        // One that listens without coming forward is closing: it keeps the socket to the
        // end, and this start finds it through the library's lock.
        claim.handedOver = *reply == raisedReply;
        return claim;
    }
    try {
        claim.listener = std::make_shared<SignInHandoff>(*socket);
    } catch (const std::system_error&) {
        return claim;
    }
    const std::lock_guard guard(claimedMutex);
    claimed = claim.listener;
    return claim;
}

std::shared_ptr<SignInHandoff> SignInHandoff::current() {
    const std::lock_guard guard(claimedMutex);
    return claimed.lock();
}

void SignInHandoff::onActivate(std::function<bool()> handler) {
    std::lock_guard lock(mutex_);
    activate_ = std::move(handler);
}

std::optional<std::string> SignInHandoff::Pending::wait() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return done_; });
    return url_;
}

void SignInHandoff::Pending::cancel() {
    {
        std::lock_guard lock(mutex_);
        done_ = true;
    }
    changed_.notify_all();
}

bool SignInHandoff::Pending::offer(const std::string& url) {
    {
        std::lock_guard lock(mutex_);
        if (done_) return false;
        url_ = url;
        done_ = true;
    }
    changed_.notify_all();
    return true;
}

SignInHandoff::SignInHandoff(fs::path socket) : socket_(std::move(socket)) {
    const fs::path folder = socket_.parent_path();
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) failWith(errno, "sign-in folder");
    if (!isPrivateFolder(folder)) failWith(EPERM, "sign-in folder is not private");
    Address address;
    if (!addressOf(socket_, address)) failWith(ENAMETOOLONG, "sign-in socket");

    // A socket left by an instance that is gone is taken over; a live one is not.
    if (const int other = connectTo(socket_); other >= 0) {
        ::close(other);
        failWith(EADDRINUSE, "sign-in socket");
    }
    ::unlink(socket_.c_str());

    Descriptor fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (fd.get() < 0) failWith(errno, "sign-in socket");
    if (::bind(fd.get(), reinterpret_cast<const sockaddr*>(&address.address),
               sizeof address.address) != 0)
        failWith(errno, "sign-in socket");
    ::chmod(socket_.c_str(), 0600);
    if (::listen(fd.get(), 8) != 0) failWith(errno, "sign-in socket");
    if (::pipe2(wake_, O_CLOEXEC) != 0) failWith(errno, "sign-in socket");
    listener_ = fd.release();
    thread_ = std::thread([this] { serve(); });
}

SignInHandoff::~SignInHandoff() {
    close();
}

void SignInHandoff::close() {
    if (listener_ < 0) return;
    // Its name goes first: once the listener is closed, a new start may bind the same name,
    // and that socket must not be removed from under it.
    ::unlink(socket_.c_str());
    const char stop = 's';
    [[maybe_unused]] const ssize_t written = ::write(wake_[1], &stop, 1);
    thread_.join();
    ::close(std::exchange(listener_, -1));
    ::close(wake_[0]);
    ::close(wake_[1]);
    std::lock_guard lock(mutex_);
    if (pending_) pending_->cancel();
}

std::shared_ptr<SignInHandoff::Pending> SignInHandoff::expect() {
    auto pending = std::make_shared<Pending>();
    std::lock_guard lock(mutex_);
    if (pending_) pending_->cancel();
    pending_ = pending;
    return pending;
}

void SignInHandoff::finish(const std::shared_ptr<Pending>& pending) {
    pending->cancel();
    std::lock_guard lock(mutex_);
    if (pending_ == pending) pending_.reset();
}

void SignInHandoff::serve() {
    pollfd watched[2] = {{listener_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
    for (;;) {
        if (::poll(watched, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (watched[1].revents) return;
        if (!(watched[0].revents & POLLIN)) continue;
        const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0) continue;
        take(connection);
    }
}

void SignInHandoff::take(int raw) {
    const Descriptor connection(raw);
    if (!peerIsThisUser(connection.get())) return;
    // A peer that sends nothing cannot hold the listener for long.
    const timeval patience{2, 0};
    ::setsockopt(connection.get(), SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
    std::string text;
    char buffer[1024];
    while (text.size() <= maxURL && text.find('\n') == std::string::npos) {
        const ssize_t n = ::recv(connection.get(), buffer, sizeof buffer, 0);
        if (n <= 0) break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    const auto end = text.find('\n');
    if (end == std::string::npos || end > maxURL) return;
    text.resize(end);
    std::lock_guard lock(mutex_);
    if (text == activateMessage) {
        if (activate_ && activate_())
            (void)::send(connection.get(), raisedReply.data(), raisedReply.size(), MSG_NOSIGNAL);
        return;
    }
    if (!isCallbackArgument(text)) return;
    // Without a sign-in waiting the URL is dropped; with one, the first URL wins.
    if (pending_) pending_->offer(text);
}

}  // namespace cadrillo
