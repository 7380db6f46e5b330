#pragma once

// The Drummer host of one Drummer clip of the open multitrack session: it keeps the clip's
// settings as last read or changed, and turns every change into one "setDrummer" edit of
// the session (with the lane's kit in the same step when a style change suggests one),
// applied through the model's edit queue under the step's name. Writes run one after the
// other; when the last has ended the clip's drum file is read again, and a read that a
// write overtook is dropped. Main thread only.

#include <QFuture>
#include <QObject>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "app/drums/DrummerHost.h"
#include "core/model/UUID.h"
#include "core/multitrack/DAWEdit.h"

namespace cadrillo {

class DAWModel;
struct DAWClip;
struct DAWLane;

class DAWDrummerHost : public QObject, public DrummerHost {
    Q_OBJECT

  public:
    DAWDrummerHost(DAWModel& daw, UUID clipID, QObject* parent = nullptr);

    // Where new seeds come from: 1 to 4294967295, never 0. Tests give their own.
    std::function<std::uint32_t()> seeds;

    // Reads the clip's settings; nothing while a write is under way.
    QFuture<void> load();
    // The clip's length in whole bars of the session's meter, rounded up, at least 1.
    std::int64_t bars() const;
    static std::int64_t bars(const DAWClip& clip, TimeSignature meter);

    const std::optional<DrummerSettings>& settings() const { return settings_; }
    bool unreadable() const { return unreadable_; }
    // The file as last read is not in Cadrillo's own form (changed outside Cadrillo): the
    // first change keeps it beside itself as ".damaged".
    bool changedOutside() const { return changedOutside_; }
    int saving() const { return saving_; }
    // The write started last; finished when none is under way.
    QFuture<void> last() const { return last_; }

    TimeSignature timeSignature() const override;
    void edit(const std::string& name, const Change& change) override;
    void setStyle(DrummerStyle style, DrummerStyle previous) override;
    void regenerate() override;
    void applyPreset(const DrummerPreset& preset) override;

  signals:
    // The settings, the unreadable flag or whether the file was changed outside changed.
    void changed();

  private:
    const DAWClip* clip() const;
    const DAWLane* lane(const DAWClip& clip) const;
    void commit(DrummerSettings next, const std::string& name, std::vector<DAWEdit> extra);
    void write(std::vector<DAWEdit> edits, std::string name);

    DAWModel& daw_;
    UUID clipID_;
    std::optional<DrummerSettings> settings_;
    bool unreadable_ = false;
    bool changedOutside_ = false;
    int saving_ = 0;
    QFuture<void> last_;
    std::int64_t generation_ = 0;
};

}  // namespace cadrillo
