#include "app/roll/RollController.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/editing/NoteSummary.h"
#include "core/editing/RollRows.h"
#include "core/model/UserDefaults.h"
#include "core/theory/MusicalKey.h"

namespace cadrillo {

namespace {

// Stores the value in every case; true when it differed.
template <class T>
bool assign(T& field, T value) {
    const bool changed = !(field == value);
    field = std::move(value);
    return changed;
}

std::optional<bool> storedBool(const UserDefaults& defaults, std::string_view key) {
    const auto text = defaults.data(key);
    if (text == "true") return true;
    if (text == "false") return false;
    return std::nullopt;
}

RollTool storedTool(const UserDefaults& defaults, std::string_view key, RollTool fallback) {
    const auto text = defaults.data(key);
    if (!text) return fallback;
    return RollTools::named(*text).value_or(fallback);
}

// A meter whose unit is not above 0 never reaches a division: its beat counts as a quarter.
double beatLength(const TimeSignature& meter) {
    return meter.unit > 0 ? 4.0 / static_cast<double>(meter.unit) : 1.0;
}

double barLength(const TimeSignature& meter) {
    return static_cast<double>(std::max<std::int64_t>(meter.beats, 1)) * beatLength(meter);
}

}  // namespace

RollController::RollController(RollHost& host, UserDefaults& defaults, AppClock& clock, bool touch,
                               QObject* parent)
    : QObject(parent), host_(host), defaults_(defaults), clock_(clock), touch_(touch) {
    if (touch) {
        quarterWidth_ = 44;
        rowHeight_ = 18;
    }
    tool_ = storedTool(defaults, leftToolKey, touch ? RollTool::pencil : RollTool::pointer);
    commandTool_ = storedTool(defaults, commandToolKey, RollTool::pencil);
    midiOut_ = storedBool(defaults, midiOutKey).value_or(true);
    relativeSnap_ = storedBool(defaults, relativeSnapKey).value_or(false);
    colorByVelocity_ = storedBool(defaults, colorByVelocityKey).value_or(false);
    noteLabels_ = storedBool(defaults, noteLabelsKey).value_or(false);
    showKeyRows_ = storedBool(defaults, keyRowsKey).value_or(true);
    connect(&host_, &RollHost::materialReplaced, this, [this] {
        cancelInteraction();
        setLanePreview(std::nullopt);
    });
}

RollController::~RollController() {
    if (toastTask_) toastTask_->cancel();
}

void RollController::writeBool(std::string_view key, bool value) {
    defaults_.setData(key, value ? "true" : "false");
}

// ---- Assignments ----

void RollController::setEditable(bool on) {
    if (assign(editable_, on)) emit editableChanged();
}
void RollController::setTool(RollTool tool) {
    defaults_.setData(leftToolKey, enumName(tool));
    if (assign(tool_, tool)) emit toolsChanged();
}
void RollController::setCommandTool(RollTool tool) {
    defaults_.setData(commandToolKey, enumName(tool));
    if (assign(commandTool_, tool)) emit toolsChanged();
}
void RollController::setMidiOut(bool on) {
    writeBool(midiOutKey, on);
    if (assign(midiOut_, on)) emit toolsChanged();
}
void RollController::setStep(double step) {
    if (assign(step_, step)) emit gridChanged();
}
void RollController::setSnapOn(bool on) {
    if (assign(snapOn_, on)) emit gridChanged();
}
void RollController::setNudgeValue(NudgeValue value) {
    if (assign(nudgeValue_, value)) emit gridChanged();
}
void RollController::setFollow(bool on) {
    if (assign(follow_, on)) emit scrollChanged();
}
void RollController::setQuarterWidth(double width) {
    if (assign(quarterWidth_, width)) emit zoomChanged();
}
void RollController::setRowHeight(double height) {
    if (assign(rowHeight_, height)) emit zoomChanged();
}
void RollController::setZoomBeforeFit(std::optional<SavedZoom> zoom) {
    zoomBeforeFit_ = zoom;
    emit zoomChanged();
}
void RollController::setUserZoomed(bool on) {
    if (assign(userZoomed_, on)) emit zoomChanged();
}
void RollController::setCycle(std::optional<CycleRange> cycle) {
    if (assign(cycle_, cycle)) emit gridChanged();
}
void RollController::setTimeHandles(bool on) {
    if (assign(timeHandles_, on)) emit gridChanged();
}
void RollController::setRelativeSnap(bool on) {
    writeBool(relativeSnapKey, on);
    if (assign(relativeSnap_, on)) emit gridChanged();
}
void RollController::setBrushPattern(std::optional<BrushPattern> pattern) {
    if (assign(brushPattern_, std::move(pattern))) emit displayChanged();
}
void RollController::setFineNextDrag(bool on) {
    if (assign(fineNextDrag_, on)) emit gridChanged();
}
void RollController::setColorByVelocity(bool on) {
    writeBool(colorByVelocityKey, on);
    if (assign(colorByVelocity_, on)) emit displayChanged();
}
void RollController::setNoteLabels(bool on) {
    writeBool(noteLabelsKey, on);
    if (assign(noteLabels_, on)) emit displayChanged();
}
void RollController::setShowKeyRows(bool on) {
    writeBool(keyRowsKey, on);
    if (assign(showKeyRows_, on)) emit displayChanged();
}
void RollController::setShowLane(bool on) {
    if (assign(showLane_, on)) emit displayChanged();
}
void RollController::setCollapse(bool on) {
    if (assign(collapse_, on)) emit zoomChanged();
}
void RollController::setLaneKind(std::optional<ControllerKind> kind) {
    if (assign(laneKind_, kind)) emit displayChanged();
}
void RollController::setSnapToScale(bool on) {
    if (assign(snapToScale_, on)) emit displayChanged();
}
void RollController::setChosenScale(std::optional<Scale> scale) {
    if (assign(chosenScale_, scale)) emit displayChanged();
}
void RollController::setViewport(const RollRect& rect) {
    if (assign(viewport_, rect)) emit scrollChanged();
}
void RollController::setScrollRequest(std::optional<RollPoint> point) {
    if (assign(scrollRequest_, point)) emit scrollChanged();
}
void RollController::setPreview(std::optional<NoteEdit> edit) {
    if (assign(preview_, std::move(edit))) emit gestureChanged();
}
void RollController::setLanePreview(std::optional<std::vector<ControllerEvent>> events) {
    if (assign(lanePreview_, std::move(events))) emit gestureChanged();
}
void RollController::setGhosts(std::vector<PartNote> notes) {
    if (assign(ghosts_, std::move(notes))) emit gestureChanged();
}
void RollController::setMarquee(std::optional<RollRect> rect) {
    if (assign(marquee_, rect)) emit gestureChanged();
}
void RollController::setZoomBox(std::optional<RollRect> rect) {
    if (assign(zoomBox_, rect)) emit gestureChanged();
}
void RollController::setHelpTag(std::optional<HelpTag> tag) {
    helpTag_ = std::move(tag);
    emit pointerChanged();
}
void RollController::setHoverPoint(std::optional<RollPoint> point) {
    if (assign(hover_, point)) emit pointerChanged();
}
void RollController::setHoverZone(std::optional<RollMetrics::Zone> zone) {
    if (assign(hoverZone_, zone)) emit pointerChanged();
}
void RollController::setToast(std::optional<std::string> text) {
    if (assign(toast_, std::move(text))) emit toastChanged();
}
void RollController::setToolMenuAt(std::optional<RollPoint> point) {
    if (assign(toolMenuAt_, point)) emit menusChanged();
}
void RollController::setShortcutMenuAt(std::optional<RollPoint> point) {
    if (assign(shortcutMenuAt_, point)) emit menusChanged();
}
void RollController::setShortcutOnNote(bool on) {
    if (assign(shortcutOnNote_, on)) emit menusChanged();
}
void RollController::setAskingRepeat(bool on) {
    if (assign(askingRepeat_, on)) emit menusChanged();
}
void RollController::setShowingHistory(bool on) {
    if (assign(showingHistory_, on)) emit menusChanged();
}
void RollController::setShowingInspector(bool on) {
    if (assign(showingInspector_, on)) emit menusChanged();
}
void RollController::setInteraction(std::optional<Interaction> interaction) {
    interaction_ = std::move(interaction);
    emit gestureChanged();
}
void RollController::setSoloing(std::set<std::uint8_t> pitches) {
    if (assign(soloing_, std::move(pitches))) emit gestureChanged();
}
void RollController::setSnapMode(SnapMode mode) {
    if (assign(snapMode_, mode)) emit gridChanged();
}

bool RollController::limitDragging() const {
    return storedBool(defaults_, limitDraggingKey).value_or(false);
}

// ---- Snapping, geometry, keys ----

double RollController::snapStep() const {
    if (!snapOn_) return 0;
    const TimeSignature meter = host_.timeSignature();
    switch (snapMode_) {
        case SnapMode::smart: {
            static constexpr double minimumWidth = 12;
            for (const double candidate :
                 {1.0 / 16, 1.0 / 8, 1.0 / 4, 1.0 / 2, beatLength(meter), barLength(meter)}) {
                if (candidate * quarterWidth_ >= minimumWidth) return candidate;
            }
            return barLength(meter);
        }
        case SnapMode::bar:
            return barLength(meter);
        case SnapMode::beat:
            return beatLength(meter);
        case SnapMode::division:
            return step_;
        case SnapMode::ticks:
            return 1.0 / noteTicksPerQuarter;
    }
    return step_;
}

RollMetrics RollController::metricsWith(double quarterWidth, double rowHeight) const {
    const std::vector<PartNote>& notes = host_.notes();
    int lowest = 21;
    int highest = 108;
    for (const PartNote& note : notes) {
        lowest = std::min<int>(lowest, note.pitch);
        highest = std::max<int>(highest, note.pitch);
    }
    const TimeSignature meter = host_.timeSignature();
    RollMetrics metrics(lowest, highest, host_.partLength(), barLength(meter), beatLength(meter),
                        quarterWidth, rowHeight);
    if (collapse_) metrics.collapsed = RollRows{RollRows::build(notes, true, lowest, highest)};
    return metrics;
}

RollMetrics RollController::metrics() const {
    return metricsWith(quarterWidth_, rowHeight_);
}

int RollController::rowOf(const RollMetrics& metrics, int pitch) const {
    if (metrics.collapsed) return metrics.collapsed->nearestRow(pitch);
    return metrics.highest - pitch;
}

GridPosition RollController::gridPosition() const {
    return GridPosition(host_.timeSignature(), step_ > 0 ? step_ : 0.25);
}

QuantizeGrid RollController::stepGrid() const {
    for (const QuantizeGrid& grid : QuantizeGrid::allCases()) {
        if (grid.swingPercent()) continue;
        if (std::abs(grid.step().value() - step_) < 1e-9) return grid;
    }
    return QuantizeGrid{QuantizeGrid::Kind::sixteenth};
}

BrushPattern RollController::effectiveBrushPattern() const {
    if (brushPattern_) return *brushPattern_;
    double length = stepGrid().step().value();
    if (const auto settings = host_.quantizeSettings())
        length = settings->grid ? settings->grid->step().value() : 0.25;
    return BrushPattern::single(length, host_.defaultNote().velocity);
}

std::optional<Scale> RollController::songKey() const {
    const auto text = host_.songKey();
    if (!text) return std::nullopt;
    const auto key = MusicalKey::parse(*text);
    if (!key) return std::nullopt;
    return Scale{key->tonic, key->mode == MusicalKey::Mode::major ? Scale::Kind::major
                                                                  : Scale::Kind::naturalMinor};
}

int RollController::scalePitch(int pitch) const {
    if (!snapToScale_) return pitch;
    const std::optional<Scale> scale = chosenScale_ ? chosenScale_ : songKey();
    if (!scale) return pitch;
    if (pitch <= 127 && scale->contains(pitch)) return pitch;
    for (int d = 1; d <= 6; ++d) {
        if (pitch + d <= 127 && scale->contains(pitch + d)) return pitch + d;
        if (pitch - d >= 0 && scale->contains(pitch - d)) return pitch - d;
    }
    return pitch;
}

std::string RollController::hoverReadout() const {
    if (!hover_) return {};
    const RollMetrics m = metrics();
    const double length = host_.partLength();
    const double quarter = std::clamp(hover_->x / quarterWidth_, 0.0, std::max(length, 0.0));
    return noteName(m.pitch(hover_->y)) + "  " + gridPosition().label(quarter);
}

}  // namespace cadrillo
