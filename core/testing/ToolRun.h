#pragma once

// Runs another program (found on the PATH) and collects what it prints, for tests that
// check our results against an installed tool.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace cadrillo::testsupport {

struct ToolOutput {
    int status = -1;  // the exit status; -1 when it did not exit normally
    std::string out;
};

inline ToolOutput runTool(const std::vector<std::string>& arguments) {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    posix_spawn_file_actions_addclose(&actions, pipeFds[1]);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv;
    for (const auto& a : arguments)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    if (spawned != 0) {
        ::close(pipeFds[0]);
        throw std::runtime_error("cannot run " + arguments.front());
    }
    ToolOutput result;
    char buffer[65536];
    for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;)
        result.out.append(buffer, static_cast<std::size_t>(n));
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (WIFEXITED(status)) result.status = WEXITSTATUS(status);
    return result;
}

// What ffprobe says of a file, as "key=value" lines read into a map; `entries` is its
// -show_entries argument. Empty when ffprobe fails.
inline std::map<std::string, std::string> ffprobeFacts(const std::string& file,
                                                       const std::string& entries) {
    const auto output =
        runTool({"ffprobe", "-v", "error", "-select_streams", "a:0", "-show_entries", entries,
                 "-of", "default=noprint_wrappers=1", file});
    std::map<std::string, std::string> facts;
    if (output.status != 0) return facts;
    std::istringstream lines(output.out);
    for (std::string line; std::getline(lines, line);)
        if (const auto at = line.find('='); at != std::string::npos)
            facts[line.substr(0, at)] = line.substr(at + 1);
    return facts;
}

}  // namespace cadrillo::testsupport
