#include "core/testing/Background.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

using cadrillo::testsupport::Background;

namespace {

// Whether the process behind the descriptor has ended within the bound (a zombie counts:
// it no longer runs).
bool endsWithin(int process, int milliseconds) {
    pollfd watched{process, POLLIN, 0};
    int ready = 0;
    while ((ready = ::poll(&watched, 1, milliseconds)) < 0 && errno == EINTR) {
    }
    return ready == 1;
}

struct Ending {
    const char* how;
    int signal;  // 0: it leaves by _exit, past every destructor
};

}  // namespace

// A spinning program left by a holder that never lets go of it, as a benchmark stopped by
// its pid never does, ends with the holder.
TEST(Background, EndsWithTheProcessThatStartedItHoweverThatEnds) {
    for (const Ending ending :
         {Ending{"killed", SIGKILL}, Ending{"terminated", SIGTERM}, Ending{"left at once", 0}}) {
        SCOPED_TRACE(ending.how);
        int said[2], letGo[2];
        ASSERT_EQ(::pipe(said), 0);
        ASSERT_EQ(::pipe(letGo), 0);
        const pid_t holder = ::fork();
        ASSERT_GE(holder, 0);
        if (holder == 0) {
            ::close(said[0]);
            ::close(letGo[1]);
            // Never destroyed: nothing of the holder's stops it.
            const pid_t spinning = (new Background({"sh", "-c", "while :; do :; done"}))->pid();
            (void)!::write(said[1], &spinning, sizeof spinning);
            char byte;
            (void)!::read(letGo[0], &byte, 1);  // returns when the test closes its end
            ::_exit(0);
        }
        ::close(said[1]);
        ::close(letGo[0]);
        pid_t spinning = 0;
        ASSERT_EQ(::read(said[0], &spinning, sizeof spinning), ssize_t(sizeof spinning));
        ::close(said[0]);
        ASSERT_GT(spinning, 0) << "the program started";
        // Taken while the holder waits: the program is still its child and runs.
        const int program = static_cast<int>(::syscall(SYS_pidfd_open, spinning, 0));
        ASSERT_GE(program, 0);
        EXPECT_FALSE(endsWithin(program, 0)) << "it runs while its holder does";

        if (ending.signal) ::kill(holder, ending.signal);
        ::close(letGo[1]);
        int status = 0;
        ASSERT_EQ(::waitpid(holder, &status, 0), holder);
        EXPECT_EQ(WIFSIGNALED(status) ? WTERMSIG(status) : 0, ending.signal);

        const bool ended = endsWithin(program, 10000);
        EXPECT_TRUE(ended) << "the program ended with its holder";
        if (!ended) ::kill(spinning, SIGKILL);
        ::close(program);
    }
}
