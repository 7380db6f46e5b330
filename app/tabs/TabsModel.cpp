#include "app/tabs/TabsModel.h"

namespace cadrillo {

TabsModel::TabsModel(AppModel& model, PartsModel& parts, QObject* parent)
    : QObject(parent), model_(model), parts_(parts) {}

}  // namespace cadrillo
