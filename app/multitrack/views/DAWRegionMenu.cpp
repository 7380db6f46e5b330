/*
 * Fills a region's menu with actions that run later, when an entry is chosen. The edit commands
 * act on the model's selection, so each one except paste first makes sure the clip is part of it.
 */
#include "app/multitrack/views/DAWRegionMenu.h"

#include <QMenu>

#include "app/multitrack/DAWClipOperations.h"
#include "app/multitrack/DAWModel.h"

namespace cadrillo::DAWRegionMenu {

void fill(QMenu& menu, DAWModel& model, DAWClipOperations& operations, const UUID& clip,
          std::optional<DAWLaneKind> kind) {
    // The actions outlive this call, so they copy these pointers and the clip id; the model and
    // operations must outlive the menu.
    DAWModel* daw = &model;
    DAWClipOperations* ops = &operations;
    const auto selectIfNeeded = [daw, clip] {
        if (!daw->selected().contains(clip)) daw->setSelected({clip});
    };
    // Without a kind neither comparison holds, and the menu starts at the split command.
    if (kind == DAWLaneKind::drummer || kind == DAWLaneKind::instrument) {
        menu.addAction(kind == DAWLaneKind::drummer ? "Open in Drummer" : "Open in Piano Roll",
                       [daw, clip] {
                           daw->setSelected({clip});
                           daw->setEditing(clip);
                       });
        menu.addSeparator();
    }
    menu.addAction("Split at Playhead", [selectIfNeeded, ops] {
        selectIfNeeded();
        ops->splitSelected();
    });
    menu.addAction("Duplicate", [selectIfNeeded, ops] {
        selectIfNeeded();
        ops->duplicateSelected();
    });
    menu.addAction("Copy", [selectIfNeeded, ops] {
        selectIfNeeded();
        ops->copySelected();
    });
    // Paste needs no selection. Whether it is enabled is settled here, once, as the menu is
    // filled.
    menu.addAction("Paste at Playhead", [ops] { ops->paste(); })->setEnabled(ops->canPaste());
    menu.addSeparator();
    QAction* remove = menu.addAction("Delete", [selectIfNeeded, ops] {
        selectIfNeeded();
        ops->deleteSelected();
    });
    remove->setProperty("destructive", true);
}

}  // namespace cadrillo::DAWRegionMenu
