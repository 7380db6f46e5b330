#include "app/analysis/StemSplitModel.h"

namespace cadrillo {

StemSplitModel::StemSplitModel(AppModel& model, QObject* parent) : QObject(parent), model_(model) {}

}  // namespace cadrillo
