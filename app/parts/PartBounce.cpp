#include "app/parts/PartBounce.h"

#include "app/parts/PartsModel.h"

namespace cadrillo {

struct PartBounce::Job {};

PartBounce::PartBounce(PartsModel& parts) : parts_(parts) {}
PartBounce::~PartBounce() = default;

const std::optional<UUID>& PartBounce::bouncing() const {
    return parts_.bouncing_;
}

void PartBounce::bounce(const InstrumentPart&, const SongNode&) {}

void PartBounce::cancel() {}

}  // namespace cadrillo
