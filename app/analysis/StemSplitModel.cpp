#include "app/analysis/StemSplitModel.h"

namespace cadrillo {

StemSplitModel::StemSplitModel(AppModel& model, QObject* parent) : QObject(parent), model_(model) {}

void StemSplitModel::setErrorMessage(std::optional<QString> message) {
    if (message == errorMessage_) return;
    errorMessage_ = std::move(message);
    emit errorMessageChanged();
}

}  // namespace cadrillo
