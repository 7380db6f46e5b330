#pragma once

// The piano roll of one instrument region, 380 points high: a spinner until the region's
// host has read the notes file, then the roll over the host, or a notice when the file
// can't be read. The host is made when the editor first shows and read again at every
// new revision of the session; when the editor goes, a host with saves still queued is
// kept until they have ended.

#include <QWidget>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "core/model/UUID.h"

class QLabel;
class QStackedLayout;

namespace cadrillo {

class DAWModel;
class DAWRollHost;
class RollEditor;

class DAWNotesEditor : public QWidget {
    Q_OBJECT

  public:
    static constexpr int fixedHeight = 380;
    static constexpr const char* unreadableNotice =
        "This region's notes couldn't be read, so they can't be changed here. The file is "
        "kept as it is.";

    DAWNotesEditor(DAWModel& daw, UUID clip, std::optional<std::string> key,
                   QWidget* parent = nullptr);
    ~DAWNotesEditor() override;

    // None until the editor first shows.
    DAWRollHost* host() const { return host_.get(); }
    // None until the host has read the notes once.
    RollEditor* roll() const { return roll_; }
    QLabel* notice() const { return notice_; }
    QWidget* spinner() const { return spinner_; }
    // What the model now holds: a new revision reads the region again.
    void sync();

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void render();

    DAWModel& daw_;
    const UUID clip_;
    const std::optional<std::string> key_;
    std::shared_ptr<DAWRollHost> host_;
    std::optional<std::int64_t> revision_;
    QStackedLayout* stack_ = nullptr;
    QWidget* spinner_ = nullptr;
    QLabel* notice_ = nullptr;
    RollEditor* roll_ = nullptr;
};

}  // namespace cadrillo
