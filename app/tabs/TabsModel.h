#pragma once

#include <QObject>

namespace cadrillo {

class AppModel;
class PartsModel;

// The guitar and bass tabs of the songs while the application runs. Made on first use
// and kept for the life of the process.
class TabsModel : public QObject {
    Q_OBJECT

  public:
    TabsModel(AppModel& model, PartsModel& parts, QObject* parent = nullptr);

    AppModel& model() const { return model_; }
    PartsModel& parts() const { return parts_; }

  private:
    AppModel& model_;
    PartsModel& parts_;
};

}  // namespace cadrillo
