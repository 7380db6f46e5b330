#pragma once

// Records one take from the audio input into the Recording folder the application gives:
// "<id>.caf" (24-bit PCM), beside its sidecar note "<id>.json", keeping only the frames
// from the take's start host time on. Every input buffer also goes to the feed the caller
// gives (the tuner listens there while a take is recorded). Main thread, except the tap.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/analysis/RecordingInput.h"
#include "core/library/FileDescriptor.h"
#include "core/model/TimeUnits.h"
#include "core/model/UUID.h"
#include "platform/audio/RecordingNote.h"
#include "platform/audio/RecordingSink.h"

namespace cadrillo {

class AudioInputEngine;
class UserDefaults;

class TakeRecorder {
  public:
    static constexpr std::size_t tapFrames = 4096;

    // Called on the tap's thread after each buffer was written, with the capture time of
    // its first frame and the recording's channel map.
    using Feed = std::function<void(std::span<const float* const> channels, SampleFrames frames,
                                    HostTime firstFrame, double sampleRate,
                                    const std::optional<std::vector<std::int64_t>>& map)>;

    // The recording input is the one saved in the defaults (`RecordingInputChoice`).
    TakeRecorder(std::filesystem::path folder, const UserDefaults& defaults, Feed feed = {});
    ~TakeRecorder();
    TakeRecorder(const TakeRecorder&) = delete;
    TakeRecorder& operator=(const TakeRecorder&) = delete;

    const std::filesystem::path& folder() const { return folder_; }

    // Writes the note (with the recording's format), then records from the chosen input (or
    // the given input channels).
    // Throws the engine errors, or a RecorderError: noInput, or a file of the recording
    // that couldn't be made (leaving no note).
    void start(const UUID& id, const RecordingNote& note, RecordingSink::StartHost startHost,
               const std::optional<std::vector<std::int64_t>>& channels = std::nullopt);
    // The start in steps, for a caller that must not wait for the device or the disk:
    // `opening` takes what a start needs here; `open`, on any thread, writes the note,
    // makes the file and starts the input, throwing as start does; `adopt` makes the opened
    // recording the running one, and `discard`, on any thread, stops one no longer wanted
    // and removes its files.
    struct Opening {
        std::filesystem::path folder;
        UUID id;
        RecordingNote note;
        RecordingSink::StartHost startHost;
        std::optional<std::vector<std::int64_t>> channels;
        std::optional<RecordingInput> savedInput;
        RecordingSink::Options sinkOptions;
        Feed feed;
    };
    struct Opened {
        std::shared_ptr<AudioInputEngine> engine;
        std::shared_ptr<RecordingSink> sink;
        std::filesystem::path caf;
        std::filesystem::path note;
        // A lock on the note, held until the files are handed on: a recovery, of this or
        // another running Cadrillo, leaves a note that is held (`isInUse`).
        std::shared_ptr<const FileDescriptor> noteHold;
    };
    Opening opening(const UUID& id, const RecordingNote& note, RecordingSink::StartHost startHost,
                    const std::optional<std::vector<std::int64_t>>& channels = std::nullopt);
    static Opened open(Opening opening);
    void adopt(Opened opened);
    static void discard(const Opened& opened);
    // The recording file when a frame was written and the file opens; otherwise it removes
    // the file and the note and gives none. Waits until the file holds what the input gave.
    std::optional<std::filesystem::path> stop();

    // A stop in two steps, for a caller that can't wait for a disk that lags or for the
    // sound system: `halt` ends the input at once, no buffer reaching the file after it
    // (`failure` and `stoppedLength` then tell what the file will hold unless a write still
    // fails); the halted recording's `close`, on any thread, closes the input's stream,
    // waits until the file holds what the input gave and closes it as `stop` does;
    // `noteClosed` takes in what the close found.
    struct Closed {
        std::optional<std::filesystem::path> file;  // none: the file and the note are gone
        Seconds length{0};
        RecordingSink::Failure failure = RecordingSink::Failure::none;
    };
    struct Halted {
        std::shared_ptr<AudioInputEngine> engine;
        std::shared_ptr<RecordingSink> sink;
        std::optional<std::filesystem::path> caf;
        std::optional<std::filesystem::path> note;
        Closed close() const;
    };
    Halted halt();
    void noteClosed(const Closed& closed);
    // Converts a finished recording to AAC in "<name>.m4a" beside it and removes it once the
    // AAC reads back with every frame. Never fails: gives the CAF itself, untouched, when the
    // conversion does or the recording holds less than its header says.
    static std::filesystem::path compress(const std::filesystem::path& caf);

