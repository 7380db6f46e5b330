#pragma once

#include <QObject>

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

  private:
    AppModel& model_;
    PartsModel& parts_;
};

}  // namespace cadrillo
