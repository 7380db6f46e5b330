#include "app/drums/DrumsModel.h"

namespace cadrillo {

DrumsModel::DrumsModel(AppModel& model, PartsModel& parts, QObject* parent)
    : QObject(parent), model_(model), parts_(parts) {}

}  // namespace cadrillo
