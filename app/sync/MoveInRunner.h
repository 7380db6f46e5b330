#pragma once

// Copies the songs of a folder library into the signed-in account's library, songs
// before recordings, off the main thread, with a checkpoint in the account library so
// that a run started again copies only what is left. The source is only read.

#include <QObject>
#include <QPointer>
#include <QThreadPool>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

#include "app/sync/MoveInError.h"
#include "app/sync/MoveInOutcome.h"
#include "app/sync/MoveInProgress.h"
#include "core/library/Library.h"

namespace cadrillo {

class LibraryOpening;

class MoveInRunner : public QObject {
    Q_OBJECT

  public:
    struct State {
        enum class Kind { idle, running, finished, failed };
        Kind kind = Kind::idle;
        MoveInProgress progress;  // while running
        MoveInOutcome outcome;    // once finished
        std::string message;      // once failed: the text shown

        static State idle() { return {}; }
        static State running(MoveInProgress progress) { return {Kind::running, progress, {}, {}}; }
        static State finished(MoveInOutcome outcome) { return {Kind::finished, {}, outcome, {}}; }
        static State failed(std::string message) {
            return {Kind::failed, {}, {}, std::move(message)};
        }

        friend bool operator==(const State&, const State&) = default;
    };

    // Bytes free for the destination folder; none when that cannot be read.
    using FreeSpace = std::function<std::optional<std::int64_t>(const std::filesystem::path&)>;
    using Progress = std::function<void(const MoveInProgress&)>;
    using EndAction = std::function<void(const MoveInOutcome&)>;

    static constexpr int checkpointEvery = 25;
    static constexpr std::chrono::seconds readTimeout{2};
    static constexpr std::string_view notDownloadedReason = "not downloaded to this computer yet";
    static constexpr std::string_view goneReason = "the file is gone";
    static constexpr std::string_view failedMessage =
        "Couldn't bring your songs in. Nothing in your library folder was changed. Try again "
        "from Settings.";
    // "There isn't enough room on this computer …" with both sizes.
    static std::string roomMessage(std::int64_t needed, std::int64_t free);

    // Without a pool the copying runs on the application's global one.
    explicit MoveInRunner(LibraryOpening& opening, QThreadPool* pool = nullptr,
                          QObject* parent = nullptr);
    ~MoveInRunner() override;
    MoveInRunner(const MoveInRunner&) = delete;
    MoveInRunner& operator=(const MoveInRunner&) = delete;

    const State& state() const { return state_; }

    // Copies the source folder library into the account's library; ignored while a
    // move-in runs. The end action gets the outcome of a run that went through all its
    // steps, even when the runner is gone by then.
    void start(const std::filesystem::path& source, const std::string& accountID, EndAction end);

    // How the run learns the free space; tests put their own in place.
    FreeSpace freeSpaceQuery = &MoveInRunner::freeSpace;

    // The copying itself, on any thread; throws MoveInError or a library error. A stop
    // request ends it before the next file (the outcome says it stopped).
    static MoveInOutcome run(const Library& source, Library& destination,
                             const FreeSpace& freeSpace, const Progress& progress,
                             std::stop_token stop = {});
    // The destination is an account library and neither folder lies in the other.
    static void checkFolders(const std::filesystem::path& source,
                             const std::filesystem::path& destination);
    // Throws notEnoughSpace unless the free space holds the bytes and the margin;
    // unknown free space passes.
    static void checkSpace(std::int64_t bytes, std::optional<std::int64_t> free);
    // The space available to the user (statvfs f_bavail) on the volume of the
    // destination's parent folder.
    static std::optional<std::int64_t> freeSpace(const std::filesystem::path& destination);

  signals:
    void stateChanged();

  private:
    void setState(State state);

    QPointer<LibraryOpening> opening_;
    QThreadPool* pool_;
    State state_;
};

}  // namespace cadrillo