    // What an interrupted run left beside the note "<id>.json" (which may be missing): a
    // whole AAC when it is as long as the CAF or the CAF holds no frame (the CAF then
    // removed), else the CAF converted anew (replacing an AAC cut short), else the CAF
    // itself. The CAF is judged by the whole frames its data chunk holds, not by its
    // header's count, which a power cut can leave behind; one whose header was lost whole
    // is read with the header of the format its note records, or for a note of an earlier
    // version (or none) of the format `settings` gives, and only where what lies behind
    // that header sounds like a recording (zeros alone don't). Such a CAF is converted from
    // what it holds without a write to it; where that can't be done it is mended (through a
    // synced copy) to be filed as it is, and where neither can be done yet, all stays. Only
    // the recorder's own audio is filed: a CAF of linear PCM that a reader opens, an AAC in
    // an MP4; another stream a library decodes (MP3, AMR) is no take and stays. Only files that
    // hold no frame go; a file that doesn't read as audio and may hold some is never
    // removed (a whole AAC beside such a CAF is filed, and the CAF stays).
    struct Leftover {
        enum class Kind {
            audio,       // `file` is the one to file
            empty,       // nothing to file; the note may go
            unreadable,  // a file that reads as no audio and may hold some: all stays
        };
        Kind kind = Kind::empty;
        std::filesystem::path file;
    };
    using Settings = std::function<std::optional<RecordingFormat>()>;
    static Leftover recoverLeftover(const std::filesystem::path& note,
                                    const Settings& settings = {});
    // Whether a recorder still holds the note: its recording runs, or waits to be filed.
    static bool isInUse(const std::filesystem::path& note);
    // The format the recorder records in with this saved input: the input engine's rate,
    // and the channels the saved input's map takes of its device (of the default input's
    // stream when none is saved or present). Asks the sound system; on any thread.
    static RecordingFormat settingsFormat(const std::optional<RecordingInput>& saved);
    // Linux asks no permission to record.
    static bool requestMicrophoneAccess() { return true; }

    struct Meter {
        Seconds recorded{0};
        float peak = 0;  // since the previous read
    };
    Meter readMeter();

    // How much the last stopped recording holds: more than the meter read before the stop
    // when the input still delivered what it had captured.
    Seconds stoppedLength() const { return stoppedLength_; }
    // Why the running recording's file stopped taking input (none while all is well): the
    // caller stops the take. After the stop, why the stopped one did.
    RecordingSink::Failure failure() const { return sink_ ? sink_->failure() : stoppedFailure_; }
    // What the user is told of a failure, with how much of the take was kept.
    static std::string failureMessage(RecordingSink::Failure failure, Seconds kept);
    const std::optional<std::filesystem::path>& cafURL() const { return cafURL_; }
    const std::optional<std::filesystem::path>& noteURL() const { return noteURL_; }
    bool isRecording() const { return engine_ != nullptr; }
    // Where the running recording writes; none when none runs.
    const std::shared_ptr<RecordingSink>& sink() const { return sink_; }
    // The sinks of later starts are made with these (a test holds their disk back).
    void setSinkOptions(RecordingSink::Options options) { sinkOptions_ = std::move(options); }
    // The stopped recording's files were handed on: a later recovery may take them.
    void forgetFiles() {
        cafURL_.reset();
        noteURL_.reset();
        noteHold_.reset();
    }

  private:
    void stopEngine();

    const std::filesystem::path folder_;
    const UserDefaults& defaults_;
    const Feed feed_;
    std::shared_ptr<AudioInputEngine> engine_;
    std::shared_ptr<RecordingSink> sink_;
    std::optional<std::filesystem::path> cafURL_;
    std::optional<std::filesystem::path> noteURL_;
    std::shared_ptr<const FileDescriptor> noteHold_;
    Seconds stoppedLength_{0};
    RecordingSink::Failure stoppedFailure_ = RecordingSink::Failure::none;
    RecordingSink::Options sinkOptions_;
};

}  // namespace cadrillo
