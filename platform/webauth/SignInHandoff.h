#pragma once

// How a "cadrillo:" URL opened by the browser reaches the running application: the
// `cadrillo` executable started with the URL hands it over a Unix socket in a folder
// of the user's runtime folder that only the user can enter, and exits. The running
// application listens there; it takes a URL only from a peer of the same user, only
// while a sign-in waits for one, and only the first one. The same socket makes the
// application one per user: a second start asks the running one to come forward instead.
// A socket path too long for an address is reached through its folder's descriptor.

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

namespace cadrillo {

class SignInHandoff {
  public:
    // "<runtime folder>/app.cadrillo.Cadrillo/sign-in" in the user's private runtime folder
    // (`RuntimeFolder`); none without one.
    static std::optional<std::filesystem::path> defaultSocket();
    static std::filesystem::path socketIn(const std::filesystem::path& runtimeFolder);

    // A URL handed to the executable that is meant for the running application.
    static bool isCallbackArgument(std::string_view argument);
    // The client side: hands the URL to the application listening at `socket` and
    // returns once it has been dealt with. False when none listens there (the URL is
    // then dropped) or the socket is not this user's.
    static bool forward(const std::filesystem::path& socket, std::string_view url);
    // Asks the application listening at `socket` to bring its window forward: true once it
    // has; false when none of this user listens there, it did not come forward (it is
    // closing or still starting) or it did not answer within `patience`.
    static bool activate(const std::filesystem::path& socket,
                         std::chrono::milliseconds patience = std::chrono::seconds(5));

    struct Claim {
        std::shared_ptr<SignInHandoff> listener;
        bool handedOver = false;
    };
    // Makes this process the user's one running application: when another listens at
    // `socket`, asks it to come forward and gives no listener, with `handedOver` set once
    // it came forward; otherwise listens there. Neither without a socket, when its folder
    // is not the user's own and private, or when the one listening there is closing. Looking and
    // starting to listen are one step for all the user's processes, so two starts at once never
    // both listen.
    static Claim claim(const std::optional<std::filesystem::path>& socket);
    // The listener this process claimed, while it lives.
    static std::shared_ptr<SignInHandoff> current();

    // One sign-in waiting for its callback.
    class Pending {
      public:
        // Blocks until a callback arrives (its URL) or the wait is cancelled (none).
        std::optional<std::string> wait();
        void cancel();

      private:
        friend class SignInHandoff;
        bool offer(const std::string& url);

        std::mutex mutex_;
        std::condition_variable changed_;
        std::optional<std::string> url_;
        bool done_ = false;
    };

    // Listens at `socket`, making its folder (mode 0700) when needed. Throws
    // std::system_error when the folder is not the user's own and private, or another
    // instance already listens there.
    explicit SignInHandoff(std::filesystem::path socket);
    ~SignInHandoff();
    SignInHandoff(const SignInHandoff&) = delete;
    SignInHandoff& operator=(const SignInHandoff&) = delete;

    // Opens the wait of a new sign-in; an earlier wait still open is cancelled.
    std::shared_ptr<Pending> expect();
    // Closes the wait (after its callback came, or when the sign-in gave up).
    void finish(const std::shared_ptr<Pending>& pending);

    const std::filesystem::path& socket() const { return socket_; }

    // Called on the listener's thread when a second start asks to come forward; it answers
    // whether the window came forward. An empty function stops the calls. A call never runs
    // once this has returned.
    void onActivate(std::function<bool()> handler);
    // Stops listening: the socket goes, a sign-in waiting is cancelled. The application
    // closes it before its last work, so a start meanwhile waits for the library instead
    // of handing over to a window that is gone.
    void close();

  private:
    void serve();
    void take(int connection);

    std::filesystem::path socket_;
    int listener_ = -1;
    int wake_[2] = {-1, -1};
    std::mutex mutex_;
    std::shared_ptr<Pending> pending_;
    std::function<bool()> activate_;
    std::thread thread_;
};

}  // namespace cadrillo
