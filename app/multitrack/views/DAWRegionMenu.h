#pragma once

// The context menu of a region: open it in its editor, split, duplicate, copy, paste and
// delete. A command on a region outside the selection first makes it the only selected
// one; on a selected region it acts on the whole selection.

#include <optional>

#include "core/model/UUID.h"
#include "core/multitrack/DAWLane.h"

class QMenu;

namespace cadrillo {

class DAWModel;
class DAWClipOperations;

namespace DAWRegionMenu {

void fill(QMenu& menu, DAWModel& model, DAWClipOperations& operations, const UUID& clip,
          std::optional<DAWLaneKind> kind);

}  // namespace DAWRegionMenu

}  // namespace cadrillo
