#pragma once

// Recording played keys into a part against the click: a count-in, the song's other parts
// from the downbeat, every key sounded on the keyboard's sampler and captured against the
// downbeat (less the output latency), note repeat of held keys on the grid, and at the end
// the part's new notes, length, timing and expression written as one undo step that
// brings the old notes back. The waits run on the model's clock, whose time also stamps
// the keys. A companion of the parts model.

#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "app/base/AppClock.h"
#include "app/parts/InstrumentEngine.h"
#include "core/editing/NoteCapture.h"
#include "core/editing/NoteRepeat.h"
#include "core/model/ControllerEvent.h"
#include "core/model/InstrumentPart.h"
#include "core/model/PartNote.h"
#include "core/model/TimeUnits.h"
#include "core/model/UUID.h"

namespace cadrillo {

class PartsModel;
struct SongNode;

class PartRecording {
  public:
    static constexpr std::string_view startFailurePrefix = "Recording couldn't start: ";
    static constexpr auto downbeatPoll = std::chrono::milliseconds(5);
    // The undo step of a recording.
    static constexpr std::string_view undoName = "Record";

    explicit PartRecording(PartsModel& parts) : parts_(parts) {}
    ~PartRecording();

    const std::optional<UUID>& recordingPartID() const;
    bool isCountingIn() const;

    // The part and its song as the shown snapshot has them, by id. The count-in starts
    // once the sounds are in; the same press meanwhile calls it off.
    void startRecording(UUID partID, UUID songID);
    // Whether a recording into the part waits for its sounds to start.
    bool isPreparing(UUID partID) const;
    // Drops a recording into the part that waits for its sounds (its page was left).
    void callOff(UUID partID);
    void finishRecording();
    // Ends the recording keeping none of what was played.
    void abandonRecording();
    // `input`: from the part editor's own keyboards rather than a preview.
    void keyDown(std::uint8_t pitch, std::uint8_t velocity, const InstrumentPart& part, bool input);
    void keyUp(std::uint8_t pitch);
    // Held on the keyboard's sampler as well as in a running capture.
    void sustainPedal(bool down);
    // The keyboard's sampler given the part's sound ahead of the first key; a failure
    // becomes the model's error message.
    void loadKeyboardSound(const InstrumentPart& part);
    std::optional<InstrumentPreset> keyboardPreset() const;

  private:
    // A chain of waits on the clock, cancelled as a whole.
    struct Task {
        bool cancelled = false;
        std::shared_ptr<AppClock::Timer> timer;
        // The wait for the output's delay, beside the timer's.
        std::shared_ptr<AppClock::Timer> toldTimer;
        void cancel() {
            cancelled = true;
            if (timer) timer->cancel();
            if (toldTimer) toldTimer->cancel();
        }
    };
    struct Repeat {
        QuarterNotes step;
        double quartersPerSecond = 2;
        double latency = 0;
        std::uint8_t pitch = 0;
        std::uint8_t velocity = 100;
        InstrumentPreset preset = InstrumentPreset::grandPiano;
        double gate = 0.5;
        std::int64_t n = 0;
    };

    // A start that waits for its sounds: the part, and the number of the start.
    struct Preparing {
        UUID partID;
        std::uint64_t start = 0;
    };

    // The output's delay of the click's start, as it is told.
    using ToldLatency = std::shared_future<std::optional<Seconds>>;

    void beginRecording(UUID partID, UUID songID);
    HostTime now() const;
    void after(Task& task, double seconds, std::function<void()> fire);
    void waitForDownbeat(std::shared_ptr<Task> task, bool clickPlayed,
                         std::vector<InstrumentEngine::Entry> schedule, double quartersPerSecond,
                         ToldLatency latency);
    // Calls `told` with the delay once it is told (none for a click that never played),
    // waiting on the clock meanwhile.
    void whenLatencyTold(std::shared_ptr<Task> task, ToldLatency latency,
                         std::function<void(std::optional<Seconds>)> told);
    void repeatStep(std::shared_ptr<Task> task, std::shared_ptr<Repeat> repeat);
    void soundStep(std::shared_ptr<Task> task, std::shared_ptr<Repeat> repeat);
    void keyboardMessage(std::uint8_t status, std::uint8_t data1, std::uint8_t data2);
    double quartersPerSecond() const;
    // What was captured becomes the part's notes, placed once the output's delay is known.
    void placeTake(UUID partID, UUID songID, NoteCapture capture, std::optional<NoteRepeat> repeat,
                   HostTime end);
    // The played notes and events become the part's, one undo step; the part takes the
    // bars they need.
    void keepTake(const InstrumentPart& part, const SongNode& song,
                  const std::vector<PartNote>& played,
                  const std::optional<std::vector<ControllerEvent>>& events, std::int64_t bars);

    PartsModel& parts_;
    std::optional<Preparing> preparing_;
    std::optional<UUID> recordingPartID_;
    std::optional<UUID> recordingSongID_;
    bool isCountingIn_ = false;
    bool clickStartedForRecording_ = false;
    std::optional<NoteRepeat> recordingRepeat_;
    std::optional<NoteCapture> capture_;
    std::shared_ptr<Task> waitTask_;
    ToldLatency latency_;
    // Takes that wait for the output's delay before they are placed.
    std::vector<std::shared_ptr<Task>> placing_;
    std::map<std::uint8_t, std::shared_ptr<Task>> repeaters_;
};

}  // namespace cadrillo
