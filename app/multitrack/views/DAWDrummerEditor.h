#pragma once

// The Drummer editor of one Drummer region: the tab picker, the selected tab over the
// region's host and the beat it makes for the region's bars, as high as its content; a
// spinner until the host has read the drum file, or a notice when it can't be read, and
// over it all one line when the file was changed outside Cadrillo. The
// host is made when the editor first shows and read again at every new revision of the
// session; when the editor goes, a host with saves still queued is kept until they have
// ended.

#include <QWidget>

#include <cstdint>
#include <memory>
#include <optional>

#include "core/drums/DrummerSettings.h"
#include "core/model/TimeSignature.h"
#include "core/model/UUID.h"

class QLabel;

namespace cadrillo {

class DAWModel;
class DAWDrummerHost;
class DrummerHitsView;
class DrummerTabPicker;
class DrummerTabs;

class DAWDrummerEditor : public QWidget {
    Q_OBJECT

  public:
    static constexpr int minimumStateHeight = 120;
    static constexpr const char* unreadableNotice =
        "This region's Drummer couldn't be read, so it can't be changed here. The file is "
        "kept as it is.";
    static constexpr const char* changedOutsideText =
        "This region's drum file was changed outside Cadrillo. Your first change keeps the old "
        "file beside it, with \u201C.damaged\u201D added to its name.";

    DAWDrummerEditor(DAWModel& daw, UUID clip, QWidget* parent = nullptr);
    ~DAWDrummerEditor() override;

    // None until the editor first shows.
    DAWDrummerHost* host() const { return host_.get(); }
    QWidget* content() const { return content_; }
    DrummerTabPicker* picker() const { return picker_; }
    DrummerTabs* tabs() const { return tabs_; }
    DrummerHitsView* hitsView() const { return hits_; }
    QLabel* notice() const { return notice_; }
    // Shown only while the file as read is not in Cadrillo's own form.
    QLabel* changedOutsideLine() const { return changedOutside_; }
    QWidget* spinner() const { return spinner_; }
    // What the model now holds: a new revision reads the region again.
    void sync();

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void render();

    DAWModel& daw_;
    const UUID clip_;
    std::shared_ptr<DAWDrummerHost> host_;
    std::optional<std::int64_t> revision_;
    QWidget* spinner_ = nullptr;
    QLabel* notice_ = nullptr;
    QWidget* content_ = nullptr;
    QLabel* changedOutside_ = nullptr;
    DrummerTabPicker* picker_ = nullptr;
    DrummerTabs* tabs_ = nullptr;
    QWidget* beatSlot_ = nullptr;
    DrummerHitsView* hits_ = nullptr;
    // What the tabs and the beat were last made from.
    std::optional<DrummerSettings> shownSettings_;
    struct Beat {
        DrummerSettings settings;
        std::int64_t bars = 1;
        TimeSignature meter;
        friend bool operator==(const Beat&, const Beat&) = default;
    };
    std::optional<Beat> beat_;
};

}  // namespace cadrillo
