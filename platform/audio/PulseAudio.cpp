/*
 * Asks the PulseAudio server questions and gives it orders, each public call over a short-lived
 * Connection that turns libpulse's callbacks into blocking calls. A request is started on the
 * connection's context, run() turns the loop until it is finished, and the callback fills a local
 * variable of the caller meanwhile. Calls about a stream go from the client's name to the client's
 * index, then to the stream with that index, then on to its device where needed. One deadline, set
 * when the connection is made, covers all the steps of a call.
 */
#include "platform/audio/PulseAudio.h"

#include <pulse/pulseaudio.h>

#include <chrono>
#include <functional>
#include <memory>

#include "core/render/HostClock.h"

namespace cadrillo::PulseAudio {

namespace {

// One blocking connection to the server on a private main loop, given up once its bound
// has passed: libpulse itself waits far longer for a server that has stopped answering.
class Connection {
  public:
    // Turns the loop until the context is ready, has failed or the deadline has passed; ready()
    // tells the first from the others. The clock starts before connecting, so when connecting
    // takes 1 s of a 4 s bound, 3 s are left for all the operations that follow.
    explicit Connection(std::chrono::milliseconds bound = answerBound)
        : deadline_(std::chrono::steady_clock::now() + bound) {
        loop_ = pa_mainloop_new();
        context_ = pa_context_new(pa_mainloop_get_api(loop_), "Cadrillo devices");
        if (!context_ || pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
            return;
        for (;;) {
            const auto state = pa_context_get_state(context_);
            if (state == PA_CONTEXT_READY) {
                ready_ = true;
                return;
            }
            if (!PA_CONTEXT_IS_GOOD(state)) return;
            if (!iterate()) return;
        }
    }
    ~Connection() {
        // The context works through the loop's API, so it is let go before the loop is freed.
        if (context_) {
            pa_context_disconnect(context_);
            pa_context_unref(context_);
        }
        pa_mainloop_free(loop_);
    }
    // A copy would free the same loop and context twice.
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    bool ready() const { return ready_; }
    // The bound passed before the server had answered.
    bool timedOut() const { return timedOut_; }
    pa_context* context() { return context_; }

    // Runs the operation to its end; false when the connection broke or the bound passed.
    bool run(pa_operation* operation) {
        // libpulse returns a null operation when a request couldn't even be started.
        if (!operation) return false;
        bool ok = true;
        while (pa_operation_get_state(operation) == PA_OPERATION_RUNNING) {
            if (!iterate()) {
                // Its callback must not run once what it fills has gone.
                pa_operation_cancel(operation);
                // False means that the answer may be missing or incomplete. What the callback
                // stored before the cancel stays, so callers that ignore the result depend on
                // starting values that mean "nothing found".
                ok = false;
                break;
            }
        }
        pa_operation_unref(operation);
        return ok;
    }

  private:
    // One round of the loop, waiting no later than the deadline; false once it has passed
    // or the loop failed.
    bool iterate() {
        const auto left = std::chrono::duration_cast<std::chrono::microseconds>(
            deadline_ - std::chrono::steady_clock::now());
        // Checked before the poll because libpulse takes a timeout of -1 as "wait without end", so
        // a time left below 0 must not reach it. Only this exit sets timedOut_; a failing loop
        // leaves it false.
        if (left.count() <= 0) {
            timedOut_ = true;
            return false;
        }
        // Prepare, poll and dispatch must come in this order. The timeout is in microseconds and
        // has to fit an int: 4 s is 4000000. A poll that runs out of time isn't a failure here;
        // the next round finds the deadline passed.
        if (pa_mainloop_prepare(loop_, static_cast<int>(left.count())) < 0) return false;
        if (pa_mainloop_poll(loop_) < 0) return false;
        return pa_mainloop_dispatch(loop_) >= 0;
    }

    std::chrono::steady_clock::time_point deadline_;
    pa_mainloop* loop_ = nullptr;
    pa_context* context_ = nullptr;
    bool ready_ = false;
    bool timedOut_ = false;
};

// Serves sinks and sources alike, as both structures name these fields the same. Latency comes in
// microseconds: 25000 becomes 0.025 s. A null name or description becomes an empty string.
template <class Info>
Device deviceOf(const Info* info) {
    return Device{info->name ? info->name : "", info->description ? info->description : "",
                  info->sample_spec.channels, Seconds(static_cast<double>(info->latency) / 1e6)};
}

// The index of the client with that name, or PA_INVALID_INDEX.
std::uint32_t clientIndex(Connection& connection, const std::string& name) {
    // Holds a reference to the name, which is sound because run() doesn't return before the
    // callback is finished with or cancelled.
    struct Search {
        const std::string& name;
        std::uint32_t index = PA_INVALID_INDEX;
    } search{name};
    connection.run(pa_context_get_client_info_list(
        connection.context(),
        [](pa_context*, const pa_client_info* info, int eol, void* data) {
            auto* s = static_cast<Search*>(data);
            // List callbacks come once per entry with eol 0, then once more with eol set and no
            // entry, hence the check. When several clients share the name, the last one listed is
            // taken.
            if (eol == 0 && info && info->name && s->name == info->name) s->index = info->index;
        },
        &search));
    return search.index;
}

struct StreamInfo {
    std::uint32_t index = PA_INVALID_INDEX;
    std::uint32_t device = PA_INVALID_INDEX;
    // In microseconds, the stream's own buffer and the device's delay together: 20000 and 30000
    // give 50000.
    pa_usec_t latency = 0;
    // Host time taken inside the callback, as close to the answer as can be, rather than after the
    // connection has been closed.
    std::uint64_t answeredAt = 0;
};

std::optional<StreamInfo> streamOf(Connection& connection, const std::string& clientName,
                                   Direction direction) {
    // Streams carry their client's index, not its name, so the client is looked up first.
    const std::uint32_t client = clientIndex(connection, clientName);
    if (client == PA_INVALID_INDEX) return std::nullopt;
    struct Search {
        std::uint32_t client;
        std::optional<StreamInfo> found;
    } search{client, std::nullopt};
    if (direction == Direction::playback) {
        connection.run(pa_context_get_sink_input_info_list(
            connection.context(),
            [](pa_context*, const pa_sink_input_info* info, int eol, void* data) {
                auto* s = static_cast<Search*>(data);
                // The first stream of the client in this direction wins; later ones are passed
                // over.
                if (eol == 0 && info && info->client == s->client && !s->found)
                    s->found =
                        StreamInfo{info->index, info->sink, info->buffer_usec + info->sink_usec,
                                   HostClock::now().value()};
            },
            &search));
    } else {
        // The same search among the recording streams, which libpulse calls source outputs and
        // describes with a type of their own.
        connection.run(pa_context_get_source_output_info_list(
            connection.context(),
            [](pa_context*, const pa_source_output_info* info, int eol, void* data) {
                auto* s = static_cast<Search*>(data);
                if (eol == 0 && info && info->client == s->client && !s->found)
                    s->found =
                        StreamInfo{info->index, info->source, info->buffer_usec + info->source_usec,
                                   HostClock::now().value()};
            },
            &search));
    }
    return search.found;
}

std::optional<std::string> deviceName(Connection& connection, std::uint32_t index,
                                      Direction direction) {
    // Stays empty when the device has gone since its index was read. The callback copies the name
    // because libpulse's strings last only as long as the callback.
    std::optional<std::string> name;
    if (direction == Direction::playback)
        connection.run(pa_context_get_sink_info_by_index(
            connection.context(), index,
            [](pa_context*, const pa_sink_info* info, int eol, void* data) {
                if (eol == 0 && info && info->name)
                    *static_cast<std::optional<std::string>*>(data) = std::string(info->name);
            },
            &name));
    else
        connection.run(pa_context_get_source_info_by_index(
            connection.context(), index,
            [](pa_context*, const pa_source_info* info, int eol, void* data) {
                if (eol == 0 && info && info->name)
                    *static_cast<std::optional<std::string>*>(data) = std::string(info->name);
            },
            &name));
    return name;
}

}  // namespace

std::optional<Server> query(std::chrono::milliseconds bound, bool* timedOut) {
    // Cleared first, so that a success leaves it false whatever the caller had in it.
    if (timedOut) *timedOut = false;
    Connection connection(bound);
    // Shared by both failing exits: the caller gets no server, and learns whether the deadline was
    // the reason.
    const auto unanswered = [&] {
        if (timedOut) *timedOut = connection.timedOut();
        return std::nullopt;
    };
    if (!connection.ready()) return unanswered();
    Server server;
    bool ok = connection.run(pa_context_get_server_info(
        connection.context(),
        [](pa_context*, const pa_server_info* info, void* data) {
            auto* s = static_cast<Server*>(data);
            // Without server info the default names stay empty, and the lists are still asked for.
            if (!info) return;
            if (info->default_sink_name) s->defaultSink = info->default_sink_name;
            if (info->default_source_name) s->defaultSource = info->default_source_name;
        },
        &server));
    // Each request runs only if the one before succeeded. After a failure the lists gathered so
    // far are thrown away, so a caller doesn't take half a list for the whole.
    ok = ok && connection.run(pa_context_get_sink_info_list(
                   connection.context(),
                   [](pa_context*, const pa_sink_info* info, int eol, void* data) {
                       if (eol == 0 && info)
                           static_cast<Server*>(data)->sinks.push_back(deviceOf(info));
                   },
                   &server));
    ok = ok && connection.run(pa_context_get_source_info_list(
                   connection.context(),
                   [](pa_context*, const pa_source_info* info, int eol, void* data) {
                       if (eol == 0 && info)
                           static_cast<Server*>(data)->sources.push_back(deviceOf(info));
                   },
                   &server));
    if (!ok) return unanswered();
    return server;
}

bool moveStream(const std::string& clientName, Direction direction, const std::string& device) {
    Connection connection;
    if (!connection.ready()) return false;
    const auto stream = streamOf(connection, clientName, direction);
    if (!stream) return false;
    // Turns true only when the server reports success. No connection, no such stream, a refusal
    // and a passed deadline all come out as false.
    bool moved = false;
    const auto done = [](pa_context*, int success, void* data) {
        *static_cast<bool*>(data) = success != 0;
    };
    connection.run(direction == Direction::playback
                       ? pa_context_move_sink_input_by_name(connection.context(), stream->index,
                                                            device.c_str(), done, &moved)
                       : pa_context_move_source_output_by_name(connection.context(), stream->index,
                                                               device.c_str(), done, &moved));
    return moved;
}

bool endStream(const std::string& clientName, Direction direction) {
    Connection connection;
    if (!connection.ready()) return false;
    const auto stream = streamOf(connection, clientName, direction);
    if (!stream) return false;
    bool ended = false;
    const auto done = [](pa_context*, int success, void* data) {
        *static_cast<bool*>(data) = success != 0;
    };
    // Ends the one stream found, not the client's connection. If the deadline passes, run()
    // cancels the operation, so `ended` isn't written to after this function has returned.
    connection.run(
        direction == Direction::playback
            ? pa_context_kill_sink_input(connection.context(), stream->index, done, &ended)
            : pa_context_kill_source_output(connection.context(), stream->index, done, &ended));
    return ended;
}

std::optional<std::string> streamDevice(const std::string& clientName, Direction direction) {
    Connection connection;
    if (!connection.ready()) return std::nullopt;
    const auto stream = streamOf(connection, clientName, direction);
    if (!stream) return std::nullopt;
    // The stream gives only its device's index; the name takes another request on the same
    // connection, within the same deadline.
    return deviceName(connection, stream->device, direction);
}

std::optional<StreamLatency> streamLatency(const std::string& clientName, Direction direction) {
    Connection connection;
    if (!connection.ready()) return std::nullopt;
    const auto stream = streamOf(connection, clientName, direction);
    if (!stream) return std::nullopt;
    // Microseconds become seconds, and the moment of the answer goes along, so the caller can tell
    // how old the figure is.
    return StreamLatency{Seconds(static_cast<double>(stream->latency) / 1e6),
                         HostTime(stream->answeredAt)};
}

// Follows a chain: the client's recording stream, the source it records, the sink that source
// monitors, and that sink's configured latency. A sink set to 40000 microseconds gives 0.04 s.
std::optional<Seconds> monitorLead(const std::string& clientName) {
    Connection connection;
    if (!connection.ready()) return std::nullopt;
    const auto stream = streamOf(connection, clientName, Direction::record);
    if (!stream) return std::nullopt;
    // An optional, because PA_INVALID_INDEX is itself an answer, "monitors no sink", and must be
    // told apart from no answer at all.
    std::optional<std::uint32_t> monitorOf;
    connection.run(pa_context_get_source_info_by_index(
        connection.context(), stream->device,
        [](pa_context*, const pa_source_info* info, int eol, void* data) {
            if (eol == 0 && info)
                *static_cast<std::optional<std::uint32_t>*>(data) = info->monitor_of_sink;
        },
        &monitorOf));
    if (!monitorOf) return std::nullopt;
    // An ordinary source, such as a microphone, has no sink to run ahead of.
    if (*monitorOf == PA_INVALID_INDEX) return Seconds(0);
    // Empty until the sink answers, so a configured latency of 0 isn't mistaken for a failed
    // request.
    std::optional<pa_usec_t> configured;
    connection.run(pa_context_get_sink_info_by_index(
        connection.context(), *monitorOf,
        [](pa_context*, const pa_sink_info* info, int eol, void* data) {
            if (eol == 0 && info)
                *static_cast<std::optional<pa_usec_t>*>(data) = info->configured_latency;
        },
        &configured));
    if (!configured) return std::nullopt;
    return Seconds(static_cast<double>(*configured) / 1e6);
}

}  // namespace cadrillo::PulseAudio
