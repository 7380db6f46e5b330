#include "app/drums/DrumsModel.h"

namespace cadrillo {

DrumsModel::DrumsModel(AppModel& model, PartsModel& parts, QObject* parent)
    : QObject(parent), model_(model), parts_(parts) {}

void DrumsModel::setErrorMessage(std::optional<QString> message) {
    if (message == errorMessage_) return;
    errorMessage_ = std::move(message);
    emit errorMessageChanged();
}

}  // namespace cadrillo
