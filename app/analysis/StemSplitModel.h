#pragma once

#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>

#include "core/model/UUID.h"

namespace cadrillo {

class AppModel;
class TakesModel;

// Splitting a take into stems, one job at a time. Made on first use and kept for the
// life of the process.
class StemSplitModel : public QObject {
    Q_OBJECT

  public:
    // The split that runs: which take of which song.
    struct Job {
        UUID takeID;
        UUID songID;

        friend bool operator==(const Job&, const Job&) = default;
    };

    explicit StemSplitModel(AppModel& model, QObject* parent = nullptr);

    AppModel& model() const { return model_; }
    const std::optional<Job>& job() const { return job_; }
    const std::optional<QString>& errorMessage() const { return errorMessage_; }
    void setErrorMessage(std::optional<QString> message);
    const std::optional<QFuture<void>>& task() const { return task_; }

    // Set by the application once the takes model exists; never keeps it alive.
    QPointer<TakesModel> takes;

  signals:
    void jobChanged();
    void errorMessageChanged();

  private:
    AppModel& model_;
    std::optional<Job> job_;
    std::optional<QString> errorMessage_;
    std::optional<QFuture<void>> task_;
};

}  // namespace cadrillo
