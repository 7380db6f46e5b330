/*
 * Builds log lines from formats and hands them either to an installed sink or to syslog. Callers
 * redact through format first and then pass the finished line to write, which does no redacting
 * itself. The sink is the state shared between threads, and one mutex guards both its replacement
 * and its reading.
 */
#include "platform/log/SystemLog.h"

#include <syslog.h>

#include <mutex>
#include <string>

namespace cadrillo::SystemLog {

namespace {

std::mutex& sinkMutex() {
    static std::mutex mutex;
    return mutex;
}

Sink& installedSink() {
    static Sink sink;
    return sink;
}

int priority(Level level) {
    switch (level) {
        case Level::error:
            return LOG_ERR;
        case Level::notice:
            return LOG_NOTICE;
        case Level::info:
            return LOG_INFO;
        case Level::debug:
            return LOG_DEBUG;
    }
    return LOG_NOTICE;
}

void writeToSyslog(Level level, std::string_view line) {
    // The identifier must outlive every later syslog call, so it is opened once with a
    // string that lives as long as the process.
    static const std::string ident(identifier);
    static std::once_flag opened;
    std::call_once(opened, [] { ::openlog(ident.c_str(), LOG_PID, LOG_USER); });
    // syslog needs a terminated string, which a string_view does not promise.
    const std::string text(line);
    ::syslog(priority(level), "%s", text.c_str());
}

}  // namespace

std::string format(std::string_view format, std::initializer_list<Argument> arguments) {
    std::string line;
    line.reserve(format.size());
    auto next = arguments.begin();
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] == '%' && i + 1 < format.size() && format[i + 1] == '@' &&
            next != arguments.end()) {
            // The inserted text is not scanned again, so a "%@" inside an argument stays as text
            // and takes no later argument.
            line += next->isPrivate ? std::string(redacted) : next->text;
            ++next;
            ++i;
        } else {
            line += format[i];
        }
    }
    return line;
}

void write(Level level, std::string_view line) {
    // The sink is copied under the lock and called after it is released, so a sink may itself
    // write or call setSink without deadlock. A call already under way can therefore still reach a
    // sink that has just been replaced.
    Sink sink;
    {
        std::lock_guard lock(sinkMutex());
        sink = installedSink();
    }
    if (sink)
        sink(level, line);
    else
        writeToSyslog(level, line);
}

void setSink(Sink sink) {
    std::lock_guard lock(sinkMutex());
    installedSink() = std::move(sink);
}

}  // namespace cadrillo::SystemLog
