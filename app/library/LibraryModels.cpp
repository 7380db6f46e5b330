#include "app/library/LibraryModels.h"

#include <utility>

namespace cadrillo {

LibraryModels::LibraryModels(AppModel::Services services)
    : ownModel_(std::make_unique<AppModel>(std::move(services))),
      model(*ownModel_),
      cloudUI(model.defaults()) {}

LibraryModels::LibraryModels(AppModel& model) : model(model), cloudUI(model.defaults()) {}

LibraryModels::~LibraryModels() {
    // Background work comes back to the companions: it ends before any of them goes.
    model.finishBackgroundWork();
}

}  // namespace cadrillo
