/*
 * Keeps a working copy of one Drummer clip's settings and turns each change to it into edits of
 * the session. A change shows at once: commit replaces the copy and signals, then write lines the
 * edits up behind the previous write and hands them to the model's edit queue. Two counters keep
 * reads and writes apart, saving_ for writes not yet ended and generation_ for writes started. The
 * write that brings saving_ back to 0 calls load.
 */
#include "app/multitrack/DAWDrummerHost.h"

#include <algorithm>
#include <cmath>

#include "app/base/BackgroundTask.h"
#include "app/base/WhenFinished.h"
#include "app/drums/DrumsModel.h"
#include "app/multitrack/DAWFutures.h"
#include "app/multitrack/DAWModel.h"

namespace cadrillo {

DAWDrummerHost::DAWDrummerHost(DAWModel& daw, UUID clipID, QObject* parent)
    : QObject(parent),
      seeds(&DrumsModel::randomSeed),
      daw_(daw),
      clipID_(clipID),
      // Nothing written yet: waiting on the last write ends at once, and is heard of.
      last_(readyFuture()) {}

// The pointer leads into the model's session, which a new revision replaces, so it is looked up
// for each use and must not be kept across an asynchronous step.
const DAWClip* DAWDrummerHost::clip() const {
    if (!daw_.session()) return nullptr;
    for (const DAWClip& c : daw_.session()->clips)
        if (c.id == clipID_) return &c;
    return nullptr;
}

const DAWLane* DAWDrummerHost::lane(const DAWClip& clip) const {
    for (const DAWLane& l : daw_.session()->lanes)
        if (l.id == clip.lane) return &l;
    return nullptr;
}

TimeSignature DAWDrummerHost::timeSignature() const {
    return daw_.session() ? daw_.session()->timeSignature : TimeSignature::fourFour;
}

std::int64_t DAWDrummerHost::bars(const DAWClip& clip, TimeSignature meter) {
    const double bar = static_cast<double>(std::max<std::int64_t>(meter.beats, 1)) * 4.0 /
                       static_cast<double>(std::max<std::int64_t>(meter.unit, 1));
    // The offset counts as well as the length. In 6/8 a bar is 6 * 4 / 8 = 3 quarters, so offset 2
    // and length 8 give 10 / 3 = 3.33, rounded up to 4. Taking off 1e-9 keeps a rounding error
    // just above a whole number from adding a bar.
    const double quarters = (clip.offset + clip.length).value();
    return std::max<std::int64_t>(1, static_cast<std::int64_t>(std::ceil(quarters / bar - 1e-9)));
}

std::int64_t DAWDrummerHost::bars() const {
    const DAWClip* hosted = clip();
    return hosted ? bars(*hosted, timeSignature()) : 1;
}

QFuture<void> DAWDrummerHost::load() {
    if (saving_ > 0) return readyFuture();
    const DAWClip* hosted = clip();
    if (!hosted) return readyFuture();
    auto promise = startedPromise<void>();
    // A write that both starts and ends during the read leaves saving_ at 0, so only the
    // generation shows that the read is out of date.
    const std::int64_t generation = generation_;
    whenFinished(
        daw_.drummerClip(*hosted), this,
        [this, promise, generation](const std::optional<DAWLibraryFiles::DrummerClip>& read) {
            // A write started since: what it stored is newer than this read.
            if (saving_ == 0 && generation == generation_) {
                if (read) {
                    // changedOutside_ is the opposite of ownForm, so the two being equal means
                    // that the flag is about to flip.
                    const bool changing = settings_ != read->settings || unreadable_ ||
                                          changedOutside_ == read->ownForm;
                    settings_ = read->settings;
                    changedOutside_ = !read->ownForm;
                    unreadable_ = false;
                    if (changing) emit changed();
                } else if (!settings_ && !unreadable_) {
                    unreadable_ = true;
                    emit changed();
                }
            }
            promise->finish();
        });
    return promise->future();
}

void DAWDrummerHost::edit(const std::string& name, const Change& change) {
    if (!settings_) return;
    DrummerSettings next = *settings_;
    change(next);
    commit(std::move(next), name, {});
}

void DAWDrummerHost::setStyle(DrummerStyle style, DrummerStyle previous) {
    if (!settings_) return;
    const DAWClip* hosted = clip();
    const DAWLane* hostedLane = hosted ? lane(*hosted) : nullptr;
    if (!hostedLane) return;
    DrummerSettings next = *settings_;
    next.setStyle(style);
    std::vector<DAWEdit> extra;
    if (const auto kit = suggestedKit(previous, style, hostedLane->sound)) {
        DAWLaneFields fields;
        fields.sound = *kit;
        extra.push_back(DAWEdit::setLane(hostedLane->id, fields));
    }
    commit(std::move(next), styleStepName, std::move(extra));
}

void DAWDrummerHost::regenerate() {
    if (!settings_) return;
    DrummerSettings next = *settings_;
    next.seed = seeds();
    commit(std::move(next), "Regenerate", {});
}

void DAWDrummerHost::applyPreset(const DrummerPreset& preset) {
    if (!settings_) return;
    commit(preset.apply(*settings_), presetStepName(preset), {});
}

void DAWDrummerHost::commit(DrummerSettings next, const std::string& name,
                            std::vector<DAWEdit> extra) {
    if (next == settings_) return;
    const bool hadManual = settings_ && settings_->manual;
    // Replaced before the write ends, so a second change made meanwhile builds on this one.
    settings_ = next;
    emit changed();
    DAWDrummerJSON payload(next);
    if (!next.manual && hadManual) payload.clearManual = true;
    std::vector<DAWEdit> edits{DAWEdit::setDrummer(clipID_, std::move(payload))};
    for (DAWEdit& e : extra)
        edits.push_back(std::move(e));
    write(std::move(edits), name);
}

void DAWDrummerHost::write(std::vector<DAWEdit> edits, std::string name) {
    ++generation_;
    ++saving_;
    auto promise = startedPromise<void>();
    const QFuture<void> previous = last_;
    last_ = promise->future();
    auto run = [this, promise, edits = std::move(edits), name = std::move(name)] {
        // The queued job holds the model and copies of the edits, not this host, as its turn may
        // come after the host is gone.
        DAWModel& daw = daw_;
        const QFuture<void> applied = daw.editQueue().enqueue(
            [&daw, edits, name] { return daw.editQueue().apply(edits, name); });
        whenFinished(applied, this, [this, promise] {
            // Waiting writes count too: of two quick changes the first to end leaves saving_ at 1
            // and reads nothing, the second reaches 0 and reads. A refused edit ends here as well,
            // so that read can bring back the stored settings.
            --saving_;
            promise->finish();
            if (saving_ == 0) load();
        });
    };
    if (!previous.isValid() || previous.isFinished())
        run();
    else
        whenFinished(previous, this, std::move(run));
}

}  // namespace cadrillo
