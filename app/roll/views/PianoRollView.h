#pragma once

// The piano roll of one instrument part of a song: makes the part's roll host when first
// shown, keeps it for the view's life and gives it each new part and song record, so the
// roll keeps its controller while what it shows is refreshed. It follows the library's
// changes of the song's record and of the part by itself.

#include <QWidget>

#include <memory>

#include "core/library/SongNode.h"
#include "core/model/InstrumentPart.h"

namespace cadrillo {

class PartRollHost;
class PartsModel;
class RollEditor;

class PianoRollView : public QWidget {
    Q_OBJECT

  public:
    PianoRollView(PartsModel& parts, InstrumentPart part, SongNode song, bool editable,
                  QWidget* parent = nullptr);
    ~PianoRollView() override;

    // None until the view is first shown.
    PartRollHost* host() const { return host_.get(); }
    RollEditor* editor() const { return editor_; }
    void update(const InstrumentPart& part, const SongNode& song);
    void setEditable(bool editable);
    // Scrolls so that the part's notes show: a recording may have played them out of sight.
    void revealNotes();

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    // The song's record or the part changed in the library: the host shows them.
    void songChanged();

    PartsModel& parts_;
    InstrumentPart part_;
    SongNode song_;
    bool editable_;
    std::shared_ptr<PartRollHost> host_;
    RollEditor* editor_ = nullptr;
};

}  // namespace cadrillo
