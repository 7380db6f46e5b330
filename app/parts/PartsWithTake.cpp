#include "app/parts/PartsWithTake.h"

#include "app/parts/PartsModel.h"

namespace cadrillo {

struct PartsWithTake::Render {};

PartsWithTake::PartsWithTake(PartsModel& parts) : parts_(parts) {}
PartsWithTake::~PartsWithTake() = default;

const std::optional<UUID>& PartsWithTake::preparingWithTake() const {
    return parts_.preparingWithTake_;
}

void PartsWithTake::playWithTake(const InstrumentPart&, const SongNode&, bool) {}

void PartsWithTake::followBarOne(const Take&, const SongNode&, std::int64_t) {}

}  // namespace cadrillo
