#pragma once

// The metronome's one permanent control in the library window: a circular button that
// opens and closes the metronome panel. Its face pulses with the click and carries a
// badge while the song on screen (its page or one of its parts) waits to be taken over.

#include <QAbstractButton>

#include <optional>

#include "app/library/SidebarItem.h"

namespace cadrillo {

class LibrarySelection;
class MetronomeCircleFace;
class MetronomeModel;

class MetronomeCircle : public QAbstractButton {
    Q_OBJECT

  public:
    static constexpr double diameter = 30;

    MetronomeCircle(MetronomeModel& metronome, LibrarySelection& selection,
                    QWidget* parent = nullptr);

    MetronomeCircleFace* face() const { return face_; }
    // The pending song is the one the selection shows, on its page or a part's.
    static bool showsBadge(const MetronomeModel& metronome,
                           const std::optional<SidebarItem>& selection);

    QSize sizeHint() const override;

  protected:
    // Only the disc takes clicks, not the room around it for the glow.
    bool hitButton(const QPoint& pos) const override;
    void paintEvent(QPaintEvent* event) override;

  private:
    void refresh();

    MetronomeModel& metronome_;
    LibrarySelection& selection_;
    MetronomeCircleFace* face_;
};

}  // namespace cadrillo
