#pragma once

#include <QObject>
#include <QString>

#include <optional>

namespace cadrillo {

class AppModel;
class PartsModel;

// The drum parts of the songs while the application runs. Made on first use and kept for
// the life of the process.
class DrumsModel : public QObject {
    Q_OBJECT

  public:
    DrumsModel(AppModel& model, PartsModel& parts, QObject* parent = nullptr);

    AppModel& model() const { return model_; }
    PartsModel& parts() const { return parts_; }
    // Shown by the library window's "Drums" alert; none clears it.
    const std::optional<QString>& errorMessage() const { return errorMessage_; }
    void setErrorMessage(std::optional<QString> message);

  signals:
    void errorMessageChanged();

  private:
    AppModel& model_;
    PartsModel& parts_;
    std::optional<QString> errorMessage_;
};

}  // namespace cadrillo
