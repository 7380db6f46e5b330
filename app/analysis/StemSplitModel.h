#pragma once

// Splitting a take into stems, one job at a time for the whole application: the separator
// runs in the background, the stems become takes of the song, and the beats of the split
// take are found again with the new drums stem. Made on first use and kept for the life
// of the process.

#include <QObject>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <vector>

#include "core/model/StemPart.h"
#include "core/model/Take.h"
#include "core/model/UUID.h"
#include "platform/ml/StemSeparator.h"

namespace cadrillo {

class AppModel;
class TakesModel;
struct SongNode;

class StemSplitModel : public QObject {
    Q_OBJECT

  public:
    // The split that runs: which take of which song, and how far it got.
    struct Job {
        UUID songID;
        UUID takeID;
        std::string takeTitle;
        double progress = 0;  // 0 to 1

        friend bool operator==(const Job&, const Job&) = default;
    };

    // Our separator makes only these; the others stay in Other.
    static constexpr std::array<StemPart, 3> separableParts{StemPart::drums, StemPart::bass,
                                                            StemPart::other};
    // The files a split with this choice makes: the chosen separable stems, Other holding
    // only the other source.
    static std::vector<StemGroup> splitGroups(const std::set<StemPart>& ticked);

    explicit StemSplitModel(AppModel& model, QObject* parent = nullptr);
    ~StemSplitModel() override;

    AppModel& model() const { return model_; }
    const std::optional<Job>& job() const { return job_; }
    bool isBusy() const { return job_.has_value(); }
    const std::optional<QString>& errorMessage() const { return errorMessage_; }
    void setErrorMessage(std::optional<QString> message);
    // The running split; requesting a stop on it stops the split (the only way to).
    const std::optional<std::stop_source>& task() const { return task_; }

    // Set by the application once the takes model exists; never keeps it alive.
    QPointer<TakesModel> takes;
    // The stem model; StemModel::load with the application's resources unless a test sets
    // its own.
    StemSeparator::ModelLoader loadModel = loadBundledModel;

    // Starts splitting the take into the ticked stems; does nothing while a split runs,
    // with nothing to make, or for a take that is itself a stem.
    void start(const Take& take, const SongNode& song, const std::set<StemPart>& ticked);
    // The folder a split writes into, in the system's temporary folder.
    const std::optional<std::filesystem::path>& folder() const { return folder_; }

  signals:
    void jobChanged();
    void errorMessageChanged();

  private:
    static std::unique_ptr<StemModelRunner> loadBundledModel();
    void setJob(std::optional<Job> job);
    void reportProgress(std::int64_t generation, double value);
    void saved(const Take& take, UUID songID);
    void finish();

    AppModel& model_;
    std::optional<Job> job_;
    std::optional<QString> errorMessage_;
    std::optional<std::stop_source> task_;
    std::optional<std::filesystem::path> folder_;
    std::int64_t generation_ = 0;
};

}  // namespace cadrillo
